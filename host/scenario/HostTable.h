// The scenario runner's `host` table and the runner's own Lua code that completes it.
#pragma once

namespace gearloom {
namespace standin {

class Scenario;

// Sets the global `host` to the table of the runner's functions, each bound to s.
void SetHostTable(Scenario* s);
// Run once the table is there: the default host.server and host.packetServer, and loaders that
// refuse precompiled chunks. Its chunk name tells the runner's own lines from the scenario's.
extern const char kPrelude[];
extern const char kPreludeName[];

}  // namespace standin
}  // namespace gearloom
