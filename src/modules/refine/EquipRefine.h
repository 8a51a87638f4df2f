// The refine dialog: equipment cell, materials, costs, the animated run and the automatic
// cycle. The dialog, its hooks and materials are in EquipRefine.cpp; the costs in
// EquipRefineCost.cpp; the run and the cycle in EquipRefineRun.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "gearloom/modules/IEquipRefine.h"

#include "common/ByteRecord.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

struct FamilyDiscountInfo;
struct MaterialGroup;
struct WidgetRect;
class IItem;

namespace refine {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipRefine.cpp";

inline constexpr int kWorkGrid = kContainerWorkGrid;
inline constexpr int kBag = kContainerBag;
inline constexpr int kWornEquipment = kContainerWorn;
inline constexpr int kBagCells = ::gearloom::kBagCells;
inline constexpr int kImageCount = 11;
inline constexpr int kMaxRefineLevel = 16;
inline constexpr int kRefiningState = 3;  // the player's activity state while refining
inline constexpr int kConfirmBox = 23;    // message box: the equipment cannot be repaired
inline constexpr int kBoundChoiceDialog = 9;
inline constexpr int kRefineTableId = 22;

// The refine material: the unbound template and the bound one.
inline constexpr int32_t kUnboundMaterial = 20346030;
inline constexpr int32_t kBoundMaterial = 20346031;

// Check lines of the soft start-up report and of the item checks.
inline constexpr int kLineHosts = 585;
inline constexpr int kLineSkillData = 588;
inline constexpr int kLineSkill = 591;
inline constexpr int kLineLuaTable = 594;
inline constexpr int kLineCounterA = 597;
inline constexpr int kLineCounterB = 600;
inline constexpr int kLineWardel = 603;
inline constexpr int kLineImage = 648;
inline constexpr int kLineEquipRecords = 340;

// Messages of "Oblen".
inline constexpr int kMsgNotEquipment = 20014;
inline constexpr int kMsgNotEquipmentCellFull = 20142;
inline constexpr int kMsgNotRefinable = 20143;
inline constexpr int kMsgPlayerLevel = 20161;
inline constexpr int kMsgTopLevel = 20019;
inline constexpr int kMsgBusy = 20158;
inline constexpr int kMsgFromWorn = 20149;
inline constexpr int kMsgExpired = 53000;

// UI events.
inline constexpr int kEventOpenDialog = 62;      // "OnOpenEquipRefineDlg"
inline constexpr int kEventUpdateDialog = 63;    // "OnUpdateEquipRefine"
inline constexpr int kEventStoneNumber = 213;    // "OnSetRefineStoneNumber"
inline constexpr int kEventAutoStartNext = 273;  // "OnAutoRefineStartNext"
inline constexpr int kEventAutoStop = 274;       // "OnAutoRefineStop"
inline constexpr int kEventAutoUpdateUI = 275;   // "OnAutoRefineUpdateUI"

// A bag cell marked because its item is shown among the materials; {-1, -1} is free.
struct MaterialMark {
  int32_t container = -1;
  int32_t cell = -1;
};

// The cell placed when box 23 closes; {-1, -1}: none. Taken once, whatever the answer.
struct BoxPending {
  int32_t container = -1;
  int32_t cell = -1;
};

// One material unit: the bag cell it is taken from (a cell occurs once per unit).
using MaterialList = std::vector<MaterialMark>;

// RefineRow, a row of table 22 keyed by the target refine level:
//   0 s32 refine level | 6 s16 handed to the scripts | 8 s16 material units needed |
//   10 s32 handed to the scripts | 27 s16 money percent
class RefineRowView {
 public:
  static constexpr size_t kBytes = 29;
  explicit RefineRowView(const uint8_t* row) : m_view(row, kBytes) {}
  bool Present() const { return m_view.Present(); }
  int32_t Level() const { return m_view.S32(0); }
  int16_t ScriptValue6() const { return m_view.S16(6); }
  int16_t UnitsNeeded() const { return m_view.S16(8); }
  int32_t ScriptValue10() const { return m_view.S32(10); }
  int16_t MoneyPercent() const { return m_view.S16(27); }

