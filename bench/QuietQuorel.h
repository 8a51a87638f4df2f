// The benchmarks' user interface.
#pragma once

#include "HostModule.h"
#include "gearloom/host/ui.h"

namespace gearloom {
namespace bench {

// A user interface that only counts cursor calls: the stand-in's own records every call as a
// text, which would be counted as the module's allocations.
class QuietQuorel final : public standin::HostModule<IQuorel> {
 public:
  IWidget* FindWidget(const char*) override { return nullptr; }
  void FireUIEvent(int, const char*, ...) override {}
  void RegisterUIHook(int, UIHook, int, int, Param, Param, Param) override {}
  void UnregisterUIHooks(int) override {}
  void SetCursor(const char*) override { ++cursors; }
  void RestoreCursor() override { ++cursors; }
  void RegisterLuaFunction(const char*, lua_CFunction, int) override {}
  ILuaTable* GetLuaTable() override { return nullptr; }
  void SetHookCursor(const char*) override { ++cursors; }
  void ShowMessageBox(const char*, const char*, int, Param, int, Param, Param, Param,
                      const char*) override {}
  long cursors = 0;
};

}  // namespace bench
}  // namespace gearloom
