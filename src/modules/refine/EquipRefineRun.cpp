// The refine run: the permission through the safety lock, the animation driven by the
// widgets' frame draws, the request, the reply, and the automatic cycle around the runs.
#include "modules/refine/EquipRefineRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <lua.hpp>

#include "common/Descramble.h"
#include "common/HostCalls.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace {

using refine::g_shared;
using refine::RefineRequestAt;

constexpr int kRefineLock = 24;  // "Wardel" lock operation of a refine
constexpr int kRefineService = 5;
constexpr int kRefineOperation = 1;
constexpr int kMilestoneOperation = 13;
constexpr int kAnimWidget = 57;
constexpr int kSecondWidget = 58;
constexpr int kConfirmProperty = 205;
constexpr int kMsgRefined = 20022;
constexpr int kMsgCycleCannotRun = 54157;
constexpr int kLinePutBackMissing = 687;
constexpr int kLinePutBackCell = 692;

// Image indexes.
enum : int {
  kImgSecond = 0,
  kImgStart = 1,
  kImgFinishTop = 2,
  kImgFollowUp = 3,
  kImgWork = 4,
  kImgSuccess = 5,
  kImgFailure = 6,
  kImgFinish = 7,
  kImgMark = 8,
  kImgMarkText = 9,
  kImgMarkFailure = 10,
};

// Counters by state; the milestone images and the failure overlay keep their own.
constexpr int kCtrStart = 1, kCtrWork = 2, kCtrResult = 5, kCtrFinish = 6;

constexpr int kMilestoneX[3] = {-121, -34, 53};

// A run that needs more than six bag cells, or a stone with no room left.
const char kTooManyEntries[] =
    "\xCC\xE1\xBD\xBB\xB5\xC4\xCA\xFD\xC1\xBF\xB3\xAC\xB6\xEE\xA3\xA1";  // 提交的数量超额！

int Frames(IImage* image) { return image != nullptr ? image->FrameCount() : 0; }

// A frame centred on the widget's rectangle, moved by (dx, dy).
void DrawCentred(IImage* image, const WidgetRect& r, int frame, int dx, int dy) {
  const int x = (r.w - image->GetWidth()) / 2 + r.x + dx;
  const int y = (r.h - image->GetHeight()) / 2 + r.y + dy;
  image->DrawFrameEx(x, y, frame, 0, -1);
}

// Events 273 and 274 carry no values.
void FireNoValues(int id) { FireWithoutValues(g_shared.quorel, id); }

// A total that stops at the int32 limits instead of overflowing: a wrapped money total would
// turn negative and pass the budget test again.
void AddToTotal(int32_t& total, int32_t amount) {
  const int64_t sum = int64_t{total} + amount;
  total = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Hooks and script functions, defined below the handlers.
int OnWidgetFrameDraw(void* record, IWidget* widget);
int lua_Refine_Start(lua_State* L);
int lua_Refine_ResetAnim(lua_State* L);
int lua_AutoRefine_SetParam(lua_State* L);
int lua_AutoRefine_ClearParam(lua_State* L);
int lua_AutoRefine_SetSwitch(lua_State* L);
int lua_AutoRefine_OpenOneCycle(lua_State* L);
int lua_AutoRefine_CanDo(lua_State* L);

}  // namespace

namespace refine {

// The dialog's widgets 57 (the run) and 58 (its second layer) are drawn by one hook.
const RunRows kRunRows = {
    {kHookWidgetFrameDraw, &OnWidgetFrameDraw, kAnimWidget},
    {kHookWidgetFrameDraw, &OnWidgetFrameDraw, kSecondWidget},
    {[] { return GL_STORED("lua_EquipRefine_Start"); }, &lua_Refine_Start},
    {[] { return GL_STORED("lua_EquipRefine_ResetAnim"); }, &lua_Refine_ResetAnim},
    {[] { return "lua_AutoRefine_SetParam"; }, &lua_AutoRefine_SetParam},
    {[] { return "lua_AutoRefine_ClearParam"; }, &lua_AutoRefine_ClearParam},
    {[] { return "lua_AutoRefine_SetSwitch"; }, &lua_AutoRefine_SetSwitch},
    {[] { return "lua_AutoRefine_OpenOneCycle"; }, &lua_AutoRefine_OpenOneCycle},
    {[] { return "lua_AutoRefine_CanDo"; }, &lua_AutoRefine_CanDo},
};

}  // namespace refine

