// The card-composing run: the animation driven by the widgets' frame draws, the compose and
// confirmation requests, their replies, the lock notice and the compose-info table.
#include <lua.hpp>

#include <cstdint>

#include "common/Descramble.h"
#include "common/HostCalls.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/Requests.h"
#include "common/SkillData.h"
#include "common/UIHooks.h"
#include "modules/gems/EquipCardCompose.h"
#include "modules/gems/EquipCardComposeRun.h"

namespace gearloom {

using namespace compose;

namespace {

constexpr int kComposeService = 14;
constexpr int kComposeOperation = 5;
constexpr int kConfirmService = 5;
constexpr int kConfirmOperation = 7;
constexpr int kLockClosePanel = 6;  // the lock operation whose notice closes the panel
constexpr int kLockNoticeClose = 2;

// The compose-info table: the family skill whose record it reads and the discount id summed.
constexpr int kInfoSkill = 38947;
constexpr int kInfoDiscountId = 5125;

// Animation image indexes.
enum : int {
  kImgSecond = 0,
  kImgStart = 1,
  kImgOutroTop = 2,
  kImgAfter = 3,
  kImgWork = 4,
  kImgSuccess = 5,
  kImgFailure = 6,
  kImgOutro = 7,
};

// GBK: 引用物品失败！
constexpr const char kNoCardView[] = "\xD2\xFD\xD3\xC3\xCE\xEF\xC6\xB7\xCA\xA7\xB0\xDC\xA3\xA1";

int Frames(IImage* image) { return image != nullptr ? image->FrameCount() : 0; }

// A frame centred on the widget's rectangle and moved dx to the right.
void DrawCentred(IImage* image, const WidgetRect& r, int frame, int dx) {
  const int x = r.x + (r.w - image->GetWidth()) / 2 + dx;
  const int y = r.y + (r.h - image->GetHeight()) / 2;
  image->DrawFrameEx(x, y, frame, 0, -1);
}

}  // namespace

// ---- Replies and the lock notice ----

int CEquipCardCompose::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  const int result = reply.Result();
  if (reply.Operation() == kConfirmOperation) {
    if (result == 0)
      FireWithoutValues(g_shared.quorel, kEventComposed);
    else
      ShowMessage(g_shared.oblen, result);
    return 1;
  }
  if (reply.Operation() != kComposeOperation) return 0;
  if (!m_dialog.open) return 1;  // taken, and the run stays where it is
  if (GetWorkGrid() != nullptr) Refresh(true);
  m_dialog.previewType = kPreviewNone;
  m_run.success = result == 0;
  ShowMessage(g_shared.oblen, m_run.success ? kMsgComposed : result);
  PostProgress(*this, m_run.success ? kProgressSucceeded : kProgressFailed);
  m_run.phase = 5;
  return 1;
}

int CEquipCardCompose::OnLockOperationNotice(const ModuleEvent& e) {
  if (e.p1 != kLockClosePanel || e.p2 != kLockNoticeClose) return 0;
  // The grid and the player's state stay: the panel's script clears them when it closes.
  m_run.phase = 0;
  m_dialog.open = false;
  FireUIEvent(g_shared.quorel, kEventOpenDialog, OneIntFormat(), 0);
  return 1;
}

// ---- Hooks and script functions of the run ----

namespace compose {

namespace {

// Hooks and script functions reach the module only while it is started.
CEquipCardCompose* Module() { return CEquipCardCompose::Active(); }

}  // namespace

int OnFrameDraw(void* record, IWidget* widget) {
  CEquipCardCompose* m = Module();
  if (m != nullptr && record != nullptr) m->DrawRun(HookWidgetRecord(record).widget(), widget);
  return 0;
}

int ScriptStart(lua_State* L) {
  lua_toboolean(L, 1);  // read, not used
  lua_tonumber(L, 2);
  CEquipCardCompose* m = Module();
  if (m != nullptr && m->IsOpen()) m->StartCompose();
  return 0;
}

int ScriptIsIdle(lua_State* L) {
  CEquipCardCompose* m = Module();
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->GetRun().phase == 0 ? 1 : 0);
  return 1;
}

int ScriptConfirm(lua_State*) {
  if (CEquipCardCompose* m = Module()) m->SendConfirmRequest();
  return 0;
}

int ScriptResetPhase(lua_State*) {
  if (CEquipCardCompose* m = Module()) m->ResetPhase();
  return 0;
}

int ScriptGetInfo(lua_State* L) {
  CEquipCardCompose* m = Module();
  if (m == nullptr) return 0;
  return m->PushComposeInfo(L);
}

}  // namespace compose

