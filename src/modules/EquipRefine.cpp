// The refine dialog: start-up, the equipment cell and its checks, the bound-material
// question, the cell hooks, the materials shown in the work grid and the dialog refresh.
#include "modules/EquipRefine.h"

#include <lua.hpp>

#include "common/ByteRecord.h"
#include "common/Descramble.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"

namespace gearloom {

namespace refine {

// Built at the first call, so it does not depend on the order in which load-time objects are
// constructed. The reference is to the one mutable object that all callers share.
ModuleWide& Shared() {
  static ModuleWide shared;
  return shared;
}

// Indexes 0 to 10 have a path; any other gives null, which the caller must test for. The order of
// the cases is the numbering callers rely on, so a new image belongs at the end.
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

// Each name is a small function, so a stored text is fetched when the row is used and not while
// the table is being built. The first ten script names begin with lua_EquipRefine_ while their C++
// functions begin with lua_Refine_, so both spellings must be kept; in the other rows the two
// names agree. A row added here needs kLuaFunctionCount raised with it.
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

// Events sent to OnIgnoredEvent are listed but get a plain 0. The empty entry marks the end, so
// new rows go above it.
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

// The flag lives in the shared state, not in an instance, so the answer is the same whichever
// module object is asked.
uint8_t CEquipRefine::IsOpen() { return Shared().refineDialogOpen; }

void CEquipRefine::OpenPanel(uint8_t familyFlag) {
  // Kept per instance, unlike the open flag, and handed to scripts unchanged by
  // lua_Refine_GetIsFamilyRefine.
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
// The one cell hook here that can answer 1: it does so for a null record, and gives 0 for a real
// one.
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
  // Pushes a number, not a boolean. Lua treats 0 as true, so a script has to compare the result
  // with 1.
  lua_pushnumber(L, self->RefineAnimState == 0 ? 1 : 0);
  return 1;
}
int CEquipRefine::lua_Refine_GetNextRowValue(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetEquipInfoByte(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetRowValue(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_ReleaseMaterials(lua_State*) { return 0; }
int CEquipRefine::lua_Refine_GetIsFamilyRefine(lua_State* L) {
  CEquipRefine* self = m_pSingleton;
  // Returning 0 tells Lua that there are no results, so the script receives nil and not the number
  // 0.
  if (self == nullptr) return 0;
  lua_pushnumber(L, self->familyRefine);
  return 1;
}
int CEquipRefine::lua_Refine_UpdateUIStatus(lua_State*) { return 0; }


// ---------------------------------------------------------------------------------------------
// Written ahead on the run side so that the run links and can be tested: the material
// reading and the refine level, as plain as they can be. Replace with the dialog's own.
// ---------------------------------------------------------------------------------------------
namespace {

// Goes from the copy in the work grid back to the item it stands for: copy, view, source item,
// object. A missing link anywhere gives null, which also covers an empty cell.
IItemObject* PlacedSourceObject() {
  ITessen* t = Shared().tessen;
  IVarrow* items = t != nullptr ? t->GetVarrow() : nullptr;
  IItemObject* copy = items != nullptr ? items->GetCellItem(refine::kWorkGrid, 0, 0) : nullptr;
  IItem* view = copy != nullptr ? copy->GetView() : nullptr;
  IItem* source = view != nullptr ? view->GetSourceItem() : nullptr;
  return source != nullptr ? source->GetItemObject() : nullptr;
}

}  // namespace

// The level is read from the original item, not from the copy in the grid. With nothing placed it
// is 0.
int CEquipRefine::CurrentRefineLevel() {
  IItemObject* object = PlacedSourceObject();
  const uint8_t* state = object != nullptr ? object->GetState() : nullptr;
  if (state == nullptr) return 0;
  const ByteView bytes(state, 257);
  // Byte 239 wins when it is not zero: 6 there and 4 in byte 25 give 6, while 0 and 4 give 4. Both
  // are signed, so 0xFF reads as -1, and ResolveMaterials then gets target 0 and refuses it.
  return bytes.S8(239) != 0 ? bytes.S8(239) : bytes.S8(25);
}

// `item` only has to pass as equipment with a record and a template; the level comes from the item
// placed in the work grid. On failure the result keeps its default values.
refine::ResolvedMaterials CEquipRefine::ResolveMaterials(IItemObject* item, uint8_t boundFlag) {
  refine::ResolvedMaterials r;
  IItem* view = item != nullptr && item->GetKind() == 2 ? item->GetView() : nullptr;
  if (view == nullptr || view->GetEquipRecord() == nullptr || item->GetTemplate() == nullptr)
    return r;
  // The row is that of the level to be reached: an item at level 4 looks up 5. The key is passed
  // as four raw bytes, so this must stay a 32-bit integer.
  int32_t target = CurrentRefineLevel() + 1;
  const uint8_t* row = refineTable != nullptr ? refineTable->LookupRow(&target, 4) : nullptr;
  // An item already at kMaxRefineLevel gives a target one above it and stops here.
  if (row == nullptr || target < 1 || target > refine::kMaxRefineLevel) return r;
  r.boundId = boundFlag != 0 ? refine::kBoundMaterial : 0;
  r.unboundId = refine::kUnboundMaterial;
  // The count is the last two bytes of the 10-byte row.
  r.need = ByteView(row, 10).S16(8);
  return r;
}

// True means that at least one cell was found, not that there are enough: a caller that needs the
// full amount must compare the list's size with the need.
bool CEquipRefine::CollectMaterials(IItemObject* item, uint8_t boundFlag,
                                    refine::MaterialList& list) {
  list.clear();
  const refine::ResolvedMaterials m = ResolveMaterials(item, boundFlag);
  ITessen* t = Shared().tessen;
  IItemContainer* bag = t != nullptr ? t->GetContainer(refine::kBag) : nullptr;
  // The test on need also keeps a negative count from reaching the vector sizes below.
  if (m.unboundId <= 0 || m.need <= 0 || bag == nullptr) return false;
  // Slots the search does not fill stay -1 and are skipped when the list is built.
  std::vector<int> bound(m.need, -1), unbound(m.need, -1);
  int found = 0;
  if (boundFlag != 0) found = bag->FindTemplateUnits(1, m.boundId, bound.data(), m.need);
  // Unbound units only make up what is lacking. With a need of 5 and 2 bound units found, 3 more
  // are asked for; if the bag has just 1, the list ends with 3 cells. Without boundFlag, found is
  // still 0 and the whole need is searched here.
  if (found < m.need) bag->FindTemplateUnits(1, m.unboundId, unbound.data(), m.need - found);
  // Bound cells go into the list ahead of unbound ones.
  for (const std::vector<int>* cells : {&bound, &unbound})
    for (int cell : *cells)
      if (cell != -1) list.push_back({refine::kBag, cell});
  return !list.empty();
}

void CEquipRefine::RefillMaterials(uint8_t) {}

}  // namespace gearloom