// ---- Handlers ----

int CEquipRefine::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  if (reply.Operation() == kMilestoneOperation) {
    // There are three milestone marks: levels 8 to 14 (the division truncates) name one.
    const int index = (CurrentRefineLevel() - 9) / 2;
    if (index >= 0 && index <= 2) {
      m_dialog.milestoneIndex = index;
      m_dialog.milestonePending = 1;
    }
    return 0;
  }
  if (reply.Operation() != kRefineOperation) return 0;
  refine::Shared& w = g_shared;
  // A closed dialog's grid may serve another dialog by now: the result is shown, the grid left.
  const bool open = w.dialog.refineDialogOpen != 0;
  const int cell = reply.Data().S8(refine::RefineReplyAt::kCell);
  if (cell >= 0 && cell < refine::kBagCells) {
    IItemObject* item = ContainerItem(Varrow(), refine::kBag, cell);
    if (item == nullptr)
      LogCheckFailure(GetKernel(), refine::kSourcePath, kLinePutBackMissing);
    else if (open)
      PutBackEquipment(item, cell);
  } else if (cell == refine::kBagCells) {
    LogCheckFailure(GetKernel(), refine::kSourcePath, kLinePutBackCell);
  }
  const int result = reply.Result();
  ShowMessage(w.oblen, result == 0 ? kMsgRefined : result);
  PostProgress(*this, result == 0 ? kProgressSucceeded : kProgressFailed);
  m_dialog.lastSuccess = result == 0 ? 1 : 0;
  if (m_dialog.milestoneState == 1) m_dialog.milestoneState = result == 0 ? 0 : 2;
  AddToTotal(m_cycle.usedTotals[0], m_cycle.needAtStart);
  AddToTotal(m_cycle.usedTotals[1], m_cycle.cost2AtStart);
  AddToTotal(m_cycle.usedTotals[2], m_cycle.cost3AtStart);
  ClearMaterialCells();
  m_dialog.RefineAnimState = refine::kRunResult;
  SetConfirmProperty(0);
  return 1;
}

int CEquipRefine::OnLockOperationNotice(const ModuleEvent& e) {
  return e.p1 == kRefineLock ? 1 : 0;
}

int CEquipRefine::OnLockOperationGranted(const ModuleEvent& e) {
  // A grant while a run is under way would send a second request before the first is
  // answered: only an idle dialog takes it.
  if (e.p1 != kRefineLock || m_dialog.RefineAnimState != refine::kRunIdle) return 0;
  SetConfirmProperty(1);
  m_dialog.RefineAnimState = refine::kRunStarting;
  PostProgress(*this, kProgressRunStarted);
  return 1;
}

// ---- Hooks and script functions ----

namespace {

CEquipRefine* Module() { return CEquipRefine::Active(); }

int OnWidgetFrameDraw(void* record, IWidget* widget) {
  CEquipRefine* m = Module();
  if (m == nullptr || record == nullptr) return 0;
  m->DrawRun(HookWidgetRecord(record).widget(), widget);
  return 0;
}

int lua_Refine_Start(lua_State*) {
  if (CEquipRefine* m = Module()) m->AskRefinePermission();
  return 0;
}

int lua_Refine_ResetAnim(lua_State*) {
  if (CEquipRefine* m = Module()) m->ResetAnim();
  return 0;
}

int lua_AutoRefine_SetParam(lua_State* L) {
  const int type = LuaIntArg(L, 1);
  const int value = LuaIntArg(L, 2);
  if (CEquipRefine* m = Module()) m->SetAutoParam(type, value);
  return 0;
}

int lua_AutoRefine_ClearParam(lua_State*) {
  if (CEquipRefine* m = Module()) m->ClearAutoParams();
  return 0;
}

int lua_AutoRefine_SetSwitch(lua_State* L) {
  const bool on = lua_tonumber(L, 1) == 1;
  if (CEquipRefine* m = Module()) m->SetAutoSwitch(on);
  return 0;
}

int lua_AutoRefine_OpenOneCycle(lua_State*) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  if (m->AutoRefineCanDo()) {
    m->AskRefinePermission();
  } else {
    ShowMessage(g_shared.oblen, kMsgCycleCannotRun);
  }
  return 0;
}