// ---- Frame counting ----

void CEquipCardCompose::AdvanceFrame(int p) {
  int32_t& tick = g_shared.drawTick;
  if (++tick <= 1) return;
  if (p >= 0 && p < kPhaseCount) ++m_run.frameCounters[p];
  tick = 0;
}

int CEquipCardCompose::GetFrame(int p) const {
  return p >= 0 && p < kPhaseCount ? m_run.frameCounters[p] / 2 : 0;
}

void CEquipCardCompose::SetPhase(int p) { m_run.phase = p >= kPhaseCount ? 0 : p; }

int CEquipCardCompose::PhaseImage(int p) const {
  switch (p) {
    case 1:
      return kImgStart;
    case 2:
      return kImgWork;
    case 5:
      return m_run.success ? kImgSuccess : kImgFailure;
    case 6:
      return kImgOutro;
    default:
      return -1;
  }
}

// ---- The run ----

void CEquipCardCompose::StartCompose() {
  if (m_run.phase != 0 || !AllCardsSameLevel()) return;
  // A run cut short (lock notice, reset, reopening) leaves its counters where they were: each
  // run starts from the first frame of every phase.
  m_run = Run{};
  m_run.phase = 1;
  PostProgress(*this, kProgressRunStarted);
}

void CEquipCardCompose::DrawRun(int widgetNumber, IWidget* widget) {
  WidgetRect r{};
  if (widget != nullptr) widget->GetWidgetRect(&r);
  if (widgetNumber == kSecondWidget) {
    // Trails the working animation by three frames; advances nothing.
    IImage* image = g_shared.animationImages[kImgSecond];
    const int f = GetFrame(2) - 3;
    if (m_run.phase == 2 && widget != nullptr && image != nullptr && f >= 0 && f < Frames(image))
      DrawCentred(image, r, f, 0);
    return;
  }
  if (widgetNumber != kAnimWidget) return;
  switch (m_run.phase) {
    case 1:
      DrawIntro(widget, r, kImgStart, -1, 2);
      break;
    case 2:
      DrawIntro(widget, r, kImgWork, 0, 3);
      break;
    case 3:
      if (AllCardsSameLevel()) SendComposeRequest();
      HoldWorkFrame(widget, r, -2);
      m_run.phase = 4;  // also when nothing was sent: the run then waits here
      break;
    case 4:
      HoldWorkFrame(widget, r, 0);
      break;
    case 5:
      DrawResult(widget, r);
      break;
    case 6:
      DrawOutro(widget, r);
      break;
    default:
      break;
  }
}

void CEquipCardCompose::DrawIntro(IWidget* widget, const WidgetRect& r, int imageIndex, int dx,
                                  int next) {
  IImage* image = g_shared.animationImages[imageIndex];
  const int p = m_run.phase;
  const int f = GetFrame(p);
  if (widget != nullptr && image != nullptr && f >= 0 && f < Frames(image)) {
    DrawCentred(image, r, f, dx);
    if (f + 1 < Frames(image)) {
      AdvanceFrame(p);
      return;
    }
  }
  m_run.frameCounters[p] = 0;
  SetPhase(next);
}

void CEquipCardCompose::HoldWorkFrame(IWidget* widget, const WidgetRect& r, int dx) {
  IImage* work = g_shared.animationImages[kImgWork];
  if (widget != nullptr && Frames(work) > 0) DrawCentred(work, r, Frames(work) - 1, dx);
}

void CEquipCardCompose::DrawResult(IWidget* widget, const WidgetRect& r) {
  IImage* result = g_shared.animationImages[PhaseImage(5)];
  const int f = GetFrame(5);
  // Behind the result: the working animation's last frame, then from the result's eighth
  // frame on the after-glow.
  IImage* after = g_shared.animationImages[kImgAfter];
  if (after != nullptr && widget != nullptr) {
    const int g = f - 7;
    if (g >= 0) {
      if (g < Frames(after)) DrawCentred(after, r, g, 0);
    } else {
      HoldWorkFrame(widget, r, 0);
    }
  }
  if (result != nullptr && widget != nullptr && f >= 0 && f < Frames(result)) {
    DrawCentred(result, r, f, -2);
    if (f + 1 < Frames(result)) {
      AdvanceFrame(5);
      return;
    }
  }
  m_run.frameCounters[5] = 0;
  SetPhase(6);
}

