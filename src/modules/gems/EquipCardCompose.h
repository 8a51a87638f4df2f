// Card composing: four cards of one level in work-grid cells 0 to 3, the compose charm in cell
// 5 and the preview of the result in cell 4; the run with its animation, request and replies.
// The panel, the card checks and the preview are in EquipCardCompose.cpp; the run in
// EquipCardComposeRun.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gearloom/modules/IEquipCardCompose.h"

#include "common/ModuleStartup.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"
#include "modules/gems/CardPanelHosts.h"

namespace gearloom {

struct WidgetRect;

namespace compose {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipCardCompose.cpp";

// Check lines of the soft start-up report.
inline constexpr int kLineHosts = 427;
inline constexpr int kLineSkillData = 430;
inline constexpr int kLineLuaTable = 433;
inline constexpr int kLineCounterA = 436;
inline constexpr int kLineCounterB = 439;
inline constexpr int kLineImage = 467;

inline constexpr int kComposingState = 5;  // the player's activity state while the panel is open
inline constexpr int kCardCells = 4;       // cells 0 to 3 hold the cards
inline constexpr int kResultCell = 4;
inline constexpr int kCharmCell = 5;
inline constexpr int kMaxCardLevel = 9;  // cards of this level and above are not composed
inline constexpr int kRefusedCardKind = 51;
inline constexpr int kPreviewTable = 10;
inline constexpr int kAnimWidget = 57;
inline constexpr int kSecondWidget = 58;
inline constexpr int kImageCount = 8;
inline constexpr int kPhaseCount = 7;

// The compose request, a RequestPayload: 0 u8 operation | 1 u8 1 | 2 u16 reference count |
//   4 + 4k ItemRef k (room for six) | 28 u8 2 in a non-zero mode, else 0
struct ComposeRequestAt {
  static constexpr size_t kOne = 1;
  static constexpr size_t kCount = 2;
  static constexpr size_t kRefs = 4;
  static constexpr size_t kMode = 28;
  static constexpr size_t Ref(size_t k) { return kRefs + 4 * k; }
};
// The confirmation request, a RequestPayload: 0 u8 operation | 1 u8 low byte of the card level
struct ConfirmRequestAt {
  static constexpr size_t kLevel = 1;
};

// The charm display item of card level L: L * 10 + 21331000.
inline constexpr int32_t kCharmDisplayBase = 21331000;

// Messages of "Oblen".
inline constexpr int kMsgNotCard = 20116;
inline constexpr int kMsgCardKind = 20036;
inline constexpr int kMsgCardLevel = 20157;
inline constexpr int kMsgCardClass = 20118;
inline constexpr int kMsgComposed = 20109;

// UI events.
inline constexpr int kEventOpenDialog = 68;    // "OnOpenEquipComposeDlg"
inline constexpr int kEventUpdateDialog = 69;  // "OnUpdateEquipCompose"
inline constexpr int kEventComposed = 246;     // "OnDoCardCompose"

// What the result cell shows.
enum PreviewType : int {
  kPreviewNone = 0,       // no work grid; also after opening and after a compose reply
  kPreviewIdentical = 1,  // four identical cards: the resulting card itself
  kPreviewMixed = 2,      // four cards of one level with different attributes
  kPreviewInvalid = 3,    // fewer than four cards, or cards of different levels
};

// Kept beside the singleton: the hosts (CardPanelHosts), never cleared, and what follows.
struct Shared : CardPanelHosts {
  // Loaded with the hosts; each module made starts with none.
  IImage* imageMixed = nullptr;
  IImage* imageInvalid = nullptr;
  IImage* animationImages[kImageCount] = {};

  // Outlives the module object: the draw tick all phases of the animation share.
  int32_t drawTick = 0;
};
extern Shared g_shared;

// The panel: open, its mode and what the result cell shows.
struct Dialog {
  bool open = false;
  uint8_t mode = 0;
  int32_t previewType = kPreviewNone;
};

// The run: its phase (0 idle, 1 and 2 the intro, 3 and 4 the request and the wait, 5 the
// result, 6 the outro), the reply's outcome and each phase's frame counter.
struct Run {
  int32_t phase = 0;
  bool success = false;
  int32_t frameCounters[kPhaseCount] = {};
};

// The result of comparing the attributes of the four cards (no host involved).
// states: the four 257-byte ItemStates; a card's attribute count is cut to what its state holds.
bool CardsIdentical(const uint8_t* const states[kCardCells]);

struct StateProbe;

}  // namespace compose

class CEquipCardCompose final : public TModule<CEquipCardCompose, IEquipCardCompose> {
 public:
  static const EventMapEntry<CEquipCardCompose> kEventMap[];

  CEquipCardCompose();
  ~CEquipCardCompose() override;

  // IEquipCardCompose
  void OpenPanel(uint8_t mode) override;
  bool IsOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();                        // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);  // EquipCardComposeRun.cpp
  int OnInventoryChanged(const ModuleEvent& e);
  int OnLockOperationNotice(const ModuleEvent& e);  // EquipCardComposeRun.cpp

  // What the hooks and script functions do: the panel (EquipCardCompose.cpp).
  const compose::Run& GetRun() const { return m_run; }
  // The card the result cell previews, owned by the module; null when none.
  void SetOpen(bool open);
  // Container 7 through "Varrow", or null (logged when "Tessen" or "Varrow" is missing).
  IItemContainer* GetWorkGrid();
  // Puts a display copy of the bag card into a grid cell, then refreshes.
  void PlaceCard(IItemContainer* grid, int cell, int bagCell);
  void RemoveCard(int cell);
  int GetCost();
  // True when it drew the empty result cell; a card cell is drawn and passed on.
  bool DrawCell(void* record, int cell);
  void WriteTooltip(void* record, int cell);

  // The run (EquipCardComposeRun.cpp).
  void StartCompose();
  void DrawRun(int widgetNumber, IWidget* widget);
  void SendConfirmRequest();
  void ResetPhase() { m_run.phase = 0; }
  int PushComposeInfo(lua_State* L);

 private:
  bool AllCardsSameLevel();
  int GetComposeCardLevel();
  int CountBoundCards();
  bool FindComposeCharm(int* container, int* cell);
  int CountComposeCharms();
  int UpdatePreviewType();
  void Refresh(bool zeroBound);
  void DrawResultCell(void* record);
  void WriteResultTooltip(void* record);
  void ReleasePreview();

  void AdvanceFrame(int p);
  int GetFrame(int p) const;
  void SetPhase(int p);
  int PhaseImage(int p) const;
  // Phases 1 and 2: one image frame by frame, then the next phase.
  void DrawIntro(IWidget* widget, const WidgetRect& r, int image, int dx, int next);
  void DrawResult(IWidget* widget, const WidgetRect& r);
  void DrawOutro(IWidget* widget, const WidgetRect& r);
  void HoldWorkFrame(IWidget* widget, const WidgetRect& r, int dx);
  void SendComposeRequest();

  friend struct compose::StateProbe;

  compose::Dialog m_dialog;
  compose::Run m_run;
  IItemObject* m_previewItem = nullptr;
};

}  // namespace gearloom