int lua_AutoRefine_CanDo(lua_State* L) {
  CEquipRefine* m = Module();
  lua_pushnumber(L, m != nullptr && m->AutoRefineCanDo() ? 1 : 0);
  return 1;
}

}  // namespace

// ---- Permission ----

void CEquipRefine::AskRefinePermission() {
  refine::Shared& w = g_shared;
  if (m_dialog.RefineAnimState == refine::kRunIdle && w.wardel != nullptr)
    w.wardel->SendWithLockCheck(kRefineLock, 0, 0, 0, 0, -1);
}

void CEquipRefine::SetConfirmProperty(int value) {
  SetWidgetProperty(g_shared.quorel, GL_STORED("EquipRefineDlg.Confirm"), kConfirmProperty, value);
}

// ---- Animation ----

int CEquipRefine::GetFrame(int index) const {
  return index >= 0 && index < refine::kImageCount ? m_dialog.frameCounters[index] / 2 : 0;
}

void CEquipRefine::StepCounters(unsigned advancing) {
  if (advancing == 0) return;
  int32_t& tick = g_shared.dialog.drawTick;
  if (++tick <= 1) return;
  tick = 0;
  for (int i = 0; i < refine::kImageCount; ++i)
    if (advancing & (1u << i)) ++m_dialog.frameCounters[i];
}

void CEquipRefine::EndAnimState(int counter, int next) {
  m_dialog.frameCounters[counter] = 0;
  SetAnimState(next);
}

void CEquipRefine::SetAnimState(int state) {
  m_dialog.RefineAnimState = state;
  if (state >= refine::kRunEnded) {
    m_dialog.RefineAnimState = refine::kRunIdle;
    FireStartNext();
  }
  if (state == refine::kRunWorking) {
    // The working animation of a refine from 8, 10 or 12 may end in a milestone.
    const int level = CurrentRefineLevel();
    if (level == 8 || level == 10 || level == 12) {
      m_dialog.milestoneIndex = (level - 8) / 2;
      m_dialog.milestoneState = 1;
    } else {
      m_dialog.milestoneState = 0;
    }
  }
}

void CEquipRefine::FireStartNext() {
  if (m_cycle.on == 1) FireNoValues(refine::kEventAutoStartNext);
}

void CEquipRefine::DrawRun(int widgetNumber, IWidget* widget) {
  if (m_dialog.RefineAnimState == refine::kRunIdle) return;
  WidgetRect r{};
  if (widget != nullptr) widget->GetWidgetRect(&r);
  if (widgetNumber == kSecondWidget) {
    if (m_dialog.RefineAnimState == refine::kRunWorking) DrawSecondLayer(widget, r);
    return;
  }
  if (widgetNumber != kAnimWidget) return;
  unsigned advancing = 0;  // counters this draw steps, together, on the shared tick
  switch (m_dialog.RefineAnimState) {
    case refine::kRunStarting:
      m_cycle.needAtStart = m_dialog.need1;
      m_cycle.cost2AtStart = m_dialog.cost2;
      m_cycle.cost3AtStart = m_dialog.cost3;
      advancing = DrawLoop(widget, r, kImgStart, kCtrStart, -1, refine::kRunWorking);
      break;
    case refine::kRunWorking:
      advancing = DrawLoop(widget, r, kImgWork, kCtrWork, 0, refine::kRunRequesting);
      break;
    case refine::kRunRequesting:
      DrawRequestState(widget, r);
      break;
    case refine::kRunWaiting:
      HoldWorkFrame(widget, r, 0);
      break;
    case refine::kRunResult:
      advancing = DrawResultState(widget, r);
      break;
    case refine::kRunFinishing:
      advancing = DrawFinishState(widget, r);
      break;
    case refine::kRunMilestone:
      advancing = DrawMilestoneState(widget, r);
      break;
    default:
      break;
  }
  StepCounters(advancing);
}

