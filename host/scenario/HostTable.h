// The scenario runner's `host` table: the functions a scenario plays the client's and the
// host's side with, each acting through the Scenario's public face. They are grouped by what
// they set up or play: events, replies and the server (HostEvents.cpp), the item model
// (HostItems.cpp), tables and the data hosts (HostData.cpp), the user interface's hooks
// (HostInterface.cpp), frames, records and the modules' own operations (Character.cpp).
#pragma once

#include <lua.hpp>
#include <string>

#include "Scenario.h"
#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

// Sets the global `host` to the table of the runner's functions, each bound to s.
void SetHostTable(Scenario* s);
// Run once the table is there: the default host.server and host.packetServer, and loaders that
// refuse precompiled chunks. Its chunk name tells the runner's own lines from the scenario's.
extern const char kPrelude[];
extern const char kPreludeName[];

// A `host` function: reads its arguments first (a bad one raises the error before anything is
// built), acts, and returns; the scenario runs it as an action (Scenario::RunAction).
template <Scenario::HostAction Impl>
int Action(lua_State* L) {
  return Scenario::OfUpvalue(L)->RunAction(L, Impl);
}

// Each file's functions, by their names in the table; a list ends with a null row.
extern const luaL_Reg kEventActions[], kItemActions[], kDataActions[], kInterfaceActions[],
    kCharacterActions[];

// The action's line, then the event delivered to the modules; its result is shown and
// returned.
int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub, Param p1,
            Param p2, Param p3 = 0, Param p4 = 0);
// "what p1 [p2]" as the line.
int Deliver(lua_State* L, Scenario* s, const char* what, EventPair pair, Param p1, Param p2);
// "container:cell".
std::string CellText(int container, int cell);
// A hook's result, shown when it is not 0 and returned to the scenario.
int Played(lua_State* L, Scenario* s, int result);

}  // namespace standin
}  // namespace gearloom
