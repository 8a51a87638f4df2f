// Fuzzed server replies, item messages and record updates, with dialogs opened, items placed
// and requests sent by the actions around them.
#include "FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  gearloom::fuzz::World world;
  using gearloom::fuzz::ActionKind;
  world.Run(in, {ActionKind::kReply, ActionKind::kReply, ActionKind::kNpc, ActionKind::kHook,
                 ActionKind::kScriptCall, ActionKind::kEvent, ActionKind::kClock});
  return 0;
}