void CEquipRefine::DrawSecondLayer(IWidget* widget, const WidgetRect& r) {
  IImage* image = g_shared.refineImages[kImgSecond];
  const int f = GetFrame(kCtrWork) - 3;  // trails the working animation by three frames
  if (widget != nullptr && image != nullptr && f >= 0 && f < Frames(image))
    DrawCentred(image, r, f, 0, 0);
}

unsigned CEquipRefine::DrawLoop(IWidget* widget, const WidgetRect& r, int imageIndex, int counter,
                                int dx, int next) {
  IImage* image = g_shared.refineImages[imageIndex];
  const int f = GetFrame(counter);
  const int frames = Frames(image);
  if (widget == nullptr || f < 0 || f >= frames) {
    EndAnimState(counter, next);
    return 0;
  }
  DrawCentred(image, r, f, dx, -43);
  if (f + 1 < frames) return 1u << counter;
  EndAnimState(counter, next);  // in the draw that shows the last frame
  return 0;
}

void CEquipRefine::HoldWorkFrame(IWidget* widget, const WidgetRect& r, int dx) {
  IImage* image = g_shared.refineImages[kImgWork];
  if (widget != nullptr && Frames(image) > 0) DrawCentred(image, r, Frames(image) - 1, dx, -43);
}

void CEquipRefine::DrawRequestState(IWidget* widget, const WidgetRect& r) {
  bool stopReported = false;
  const bool sent =
      SendRefineRequest(m_dialog.stoneFlag, &stopReported);  // waits in state 4 once sent
  HoldWorkFrame(widget, r, -2);
  if (!sent) EndEmptyRun(stopReported);
}

void CEquipRefine::EndEmptyRun(bool stopReported) {
  // Nothing was sent, so no reply will switch the confirm widget back, and starting the next
  // run at once would send nothing again, for ever: the cycle stops here.
  m_dialog.RefineAnimState = refine::kRunIdle;
  SetConfirmProperty(0);
  if (m_cycle.on != 1) return;
  m_cycle.on = 0;
  m_cycle.stopPending = 0;
  ReportAutoStop();
  if (!stopReported) FireNoValues(refine::kEventAutoStop);
}

unsigned CEquipRefine::DrawResultState(IWidget* widget, const WidgetRect& r) {
  IImage* result = g_shared.refineImages[m_dialog.lastSuccess == 1 ? kImgSuccess : kImgFailure];
  const int f = GetFrame(kCtrResult);
  unsigned advancing = 0;
  // The working animation's last frame, then the follow-up from the result's eighth frame.
  IImage* followUp = g_shared.refineImages[kImgFollowUp];
  if (followUp != nullptr && widget != nullptr) {
    if (f - 7 < 0)
      HoldWorkFrame(widget, r, 0);
    else if (f - 7 < Frames(followUp))
      DrawCentred(followUp, r, f - 7, 0, -43);
  }
  // The failure overlay of a milestone refine; it lasts as long as the result.
  IImage* overlay = g_shared.refineImages[kImgMarkFailure];
  if (overlay != nullptr && widget != nullptr && m_dialog.milestoneState == 2) {
    const int m = m_dialog.frameCounters[kImgMarkFailure] / 2;
    if (m >= 0 && m < Frames(overlay))
      overlay->DrawFrameEx(r.x + kMilestoneX[m_dialog.milestoneIndex] - 4, r.y + 124, m, 0, -1);
    if (m + 1 < Frames(result)) {
      advancing |= 1u << kImgMarkFailure;
    } else {
      m_dialog.frameCounters[kImgMarkFailure] = 0;
      m_dialog.milestoneState = 0;
    }
  } else {
    m_dialog.frameCounters[kImgMarkFailure] = 0;
    m_dialog.milestoneState = 0;
  }
  if (result != nullptr && widget != nullptr && f >= 0 && f < Frames(result)) {
    DrawCentred(result, r, f, -2, -43);
    if (f + 1 < Frames(result))
      advancing |= 1u << kCtrResult;
    else
      EndAnimState(kCtrResult, refine::kRunFinishing);
  } else {
    EndAnimState(kCtrResult, refine::kRunFinishing);
  }
  // A switch-off asked for during the run takes effect now; the run itself completes.
  if (m_cycle.stopPending == 1) {
    m_cycle.stopPending = 0;
    m_cycle.on = 0;
    ReportAutoStop();
  }
  return advancing;
}

