// The run's hook and script functions, for the card-composing module's tables (used only by
// EquipCardCompose.cpp and EquipCardComposeRun.cpp).
#pragma once

struct lua_State;

namespace gearloom {

class IWidget;

namespace compose {

// WidgetFrameDraw of widgets 57 and 58.
int OnFrameDraw(void* record, IWidget* widget);
int ScriptStart(lua_State* L);
int ScriptIsIdle(lua_State* L);
int ScriptConfirm(lua_State* L);
int ScriptResetPhase(lua_State* L);
int ScriptGetInfo(lua_State* L);

}  // namespace compose
}  // namespace gearloom
