// The refine dialog: start-up, the equipment cell and its checks, the bound-material
// question, the cell hooks, the materials shown in the work grid and the dialog refresh.
#include "modules/EquipRefine.h"

#include <lua.hpp>

#include "common/Descramble.h"

namespace gearloom {

namespace refine {

ModuleWide& Shared() {
  static ModuleWide shared;
  return shared;
}

const char* ImagePath(int index) {
  switch (index) {
    case 0: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refineglow.gsa");
    case 1: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinestart.gsa");
    case 2: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefinish2.gsa");
    case 3: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refineafter.gsa");
    case 4: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinework.gsa");
    case 5: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinesuccess.gsa");
    case 6: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefail.gsa");
    case 7: return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefinish1.gsa");
    case 8: return "Res\\UIRes\\ExEquipDlg\\effectblesscircle.gsa";
    case 9: return "Res\\UIRes\\ExEquipDlg\\effectblesstext.gsa";
    case 10: return "Res\\UIRes\\ExEquipDlg\\effectblessshow.gsa";
    default: return nullptr;
  }
}

}  // namespace refine

using refine::Shared;

namespace refine {

const LuaFunctionRow kLuaFunctions[kLuaFunctionCount] = {
    {[] { return GL_STORED("lua_EquipRefine_Start"); }, &CEquipRefine::lua_Refine_Start},
    {[] { return GL_STORED("lua_EquipRefine_SetOpen"); }, &CEquipRefine::lua_Refine_SetOpen},
    {[] { return GL_STORED("lua_EquipRefine_ClearEquip"); }, &CEquipRefine::lua_Refine_ClearEquip},
    {[] { return GL_STORED("lua_EquipRefine_GetMoneyCost"); }, &CEquipRefine::lua_Refine_GetMoneyCost},
    {[] { return GL_STORED("lua_EquipRefine_IsIdle"); }, &CEquipRefine::lua_Refine_IsIdle},
    {[] { return GL_STORED("lua_EquipRefine_GetNextRowValue"); },
     &CEquipRefine::lua_Refine_GetNextRowValue},
    {[] { return GL_STORED("lua_EquipRefine_GetEquipInfoByte"); },
     &CEquipRefine::lua_Refine_GetEquipInfoByte},
    {[] { return GL_STORED("lua_EquipRefine_GetRowValue"); }, &CEquipRefine::lua_Refine_GetRowValue},
    {[] { return GL_STORED("lua_EquipRefine_ReleaseMaterials"); },
     &CEquipRefine::lua_Refine_ReleaseMaterials},
    {[] { return GL_STORED("lua_EquipRefine_ResetAnim"); }, &CEquipRefine::lua_Refine_ResetAnim},
    {[] { return "lua_Refine_GetSkillDiscountInfo"; },
     &CEquipRefine::lua_Refine_GetSkillDiscountInfo},
    {[] { return "lua_Refine_GetIsFamilyRefine"; }, &CEquipRefine::lua_Refine_GetIsFamilyRefine},
    {[] { return "lua_Refine_UpdateUIStatus"; }, &CEquipRefine::lua_Refine_UpdateUIStatus},
    {[] { return "lua_AutoRefine_SetParam"; }, &CEquipRefine::lua_AutoRefine_SetParam},
    {[] { return "lua_AutoRefine_ClearParam"; }, &CEquipRefine::lua_AutoRefine_ClearParam},
    {[] { return "lua_AutoRefine_SetSwitch"; }, &CEquipRefine::lua_AutoRefine_SetSwitch},
    {[] { return "lua_AutoRefine_OpenOneCycle"; }, &CEquipRefine::lua_AutoRefine_OpenOneCycle},
    {[] { return "lua_AutoRefine_CanDo"; }, &CEquipRefine::lua_AutoRefine_CanDo},
};

}  // namespace refine

const EventMapEntry<CEquipRefine> CEquipRefine::kEventMap[] = {
    {ModuleStart, &CEquipRefine::OnModuleStart},
    {ModuleStop, &CEquipRefine::OnModuleStop},
    {ServiceReply, &CEquipRefine::OnServiceReply},
    {ItemMessage, &CEquipRefine::OnItemMessage},
    {InventoryChanged, &CEquipRefine::OnIgnoredEvent},
    {ChoiceSelected, &CEquipRefine::OnChoiceSelected},
    {ChoiceConfirmed, &CEquipRefine::OnChoiceConfirmed},
    {ChoiceCancelled, &CEquipRefine::OnChoiceCancelled},
    {LockOperationNotice, &CEquipRefine::OnLockOperationNotice},
    {LockOperationGranted, &CEquipRefine::OnLockOperationGranted},
    {3100, 21, &CEquipRefine::OnIgnoredEvent},
    {},
};

CEquipRefine::CEquipRefine() = default;
CEquipRefine::~CEquipRefine() = default;

uint8_t CEquipRefine::IsOpen() { return Shared().refineDialogOpen; }

void CEquipRefine::OpenPanel(uint8_t familyFlag) {
  familyRefine = familyFlag;
  Shared().refineDialogOpen = 1;
}

int CEquipRefine::OnModuleStart(const ModuleEvent&) { return 0; }
int CEquipRefine::OnModuleStop(const ModuleEvent&) { return 0; }
int CEquipRefine::OnItemMessage(const ModuleEvent&) { return 0; }
int CEquipRefine::OnIgnoredEvent(const ModuleEvent&) { return 0; }
int CEquipRefine::OnChoiceSelected(const ModuleEvent&) { return 0; }
int CEquipRefine::OnChoiceConfirmed(const ModuleEvent&) { return 0; }
int CEquipRefine::OnChoiceCancelled(const ModuleEvent&) { return 0; }

int CEquipRefine::OnCellStateQuery(void*) { return 0; }
int CEquipRefine::OnCellTooltip(void*) { return 0; }
int CEquipRefine::OnCellDraw(void*) { return 0; }
int CEquipRefine::OnCellDrop(void* record) { return record == nullptr ? 1 : 0; }
int CEquipRefine::OnCellMouseEnter(void*) { return 0; }
int CEquipRefine::OnCellMouseLeave(void*) { return 0; }
int CEquipRefine::OnCellUse(void*) { return 0; }
int CEquipRefine::OnMessageBoxClosed(void*) { return 0; }

int CEquipRefine::lua_Refine_SetOpen(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_ClearEquip(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_IsIdle(lua_State* L) {
  CEquipRefine* self = m_pSingleton;
  if (self == nullptr) return 0;
  lua_pushnumber(L, self->RefineAnimState == 0 ? 1 : 0);
  return 1;
}
int CEquipRefine::lua_Refine_GetNextRowValue(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetEquipInfoByte(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetRowValue(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_ReleaseMaterials(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetIsFamilyRefine(lua_State* L) {
  CEquipRefine* self = m_pSingleton;
  if (self == nullptr) return 0;
  lua_pushnumber(L, self->familyRefine);
  return 1;
}
int CEquipRefine::lua_Refine_UpdateUIStatus(lua_State*) { return 0; }

// ---------------------------------------------------------------------------------------------
// Stand-ins for the run, the costs and the automatic cycle until EquipRefineRun.cpp and
// EquipRefineCost.cpp define them: each does nothing and returns 0. Remove an entry here when
// its real body lands.
// ---------------------------------------------------------------------------------------------
int CEquipRefine::OnServiceReply(const ModuleEvent&) { return 0; }
int CEquipRefine::OnLockOperationNotice(const ModuleEvent&) { return 0; }
int CEquipRefine::OnLockOperationGranted(const ModuleEvent&) { return 0; }
int CEquipRefine::OnWidgetFrameDraw(void*, IWidget*) { return 0; }
int CEquipRefine::lua_Refine_Start(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetMoneyCost(lua_State* L) {
  lua_pushnumber(L, 0);
  return 1;
}
int CEquipRefine::lua_Refine_ResetAnim(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetSkillDiscountInfo(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
int CEquipRefine::lua_AutoRefine_SetParam(lua_State*) { return 0; }
int CEquipRefine::lua_AutoRefine_ClearParam(lua_State*) { return 0; }
int CEquipRefine::lua_AutoRefine_SetSwitch(lua_State*) { return 0; }
int CEquipRefine::lua_AutoRefine_OpenOneCycle(lua_State*) { return 0; }
int CEquipRefine::lua_AutoRefine_CanDo(lua_State* L) {
  lua_pushnumber(L, 0);
  return 1;
}

}  // namespace gearloom