unsigned CEquipRefine::DrawFinishState(IWidget* widget, const WidgetRect& r) {
  IImage* finish = g_shared.refineImages[kImgFinish];
  const int f = GetFrame(kCtrFinish);
  if (finish == nullptr || widget == nullptr || f < 0 || f >= Frames(finish)) {
    ClearMaterialCells();
    m_dialog.frameCounters[kCtrFinish] = 0;
    m_dialog.RefineAnimState = refine::kRunIdle;
    FireStartNext();
    return 0;
  }
  IItemContainer* grid = DialogGrid();
  if (m_dialog.lastSuccess == 1 && grid != nullptr && grid->HasItem(0)) {
    const int x = (r.w - finish->GetWidth()) / 2 + r.x;
    const int y = (r.h - finish->GetHeight()) / 2 + r.y - 80;
    finish->DrawFrameEx(x, y, f, 0, -1);
    IImage* top = g_shared.refineImages[kImgFinishTop];
    if (top != nullptr && f < Frames(top)) top->DrawFrameEx(x, y, f, 0, -1);
  }
  if (f + 1 < Frames(finish)) return 1u << kCtrFinish;
  ClearMaterialCells();
  m_dialog.frameCounters[kCtrFinish] = 0;
  if (m_dialog.milestonePending == 1) {
    m_dialog.milestonePending = 0;
    m_dialog.RefineAnimState = refine::kRunMilestone;
  } else {
    m_dialog.RefineAnimState = refine::kRunIdle;
    FireStartNext();
  }
  return 0;
}

unsigned CEquipRefine::DrawMilestoneState(IWidget* widget, const WidgetRect& r) {
  IImage* mark = g_shared.refineImages[kImgMark];
  IImage* text = g_shared.refineImages[kImgMarkText];
  const int m8 = m_dialog.frameCounters[kImgMark] / 2;
  const int m9 = m_dialog.frameCounters[kImgMarkText] / 2;
  if (mark != nullptr && text == nullptr) {
    ClearMaterialCells();
    SetAnimState(refine::kRunEnded);
    return 0;
  }
  if (mark != nullptr && widget != nullptr && m8 >= 0 && m8 < Frames(mark))
    mark->DrawFrameEx(r.x + kMilestoneX[m_dialog.milestoneIndex], r.y + 117, m8, 0, -1);
  if (text != nullptr && widget != nullptr && m9 >= 0 && m9 < Frames(text)) {
    DrawCentred(text, r, m9, -2, -43);
    if (m9 + 1 < Frames(text)) return (1u << kImgMark) | (1u << kImgMarkText);
    m_dialog.frameCounters[kImgMark] = m_dialog.frameCounters[kImgMarkText] = 0;
    m_dialog.RefineAnimState = refine::kRunIdle;
    FireStartNext();
    ReportRefinedEquipment();
    return 0;
  }
  ClearMaterialCells();
  SetAnimState(refine::kRunEnded);
  return 0;
}

