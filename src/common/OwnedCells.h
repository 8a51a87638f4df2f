// What the dialogs that own their cells' items do alike: the display copies they own and
// draw themselves, the bag-item checks, the success effect and the round trip of a
// two-option choice dialog.
#pragma once

#include <cstdint>

#include "common/HostCalls.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {
namespace owned {

// Messages of "Oblen" for a bag item the dialogs refuse.
inline constexpr int kMsgNotEquipment = 54136;
inline constexpr int kMsgBusy = 20158;

// A display copy the dialog owns, with the bag cell it was made from (-1: none).
struct OwnedCell {
  IItemObject* item = nullptr;
  int32_t sourceCell = -1;

  bool filled() const { return item != nullptr; }
  IItem* view() const { return ViewOf(item); }
  // Releases the copy; the cell and its source are empty afterwards.
  void Clear();
  // Makes a display copy of the bag item in bagCell (CreateItem (0, its template id)) and
  // links it to that cell; false when nothing was made. The previous copy must be cleared.
  bool Fill(ITessen* tessen, IItemObject* bagItem, int bagCell);
};

// The equipment view behind a display copy (its view's source item, when that is equipment).
IItem* SourceEquipView(IItemObject* copy);
IEquipItem* AsEquipment(IItem* view);

// The item reference of a display copy at offset: {its view's container code, 0xFF, its
// view's cell, the low byte of its property 2}; four zero bytes without a view.
void PutCopyRef(RequestPayload& payload, size_t offset, IItemObject* copy);

// Copies the copy's tooltip into a tooltip record; nothing without a view or a text.
void CopyTooltip(IItemObject* copy, const HookCellRecord& record);
// Draws the copy into a draw record; false without a copy or view.
bool DrawCopy(IItemObject* copy, void* record);

// The bag item in bagCell when it is equipment that is not busy. A refused item shows its
// message and sets *refused; an empty cell (or no "Tessen") gives null without a message.
IItemObject* TakeableBagEquipment(ITessen* tessen, IOblen* oblen, int bagCell, bool* refused);

// The effect file both dialogs play, a plain text.
inline constexpr char kSuccessEffectFile[] = "KV60_31103.eff";

// The success effect: created afresh from its file for each success, played once prepared,
// moved to the centre of each cell drawn, stopped at ModuleStop.
class EffectPlayer {
 public:
  // Releases the previous effect, stops its handle and creates a new one; false when the new
  // one cannot be played (it is kept, and nothing plays).
  bool Play(ILumeth* lumeth);
  void MoveToCentre(ILumeth* lumeth, const HookDrawRecord& cell) const;
  // StopEffect (handle), also for -1, and the handle becomes -1; the effect is kept.
  void Stop(ILumeth* lumeth);
  int32_t handle() const { return m_handle; }

 private:
  IEffect* m_effect = nullptr;
  int32_t m_handle = -1;
};

// The three texts of a two-option choice dialog.
struct ChoiceTexts {
  const char* question;
  const char* first;
  const char* second;
};
// ShowChoiceDialog (question, first, second, dialogId) when "Parvet" is known; false otherwise.
bool ShowChoice(IParvet* parvet, const ChoiceTexts& texts, int dialogId);
// Answers ChoiceSelected: PostEventEx ChoiceAccepted (accepted, 0, 0, 0, 0).
void AcceptChoice(IModule& module, bool accepted);

}  // namespace owned
}  // namespace gearloom
