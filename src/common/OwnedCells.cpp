/*
 * Makes and reads the display copies a dialog shows in its cells, and runs the success effect and
 * the choice dialog. OwnedCell::Fill ties a copy's view to a bag cell; the helpers then go from
 * copy to view for the source item, reference, tooltip or drawing. Clear must come before a
 * refill, because Fill overwrites the pointer without releasing it. EffectPlayer keeps effect and
 * handle between calls, so MoveToCentre does nothing until Play has succeeded.
 */
#include "common/OwnedCells.h"

#include "common/HostCalls.h"
#include "common/ItemRecords.h"
#include "common/UIHooks.h"

namespace gearloom {
namespace owned {

void OwnedCell::Clear() {
  if (item != nullptr) item->Release();
  item = nullptr;
  sourceCell = -1;
}

bool OwnedCell::Fill(ITessen* tessen, IItemObject* bagItem, int bagCell) {
  item = tessen->CreateItem(kKindDisplayCopy, bagItem->GetTemplateId());
  if (item == nullptr) return false;
  // A copy without a view still counts as filled: the result is true and sourceCell keeps its old
  // value, -1 after Clear.
  if (IItem* v = item->GetView()) {
    sourceCell = bagCell;
    v->SetSource(kContainerBag, bagCell);
  }
  return true;
}

IEquipItem* AsEquipment(IItem* view) { return dynamic_cast<IEquipItem*>(view); }

IItem* SourceEquipView(IItemObject* copy) {
  IItem* source = SourceViewOf(copy);
  // The cast only tests the kind; the caller gets the plain view.
  return AsEquipment(source) != nullptr ? source : nullptr;
}

void PutCopyRef(RequestPayload& payload, size_t offset, IItemObject* copy) {
  IItem* v = ViewOf(copy);
  if (v == nullptr) {
    payload.Put32(offset, 0);
    return;
  }
  // ItemRef::Make narrows the count to one byte, so a stack of 300 goes out as 44.
  payload.PutRef(
      offset, ItemRef::Make(v->GetContainerCode(), v->GetCell(), copy->GetProp(kPropStackCount)));
}

void CopyTooltip(IItemObject* copy, const HookCellRecord& record) {
  IItem* v = ViewOf(copy);
  if (v != nullptr) AnswerTooltip(record.data(), v->GetTooltip(record.data(), 0, 0));
}

bool DrawCopy(IItemObject* copy, void* record) {
  IItem* v = ViewOf(copy);
  if (v == nullptr) return false;
  v->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  return true;
}

IItemObject* TakeableBagEquipment(ITessen* tessen, IOblen* oblen, int bagCell, bool* refused) {
  *refused = false;
  IItemObject* item = ItemAt(tessen, kContainerBag, bagCell);
  if (item == nullptr) return nullptr;
  int message = 0;
  // Kind is tested before busy, so a busy item of another kind reports kMsgNotEquipment.
  if (item->GetKind() != kKindEquipment)
    message = kMsgNotEquipment;
  else if (tessen->IsBusy(item))
    message = kMsgBusy;
  if (message == 0) return item;
  ShowMessage(oblen, message);
  *refused = true;
  return nullptr;
}

bool EffectPlayer::Play(ILumeth* lumeth) {
  if (m_effect != nullptr) m_effect->Release();
  m_effect = lumeth->CreateEffect(kSuccessEffectFile, 0, -1, 0.0, 0, 80);
  // Casting a null effect gives null, so a failed creation ends like an unplayable one, with
  // handle -1.
  IEffectFunc* playable = dynamic_cast<IEffectFunc*>(m_effect);
  if (playable != nullptr) playable->Prepare();
  // The playing handle belongs to the effect just released: it stops either way.
  if (m_handle != -1) lumeth->StopEffect(m_handle);
  m_handle = playable != nullptr ? lumeth->PlayEffect(m_effect, 0, 0, 0) : -1;
  return playable != nullptr;
}

void EffectPlayer::MoveToCentre(ILumeth* lumeth, const HookDrawRecord& cell) const {
  if (lumeth == nullptr || m_handle == -1) return;
  // A cell at x 100 with width 40 puts the effect at 120.
  lumeth->MoveEffect(m_handle, cell.x() + cell.width() / 2, cell.y() + cell.height() / 2);
}

void EffectPlayer::Stop(ILumeth* lumeth) {
  lumeth->StopEffect(m_handle);
  m_handle = -1;
}

bool ShowChoice(IParvet* parvet, const ChoiceTexts& texts, int dialogId) {
  if (parvet == nullptr) return false;
  parvet->ShowChoiceDialog(texts.question, texts.first, texts.second, dialogId);
  return true;
}

void AcceptChoice(IModule& module, bool accepted) {
  module.PostEventEx(ChoiceAccepted.event, ChoiceAccepted.sub, accepted ? 1 : 0, 0, 0, 0, 0);
}

}  // namespace owned
}  // namespace gearloom