// ---- Request and reply ----

void CEquipRefine::ClearMaterialCells() {
  // A closed dialog's grid may belong to another dialog by now.
  IItemContainer* grid = DialogGrid();
  if (grid == nullptr || g_shared.dialog.refineDialogOpen == 0) return;
  grid->ClearCell(1);
  grid->ClearCell(2);
  grid->ClearCell(3);
  RefillMaterials(m_dialog.boundAllowed);
}

bool CEquipRefine::SendRefineRequest(uint8_t withStone, bool* stopReported) {
  refine::Shared& w = g_shared;
  IVarrow* items = Varrow();
  // The request goes out as an event; the buffer host is only required to be there.
  if (w.requests == nullptr || w.dialog.refineDialogOpen == 0 || items == nullptr ||
      w.tessen == nullptr)
    return false;
  RequestPayload payload(kRefineOperation);
  payload.Put8(RefineRequestAt::kTarget,
               m_cycle.on == 1 ? static_cast<uint8_t>(m_cycle.targetLevel) : 0);
  payload.Put8(RefineRequestAt::kBuy, m_cycle.on == 1 ? m_cycle.autoBuy : 0);
  IItemObject* equip = items->GetCellItem(refine::kWorkGrid, 0, 0);
  IItemObject* firstMaterial = items->GetCellItem(refine::kWorkGrid, 0, 1);
  if (equip == nullptr || firstMaterial == nullptr || equip->GetView() == nullptr) return false;
  IItem* source = equip->GetView()->GetSourceItem();
  if (source == nullptr) return false;
  IItemObject* sourceObject = source->GetItemObject();
  const int need = ResolveMaterials(sourceObject, m_dialog.boundAllowed).need;
  payload.PutRef(RefineRequestAt::kEquip, ItemRef::InBag(equip->GetView()->GetCell(), 1));
  payload.Put8(RefineRequestAt::kFamily, m_dialog.familyRefine == 1 ? 3 : 0);

  CollectMaterials(sourceObject, m_dialog.boundAllowed, m_requestMaterials);
  const int held = static_cast<int>(m_requestMaterials.size());
  int limit = need;
  if (held < need) {
    // Short of units: the cycle may still send what there is and let the server buy the rest.
    if (m_cycle.on != 1 || !AutoRefineCanDo()) {
      *stopReported = m_cycle.on == 1;  // the check has fired "OnAutoRefineStop"
      if (w.tip != nullptr) w.tip->ShowTip(GL_STORED("Not enough refine material"));
      return false;
    }
    limit = held;
  }
  MaterialGroup groups[RefineRequestAt::kRoom];
  int n =
      GroupMaterialUnits(m_requestMaterials.data(), held, limit, groups, RefineRequestAt::kRoom);
  if (n >= 0 && withStone) n = AddRefineStone(groups, n);
  if (n < 0) {
    if (ILogger* log = GetKernel() != nullptr ? GetKernel()->GetLogger() : nullptr)
      log->Log(kLogChannel, "%s", kTooManyEntries);
    return false;
  }
  payload.Put16(RefineRequestAt::kCount, static_cast<uint16_t>(n));
  for (int k = 0; k < n; ++k)
    payload.PutRef(RefineRequestAt::Entry(k),
                   ItemRef::Make(w.tessen->GetContainerCode(groups[k].container), groups[k].cell,
                                 groups[k].units));
  // The host may deliver the reply inside the post: the run must be waiting for it by then.
  m_dialog.RefineAnimState = refine::kRunWaiting;
  SendRequest(*this, kRefineService, payload);
  return true;
}

void CEquipRefine::PutBackEquipment(IItemObject* bagItem, int cell) {
  // Without a copy from the host the grid is left as it is.
  if (bagItem != nullptr) ShowDisplayCopy(g_shared.tessen, DialogGrid(), 0, refine::kBag, cell);
}

