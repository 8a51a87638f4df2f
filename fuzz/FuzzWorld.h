// What every fuzz target shares: a fresh stand-in host per input with all seventeen modules
// brought up as the client does, over a fixed world (equipment, materials, charms, cards,
// gems, tables), an interpreter of decoded actions, and the checks that a user would notice
// beyond the sanitizers' reports.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "StandinHost.h"

namespace gearloom {
namespace fuzz {

// The kinds of action an input is decoded into; a target chooses which it draws from.
enum ActionKind : uint8_t {
  kScriptCall,  // a registered script function with fuzzed arguments
  kReply,       // fuzzed bytes as a server reply or item message
  kHook,        // a registered hook kind with a fuzzed record
  kEvent,       // a kernel event pair a module subscribes to, with fuzzed parameters
  kNpc,         // an NPC service chosen (opens the NPC panels)
  kClock,       // the clocks move on
  kActionKinds
};

class World {
 public:
  // With `withItems` false the world has only the modules, for a target that builds its own;
  // with `bringUp` false not even those until BringUp (a world whose tables the modules read
  // at start-up is built first).
  explicit World(bool withItems = true, bool bringUp = true);
  void BringUp();  // all seventeen modules, as the client does
  ~World();        // Close()
  // Brings every module down (each stopped, then released) and runs the closing checks; once.
  // With `strict` it also checks that no hook is left, that every item a module created was
  // released and that no item was used after its release.
  void Close(bool strict = false);
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Runs actions decoded from the input until it is used up (at most `limit` of them),
  // drawing only the kinds in `kinds`.
  void Run(FuzzedDataProvider& in, const std::vector<ActionKind>& kinds, int limit = 64);

  void ScriptCall(FuzzedDataProvider& in);
  void Reply(FuzzedDataProvider& in);
  void Hook(FuzzedDataProvider& in);
  void Event(FuzzedDataProvider& in);
  void Npc(FuzzedDataProvider& in);
  void Clock(FuzzedDataProvider& in);

  standin::Host host;
  std::vector<IModule*> modules;  // in the order of the export list; null once released
  std::vector<IModule*> extras;   // further instances a target brought up, brought down too

 private:
  int FuzzedInt(FuzzedDataProvider& in);        // small values, known ids, or any int
  int FuzzedContainer(FuzzedDataProvider& in);  // a container the modules use, or any int
  void PushArgument(FuzzedDataProvider& in);
  IItemObject* FuzzedItem(FuzzedDataProvider& in);  // a world item, or null
  void AddItems();                                  // the fixed world of the targets that take it
  bool m_closed = false;
};

// Aborts with a message when a check fails, so libFuzzer keeps the input.
void Expect(bool ok, const char* what);

}  // namespace fuzz
}  // namespace gearloom
