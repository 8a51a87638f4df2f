// Every registered hook kind with fuzzed records at the host's record sizes, and the kernel
// events the modules subscribe to with fuzzed parameters.
#include "FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  gearloom::fuzz::World world;
  using gearloom::fuzz::ActionKind;
  world.Run(in, {ActionKind::kHook, ActionKind::kHook, ActionKind::kEvent, ActionKind::kEvent,
                 ActionKind::kNpc, ActionKind::kScriptCall, ActionKind::kClock});
  return 0;
}