int CEquipRefine::AddRefineStone(MaterialGroup* groups, int n) {
  ITessen* t = g_shared.tessen;
  if (t == nullptr) return n;
  const int grade = CharmGrade(kSubtypeRefineCharm, CurrentRefineLevel());
  const int cell = FindCharmCell(t, kSubtypeRefineCharm, grade);
  if (cell == -1) return n;
  if (n >= RefineRequestAt::kRoom) return -1;  // no room before the family byte
  groups[n] = {refine::kBag, cell, 1};
  return n + 1;
}

void CEquipRefine::ReportRefinedEquipment() {
  // The texts as the dialog shows them, read from the refined bag item itself.
  IQuorel* ui = g_shared.quorel;
  IItemObject* object = PlacedSourceObject();
  if (ui == nullptr || object == nullptr) return;
  FireDialogUpdate(1, object->GetState());
}

void CEquipRefine::FireDialogUpdate(int ready, const uint8_t* state) {
  IQuorel* ui = g_shared.quorel;
  if (ui == nullptr) return;
  // Three attribute values against their limits, as many set as the count says.
  static constexpr int kLimits[3] = {8, 12, 16};
  const ItemStateView view(state);
  const ByteView& bytes = view.Bytes();
  char texts[3][260];
  for (int k = 0; k < 3; ++k) {
    const int32_t value = k < bytes.U8(ItemStateAt::kRefineAttrCount)
                              ? bytes.S32(ItemStateAt::kRefineAttrs + 4 * static_cast<size_t>(k))
                              : 0;
    std::snprintf(texts[k], sizeof texts[k], "%d/%d", value, kLimits[k]);
  }
  int level = CurrentRefineLevel();
  if (level == 0) level = bytes.S8(ItemStateAt::kRefineLevel);
  ui->FireUIEvent(refine::kEventUpdateDialog, "%d, '%s', '%s', '%s', %d", ready, texts[0], texts[1],
                  texts[2], level);
}

// ---- The automatic cycle ----

bool CEquipRefine::AutoRefineCanDo() {
  refine::Shared& w = g_shared;
  ITessen* t = w.tessen;
  IItemContainer* grid = DialogGrid();
  IItemObject* sourceObject = grid != nullptr ? PlacedSourceObject() : nullptr;
  if (t == nullptr || sourceObject == nullptr || sourceObject->GetState() == nullptr) return false;
  m_dialog.boundCount = t->CountItems(refine::kBoundMaterial);
  m_dialog.unboundCount = t->CountItems(refine::kUnboundMaterial);
  AutoRefineFacts f;
  f.gold = t->GetGold();
  f.money = t->GetMoney();
  f.secondMoney = t->GetSecondMoney();
  f.points = w.counterB != nullptr ? w.counterB->GetOwnPoints() : 0;
  FireRemainingBudgets();
  f.level = CurrentRefineLevel();
  f.targetLevel = m_cycle.targetLevel;
  f.boundChoice = m_dialog.boundChoice;
  f.unboundCount = m_dialog.unboundCount;
  f.boundCount = m_dialog.boundCount;
  f.need = m_dialog.need1;
  f.autoBuy = m_cycle.autoBuy == 1;
  f.cost2 = m_dialog.cost2;
  f.cost3 = m_dialog.cost3;
  for (int i = 0; i < 3; ++i) {
    f.budgets[i] = m_cycle.budgets[i];
    f.used[i] = m_cycle.usedTotals[i];
  }
  if (JudgeAutoRefine(f).Pass()) return true;
  FireNoValues(refine::kEventAutoStop);
  return false;
}

void CEquipRefine::FireRemainingBudgets() {
  IQuorel* ui = g_shared.quorel;
  if (ui == nullptr) return;
  ui->FireUIEvent(refine::kEventAutoUpdateUI, "%d, %d, %d",
                  RemainingBudget(m_cycle.budgets[0], m_cycle.usedTotals[0]),
                  RemainingBudget(m_cycle.budgets[1], m_cycle.usedTotals[1]),
                  RemainingBudget(m_cycle.budgets[2], m_cycle.usedTotals[2]));
}

