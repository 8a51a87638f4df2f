#include "common/OwnedCells.h"
#include "common/HostCalls.h"

#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/UIHooks.h"

namespace gearloom {
namespace owned {

void StartDialog(IModule& module, IKernel* kernel, DialogHosts* h, const DialogStartup& d) {
  const HostLookup hosts[] = {
      HostLookup::Plain(hostname::kQuorel, &h->quorel),
      HostLookup::Plain(hostname::kBrevanSoltra, &h->actors),
      HostLookup::Plain(hostname::kTessen, &h->tessen),
      HostLookup::Plain(hostname::kVarrow, &h->varrow),
      HostLookup::Plain(hostname::kOblen, &h->oblen),
      HostLookup::Plain(hostname::kCadrix, &h->cadrix),
      HostLookup::Plain(hostname::kLumeth, &h->lumeth),
      HostLookup::Plain(hostname::kParvet, &h->parvet),
  };
  const HookRegistration hooks[] = {
      {kHookCellTooltip, d.tooltip, d.grid},       {kHookCellDraw, d.draw, d.grid},
      {kHookCellStateQuery, d.stateQuery, d.grid}, {kHookCellUse, d.use, d.grid},
      {kHookCellUse, d.use, kContainerBag},
  };
  const ScriptFunction functions[] = {d.open, d.close};
  StartModule(module, kernel,
              ModuleStartup(d.sourcePath, HostCheck::kNone)
                  .Hosts(hosts)
                  .Quorel(&h->quorel)
                  .Hooks(hooks)
                  .Functions(functions));
}

void StopDialog(IModule& module, const DialogHosts& hosts, EffectPlayer* effect) {
  StopModule(module, ModuleStartup("", HostCheck::kNone).Quorel(&hosts.quorel));
  if (hosts.lumeth != nullptr) effect->Stop(hosts.lumeth);
}

void OwnedCell::Clear() {
  if (item != nullptr) item->Release();
  item = nullptr;
  sourceCell = -1;
}

bool OwnedCell::Fill(ITessen* tessen, IItemObject* bagItem, int bagCell) {
  item = tessen->CreateItem(kKindDisplayCopy, bagItem->GetTemplateId());
  if (item == nullptr) return false;
  if (IItem* v = item->GetView()) {
    sourceCell = bagCell;
    v->SetSource(kContainerBag, bagCell);
  }
  return true;
}

IEquipItem* AsEquipment(IItem* view) { return dynamic_cast<IEquipItem*>(view); }

IItem* SourceEquipView(IItemObject* copy) {
  IItem* v = copy != nullptr ? copy->GetView() : nullptr;
  IItem* source = v != nullptr ? v->GetSourceItem() : nullptr;
  return AsEquipment(source) != nullptr ? source : nullptr;
}

void PutCopyRef(RequestPayload& payload, size_t offset, IItemObject* copy) {
  IItem* v = copy != nullptr ? copy->GetView() : nullptr;
  if (v == nullptr) {
    payload.Put32(offset, 0);
    return;
  }
  payload.PutRef(
      offset, ItemRef::Make(v->GetContainerCode(), v->GetCell(), copy->GetProp(kPropStackCount)));
}

void CopyTooltip(IItemObject* copy, const HookCellRecord& record) {
  IItem* v = copy != nullptr ? copy->GetView() : nullptr;
  if (v != nullptr) AnswerTooltip(record.data(), v->GetTooltip(record.data(), 0, 0));
}

bool DrawCopy(IItemObject* copy, void* record) {
  IItem* v = copy != nullptr ? copy->GetView() : nullptr;
  if (v == nullptr) return false;
  v->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  return true;
}

IItemObject* TakeableBagEquipment(const DialogHosts& h, int bagCell, bool* refused) {
  *refused = false;
  IItemObject* item = h.tessen != nullptr ? h.tessen->GetItemAt(kContainerBag, bagCell) : nullptr;
  if (item == nullptr) return nullptr;
  int message = 0;
  if (item->GetKind() != kKindEquipment)
    message = kMsgNotEquipment;
  else if (h.tessen->IsBusy(item))
    message = kMsgBusy;
  if (message == 0) return item;
  ShowMessage(h.oblen, message);
  *refused = true;
  return nullptr;
}

bool EffectPlayer::Play(ILumeth* lumeth) {
  if (m_pEffect != nullptr) m_pEffect->Release();
  m_pEffect = lumeth->CreateEffect(kSuccessEffectFile, 0, -1, 0.0, 0, 80);
  IEffectFunc* playable = dynamic_cast<IEffectFunc*>(m_pEffect);
  if (playable != nullptr) playable->Prepare();
  // The playing handle belongs to the effect just released: it stops either way.
  if (m_nHandle != -1) lumeth->StopEffect(m_nHandle);
  m_nHandle = playable != nullptr ? lumeth->PlayEffect(m_pEffect, 0, 0, 0) : -1;
  return playable != nullptr;
}

void EffectPlayer::MoveToCentre(ILumeth* lumeth, const HookDrawRecord& cell) const {
  if (lumeth == nullptr || m_nHandle == -1) return;
  lumeth->MoveEffect(m_nHandle, cell.x() + cell.width() / 2, cell.y() + cell.height() / 2);
}

void EffectPlayer::Stop(ILumeth* lumeth) {
  lumeth->StopEffect(m_nHandle);
  m_nHandle = -1;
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