 private:
  ByteView m_view;
};

// What the next refine level needs; all 0 when nothing can be refined.
struct ResolvedMaterials {
  int32_t need = 0;
  int32_t boundId = 0;
  int32_t unboundId = 0;
};

// The automatic cycle: its switch, its parameters from the scripts and what it has used.
struct AutoCycle {
  uint8_t on = 0;
  uint8_t stopPending = 0;  // the cycle goes off once the run under way completes
  int32_t targetLevel = 0;
  int32_t budgets[3] = {};  // materials, money, third resource; -1 = unlimited third resource
  uint8_t autoBuy = 0;
  // What the run under way started with: the used totals grow by these when it succeeds.
  int32_t needAtStart = 0;
  int32_t cost2AtStart = 0;
  int32_t cost3AtStart = 0;
  int32_t usedTotals[3] = {};
};

// One refine dialog's values; a module starts with Dialog{}. The material marks are not
// among them: they stand for marks on the host's bag cells and are released, not reset.
struct Dialog {
  uint8_t boundAllowed = 0;
  int32_t boundCount = 0;
  int32_t unboundCount = 0;
  BoxPending boxPending;
  uint8_t familyRefine = 0;
  int32_t frameCounters[kImageCount] = {};
  int32_t RefineAnimState = 0;
  uint8_t lastSuccess = 0;
  uint8_t stoneFlag = 0;
  int32_t boundChoice = -1;
  int32_t milestoneIndex = 0;
  uint8_t milestonePending = 0;
  int32_t milestoneState = 0;
  int32_t need1 = 0;  // material units the placed equipment needs
  int32_t cost2 = 0;  // money cost after the discount
  int32_t cost3 = 0;  // third-resource cost
};

// The dialog's values the hooks share, kept beside the singleton.
struct SharedDialog {
  uint8_t refineDialogOpen = 0;
  int32_t hoverCell = -1;  // 0 while the mouse is over an equipment item anywhere
  int32_t drawTick = 0;    // shared by the animation counters
};

// Values kept beside the singleton, shared by the callbacks.
struct Shared {
  // Hosts found at ModuleStart, never cleared.
  IQuorel* quorel = nullptr;
  ITessen* tessen = nullptr;
  CRequestBufferHost* requestBuffer = nullptr;
  CRenderHost* render = nullptr;
  CClockHost* clock = nullptr;
  CTipHost* firstTip = nullptr;  // the first look-up; kept, not used after start-up
  CTipHost* tip = nullptr;       // the second look-up, used by every later call
  CActorHost* actors = nullptr;
  IOblen* oblen = nullptr;
  ICadrix* cadrix = nullptr;
  CSkillDataHost* skillData = nullptr;
  CSkillHost* skills = nullptr;
  CLuaTableHost* luaTable = nullptr;
  CCounterHostA* counterA = nullptr;
  CCounterHostB* counterB = nullptr;
  IWardel* wardel = nullptr;

  SharedDialog dialog;
  IImage* hoverImage = nullptr;
  IImage* refineImages[kImageCount] = {};
};
extern Shared g_shared;

// The rows of the run's and the costs' hooks and script functions, defined in their files
// (EquipRefineRun.cpp, EquipRefineCost.cpp); EquipRefine.cpp puts them in registration order.
struct RunRows {
  HookRegistration frameDraw57;
  HookRegistration frameDraw58;
  ScriptFunction start;
  ScriptFunction resetAnim;
  ScriptFunction setParam;
  ScriptFunction clearParam;
  ScriptFunction setSwitch;
  ScriptFunction openOneCycle;
  ScriptFunction canDo;
};
extern const RunRows kRunRows;
struct CostRows {
  ScriptFunction moneyCost;
  ScriptFunction discountInfo;
};
extern const CostRows kCostRows;

// Reads and sets the module's state for the tests and benchmarks where no host call reaches
// it (tests/refine, bench); the library itself does not use it.
struct StateProbe;

}  // namespace refine

class CEquipRefine final : public TModule<CEquipRefine, IEquipRefine> {
 public:
  static const EventMapEntry<CEquipRefine> kEventMap[];

  CEquipRefine();
  ~CEquipRefine() override;

  // IEquipRefine
  void OpenPanel(uint8_t familyFlag) override;
  uint8_t IsOpen() override;

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();                        // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);  // EquipRefineRun.cpp
  int OnItemMessage(const ModuleEvent& e);
  int OnIgnoredEvent(const ModuleEvent& e);
  int OnChoiceSelected(const ModuleEvent& e);
  int OnChoiceConfirmed(const ModuleEvent& e);
  int OnChoiceCancelled(const ModuleEvent& e);
  int OnLockOperationNotice(const ModuleEvent& e);   // EquipRefineRun.cpp
  int OnLockOperationGranted(const ModuleEvent& e);  // EquipRefineRun.cpp