void CEquipRefine::ReportAutoStop() {
  FireRemainingBudgets();
  m_cycle.usedTotals[0] = m_cycle.usedTotals[1] = m_cycle.usedTotals[2] = 0;
}

void CEquipRefine::SetAutoParam(int type, int value) {
  switch (type) {
    case 1:
      m_cycle.budgets[0] = value;
      break;
    case 2:
      m_cycle.budgets[1] = value;
      break;
    case 3:
      m_cycle.budgets[2] = value;
      break;
    case 5:
      m_cycle.autoBuy = value == 1 ? 1 : 0;
      break;
    case 6:
      m_cycle.targetLevel = value;
      break;
    default:
      break;  // 4 and the rest: nothing
  }
}

void CEquipRefine::SwitchAutoOff() {
  if (m_cycle.on != 1) return;
  m_cycle.on = 0;
  m_cycle.stopPending = 0;
  ReportAutoStop();
  FireNoValues(refine::kEventAutoStop);
}

void CEquipRefine::SetAutoSwitch(bool on) {
  if (on) {
    m_cycle.on = 1;
    m_cycle.stopPending = 0;  // cancels a deferred stop
    return;
  }
  // A run under way completes with the cycle on, unless a stop is pending already: then, as
  // with no run, the cycle stops now (the pending flag stays, so the run's result state still
  // carries it out).
  if (m_cycle.stopPending != 1 && m_dialog.RefineAnimState >= refine::kRunStarting &&
      m_dialog.RefineAnimState <= refine::kRunWaiting) {
    m_cycle.stopPending = 1;
    return;
  }
  m_cycle.on = 0;
  ReportAutoStop();
}

void CEquipRefine::ClearAutoParams() {
  for (int i = 0; i < 3; ++i) m_cycle.budgets[i] = m_cycle.usedTotals[i] = 0;
  m_cycle.autoBuy = 0;
  m_cycle.on = 0;
}

// ---- Decisions without a host ----

int GroupMaterialUnits(const refine::MaterialMark* units, int count, int limit, MaterialGroup* out,
                       int room) {
  int groups = 0;
  const int taken = std::min(count, std::max(limit, 0));
  for (int i = 0; i < taken; ++i) {
    int g = 0;
    // An entry counts at most 255 units: a cell that supplies more takes further entries.
    while (g < groups && (out[g].container != units[i].container || out[g].cell != units[i].cell ||
                          out[g].units == kMaxEntryUnits))
      ++g;
    if (g == groups) {
      if (groups == room) return -1;
      out[groups++] = {units[i].container, units[i].cell, 0};
    }
    ++out[g].units;
  }
  return groups;
}

AutoRefineVerdict JudgeAutoRefine(const AutoRefineFacts& f) {
  // Sums in 64 bits: the totals grow with every run and must not wrap into a pass.
  using W = int64_t;
  AutoRefineVerdict v;
  v.level = f.level < f.targetLevel;
  const W held = f.boundChoice != 0 ? W{f.unboundCount} + f.boundCount : W{f.unboundCount};
  const bool enough = held >= f.need || (f.autoBuy && W{kGoldPerBoughtUnit} * f.need <= f.gold);
  v.material = enough && W{f.used[0]} + f.need <= f.budgets[0];
  v.money = W{f.used[1]} + f.cost2 <= f.budgets[1] && f.money + f.secondMoney >= f.cost2;
  const int32_t budget = f.budgets[2], used = f.used[2];
  v.thirdResource = budget == -1 || (budget >= 0 && f.cost3 >= 0 && used <= budget &&
                                     W{used} + f.cost3 <= budget && f.cost3 <= f.points);
  return v;
}

int32_t RemainingBudget(int32_t budget, int32_t used) {
  const int64_t left = int64_t{budget} - used;
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

}  // namespace gearloom
