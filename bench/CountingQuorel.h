// The stand-in's user interface for the benchmarks, with cursor calls only counted: the
// stand-in records each one as a text, and those records would be counted as the module's
// allocations.
#pragma once

#include "Quorel.h"

namespace gearloom {
namespace bench {

class CountingQuorel final : public standin::Quorel {
 public:
  void SetCursor(const char*) override { ++cursorSets; }
  void RestoreCursor() override { ++cursorRestores; }
  void SetHookCursor(const char*) override { ++cursorSets; }

  long cursorSets = 0;
  long cursorRestores = 0;
};

}  // namespace bench
}  // namespace gearloom