void CEquipCardCompose::DrawOutro(IWidget* widget, const WidgetRect& r) {
  IImage* outro = g_shared.animationImages[kImgOutro];
  const int f = GetFrame(6);
  if (outro != nullptr && widget != nullptr && f >= 0 && f < Frames(outro)) {
    // After a failure the frames are counted the same way, with nothing drawn.
    if (m_run.success) {
      DrawCentred(outro, r, f, 2);
      IImage* top = g_shared.animationImages[kImgOutroTop];
      if (top != nullptr && f < Frames(top)) DrawCentred(top, r, f, 2);
    }
    if (f + 1 < Frames(outro)) {
      AdvanceFrame(6);
      return;
    }
  }
  if (IItemContainer* grid = GetWorkGrid()) {
    grid->ClearAll();
    Refresh(false);
  }
  m_run.frameCounters[6] = 0;
  SetPhase(7);
}

// ---- Requests ----

void CEquipCardCompose::SendComposeRequest() {
  RequestPayload payload(kComposeOperation);
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr) return;
  payload.Put8(ComposeRequestAt::kOne, 1);
  payload.Put8(ComposeRequestAt::kMode, m_dialog.mode != 0 ? 2 : 0);
  // One reference per bag cell the cards come from, counting the cards taken from it.
  size_t n = 0;
  for (int c = 0; c < kCardCells; ++c) {
    IItemObject* card = grid->GetItem(c);
    if (card == nullptr) continue;
    IItem* view = card->GetView();
    if (view == nullptr) {
      // The card's place in the bag is not known: nothing goes out and the run waits.
      LogText(GetKernel(), kLogChannel, kNoCardView);
      return;
    }
    const ByteView refs = payload.View();
    size_t k = 0;
    while (k < n && (refs.S8(ComposeRequestAt::Ref(k) + ItemRef::kCodeAt) !=
                         static_cast<int8_t>(view->GetContainerCode()) ||
                     refs.S8(ComposeRequestAt::Ref(k) + ItemRef::kCellAt) !=
                         static_cast<int8_t>(view->GetCell())))
      ++k;
    if (k < n) {
      payload.Put8(ComposeRequestAt::Ref(k) + ItemRef::kCountAt,
                   static_cast<uint8_t>(refs.U8(ComposeRequestAt::Ref(k) + ItemRef::kCountAt) + 1));
    } else {
      payload.PutRef(ComposeRequestAt::Ref(n), ItemRef::InBag(view->GetCell(), 1));
      ++n;
    }
  }
  int container = 0, cell = -1;
  if (FindComposeCharm(&container, &cell))
    payload.PutRef(ComposeRequestAt::Ref(n++), ItemRef::InBag(cell, 1));
  payload.Put16(ComposeRequestAt::kCount, static_cast<uint16_t>(n));
  SendRequest(*this, kComposeService, payload);
}

void CEquipCardCompose::SendConfirmRequest() {
  RequestPayload payload(kConfirmOperation);
  payload.Put8(ConfirmRequestAt::kLevel, static_cast<uint8_t>(GetComposeCardLevel()));
  SendRequest(*this, kConfirmService, payload);
}

int CEquipCardCompose::PushComposeInfo(lua_State* L) {
  if (m_dialog.mode == 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 0);
  const auto set = [&](const char* key, int value) {
    if (g_shared.luaTable != nullptr) g_shared.luaTable->SetField(L, key, value, -1);
  };
  if (g_shared.counterB != nullptr)
    set(GL_STORED("composePoints"), g_shared.counterB->GetOwnPoints());
  CCounterHostA* counter = g_shared.counterA;
  const int value = counter != nullptr ? counter->GetValueOf(kInfoSkill) : 0;
  const int level = counter != nullptr ? counter->GetLevelOf(kInfoSkill) : 0;
  // The record of that level: skill id * 1000 + level, when that is an id at all.
  const int64_t recordId = int64_t{kInfoSkill} * 1000 + level;
  const SkillDataRecord record(g_shared.skillData != nullptr && recordId <= INT32_MAX
                                   ? g_shared.skillData->GetSkillRecord(static_cast<int>(recordId))
                                   : nullptr);
  if (record.Valid()) {
    const SkillDataRecord::ModifierSums sums = record.SumFor(kInfoDiscountId);
    set(GL_STORED("composeCost"), record.Cost());
    set(GL_STORED("composeFlat"), sums.flat);
    set(GL_STORED("composePerMille"), sums.perMille);
  }
  set(GL_STORED("composeValue"), value);
  set(GL_STORED("composeLevel"), level);
  return 1;
}

}  // namespace gearloom