  // What the hooks and script functions do (the dialog's in EquipRefine.cpp).
  bool IsIdle() const { return m_dialog.RefineAnimState == 0; }
  uint8_t IsFamilyRefine() const { return m_dialog.familyRefine; }
  // The units a material cell shows: the unbound ones, and the bound ones when allowed.
  int32_t ShownUnitCount() const;
  // The cell waiting for box 23, taken once: {-1, -1} afterwards.
  refine::BoxPending TakeBoxPending();
  // An item dropped or used on the equipment cell from (container, cell): the checks, then
  // the placing. `confirmed`: box 23 has been answered, so the repairability is not asked.
  void TakeEquipment(IItemObject* item, int container, int cell, bool confirmed);
  void SetDialogOpen(bool open);
  void ClearEquipment();
  void ReleaseMaterialMarks();
  void RefreshDialog(uint8_t boundFlag);
  int CurrentRefineLevel();
  // The row of table 22 for a target level, or null without table or row.
  const uint8_t* LookupRefineRow(int32_t level) const;
  // "Varrow" of "Tessen", or null without "Tessen".
  static IVarrow* Varrow();
  // The dialog's work grid through "Varrow", or null.
  static IItemContainer* DialogGrid();
  // The bag item behind the equipment cell's display copy (through "Varrow"), or null.
  static IItemObject* PlacedSourceObject();

  // The run's and the cycle's (EquipRefineRun.cpp).
  void DrawRun(int widgetNumber, IWidget* widget);
  void AskRefinePermission();
  void ResetAnim() { m_dialog.RefineAnimState = 0; }
  bool AutoRefineCanDo();
  void SetAutoParam(int type, int value);
  void ClearAutoParams();
  void SetAutoSwitch(bool on);

  // The costs' (EquipRefineCost.cpp).
  int32_t ComputeMoneyCost();
  int PushDiscountInfoTable(lua_State* L);

 private:
  friend struct refine::StateProbe;

  // The dialog (EquipRefine.cpp).
  bool CanRefineEquip(IItemObject* item);
  void PlaceEquipment(int container, int cell);
  void CheckBoundMaterialUse(IItemObject* copy);

  // Materials (EquipRefine.cpp).
  void RefillMaterials(uint8_t boundFlag);
  refine::ResolvedMaterials ResolveMaterials(IItemObject* item, uint8_t boundFlag);
  bool CollectMaterials(IItemObject* item, uint8_t boundFlag, refine::MaterialList& list);
  void FillMaterials(uint8_t boundFlag);
  void MarkMaterials(const refine::MaterialList& list);
  int GetPlacedEquipLevel();

  // Costs (EquipRefineCost.cpp).
  FamilyDiscountInfo GetFamilyDiscountInfo();
  struct DiscountReading;
  DiscountReading ReadFamilyDiscount();

  // The run and the automatic cycle (EquipRefineRun.cpp).
  int GetFrame(int index) const;
  void PutBackEquipment(IItemObject* bagItem, int cell);
  // Closing the dialog: the cycle goes off at once, with "OnAutoRefineStop" when it was on.
  void SwitchAutoOff();
  void ReportAutoStop();
  void SetConfirmProperty(int value);
  void SetAnimState(int state);
  void EndAnimState(int counter, int next);
  void StepCounters(unsigned advancing);
  void FireStartNext();
  void DrawSecondLayer(IWidget* widget, const WidgetRect& r);
  // The draws of states 5 to 7 and of the start and working loops return the counters they
  // advance (bit i: counter i).
  unsigned DrawLoop(IWidget* widget, const WidgetRect& r, int image, int counter, int dx, int next);
  void HoldWorkFrame(IWidget* widget, const WidgetRect& r, int dx);
  void DrawRequestState(IWidget* widget, const WidgetRect& r);
  unsigned DrawResultState(IWidget* widget, const WidgetRect& r);
  unsigned DrawFinishState(IWidget* widget, const WidgetRect& r);
  unsigned DrawMilestoneState(IWidget* widget, const WidgetRect& r);
  // A run that sent nothing; the cycle's check may already have reported its stop.
  void EndEmptyRun(bool stopReported);
  void ClearMaterialCells();
  bool SendRefineRequest(uint8_t withStone, bool* stopReported);
  int AddRefineStone(MaterialGroup* groups, int count);
  void ReportRefinedEquipment();
  // Fires "OnUpdateEquipRefine" with the attribute texts and the level read from an item
  // state (the refresh of the dialog has the same texts).
  void FireDialogUpdate(int ready, const uint8_t* state);
  void FireRemainingBudgets();

  refine::Dialog m_dialog;
  refine::AutoCycle m_cycle;
  IConfigTable* m_refineTable = nullptr;
  refine::MaterialMark m_materialMarks[kBagCells];

  // Scratch lists of the request's material units, of the bag search and of the materials the
  // grid shows. They keep their storage: each grows when the grid is filled for an equipment
  // that needs more units than any before, so that no run allocates.
  refine::MaterialList m_requestMaterials;
  std::vector<int32_t> m_materialCells;
  refine::MaterialList m_shownMaterials;
};

}  // namespace gearloom
