// Every registered script function with fuzzed argument counts and types, between NPC panels
// opened, hooks played and clocks moved, so that dialogs are open and closed as calls come.
#include "FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  gearloom::fuzz::World world;
  using gearloom::fuzz::ActionKind;
  world.Run(in, {ActionKind::kScriptCall, ActionKind::kScriptCall, ActionKind::kScriptCall,
                 ActionKind::kNpc, ActionKind::kHook, ActionKind::kClock});
  return 0;
}
