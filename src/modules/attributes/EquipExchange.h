// Equipment upgrade exchange: the target list (container 19), the dialog's cells (container
// 95), the preview and exchange requests and the preview reply's materials and quality cost.
#pragma once

#include <cstdint>

#include "common/ModuleStartup.h"
#include "gearloom/modules/IEquipExchange.h"
#include "modules/attributes/ExchangeRows.h"

namespace gearloom {

class IQuorel;
class ICadrix;
class IConfigTable;
class IOblen;
class ITessen;
class IItemContainer;
class IItemObject;
class IVarrow;
class CExchangeGateHost;

namespace exchange {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipExchange.cpp";

// Assertion lines.
inline constexpr int kLineQuorel = 79;
inline constexpr int kLineCadrix = 81;
inline constexpr int kLineOblen = 83;
inline constexpr int kLineTessen = 85;
inline constexpr int kLineGate = 87;
inline constexpr int kLinePreviewCells = 189;
inline constexpr int kLineUseRecord = 309;
inline constexpr int kLineCopy = 434;
inline constexpr int kLinePreviewTessen = 469;
inline constexpr int kLinePreviewCadrix = 470;
inline constexpr int kLineMarkArgs = 525;

inline constexpr int kServiceCode = 5;
inline constexpr int kOpExchange = 11;
inline constexpr int kOpPreview = 12;
inline constexpr int kGateCheck = 4;

inline constexpr int kBag = 1;
inline constexpr int kTargetList = 19;  // the targets the player picks from
inline constexpr int kDrawnGrid = 94;   // drawn by the host itself
inline constexpr int kExchangeGrid = 95;
inline constexpr int kTargetCell = 1;
inline constexpr int kSourceCell = 2;
inline constexpr int kResultCell = 3;
inline constexpr int kFirstMaterialCell = 8;
// Four materials in 8..11 and the quality cost after the last of them.
inline constexpr int kLastPreviewCell = 12;

inline constexpr int kExchangeTable = 37;
inline constexpr int kMaterialTable = 25;
inline constexpr int kTargetTable = 9;

inline constexpr int kEventCutOff = 111;  // "tradeNPC_EquipExchangeCutOff"
inline constexpr int kLineBytes = 260;

// Messages of "Oblen".
inline constexpr int kMsgWrongItem = 54136;
inline constexpr int kMsgNotASource = 54137;

// The hosts found at start-up and the table fetched with them. Each module made starts with
// none: a start the hard check stopped must not use a former module's hosts.
struct Shared {
  IQuorel* quorel = nullptr;
  ICadrix* cadrix = nullptr;
  IOblen* oblen = nullptr;
  ITessen* tessen = nullptr;
  CExchangeGateHost* gate = nullptr;
  IConfigTable* exchangeTable = nullptr;
};

// The dialog's target and source; a source container of -1 once the source is cleared.
struct Dialog {
  int chosen = 0;  // target template id; 0 = none
  int sourceContainer = 0;
  int sourceCell = 0;
};

}  // namespace exchange

class CEquipExchange final : public TModule<CEquipExchange, IEquipExchange> {
 public:
  static const EventMapEntry<CEquipExchange> kEventMap[];

  CEquipExchange();

  const uint8_t* FindBySource(int sourceTemplateId) override;
  const uint8_t* FindByTarget(int targetTemplateId) override;
  int GetChosen() override { return m_dialog.chosen; }

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);

  // What the hooks and script functions do.
  void MarkChosen(int cell);
  void SendExchange();
  void PutSource(int container, int cell);
  void ClearSource();
  void ClearDialog();
  bool GateOpen();

 private:
  void Preview();
  void SendOperation(int operation);
  void ShowPreviewReply(const uint8_t* state);
  // The material and count the source's quality costs; false when it costs none.
  bool QualityCostOf(IItemObject* source, int32_t* item, int16_t* count);
  void PutMaterial(IItemContainer* grid, int cell, int32_t item, int count);
  const uint8_t* MaterialsOf(int32_t templateId);
  IItemContainer* Grid();  // container 95 from the item system, or null

  exchange::Dialog m_dialog;
};

}  // namespace gearloom
