/*
 * Carries the scissors and rubbing tools from being picked up to the request that uses them on an
 * item. OnToolPicked arms m_tool, OnToolUsed checks the target and shows a confirmation, and
 * OnToolAnswer sends the request once that confirmation is accepted. The use awaiting an answer is
 * copied into g_pending, outside the object, so disarming the tool does not lose it. Hosts come
 * from the g_shared of EquipOther.cpp and must have been looked up before.
 */
#include "modules/itemtools/EquipSkill.h"

#include "common/ByteRecord.h"
#include "common/HostCalls.h"
#include "common/ItemRecords.h"
#include "common/Requests.h"
#include "common/ToolCursor.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/ui.h"
#include "modules/itemtools/EquipOther.h"

namespace gearloom {

namespace skill {
// Holds one waiting use per tool, each with the message id it waits for; an id of 0 means no wait.
// A new choice with the same tool replaces the earlier one.
Pending g_pending;
}  // namespace skill

using namespace skill;
using other::g_shared;

namespace {

// CursorNames: none, scissors, rubbing tool.
const char* const kCursorNames[] = {"Normal", "ArmSkillScissors", "ArmSkillRubbings"};

// Needs a non-null record of at least EquipRecordAt::kBytes. The callers treat a word of 0 as an
// equipment without a skill.
int32_t SkillWord(const uint8_t* record) {
  return ByteView(record, EquipRecordAt::kBytes).S32(EquipRecordAt::kSkillWord);
}

// The view of a target either tool acts on: an equipment outside the worn equipment. For any
// other target the refusal is shown (notEquipment for an item that is not equipment).
IItem* EquipmentTarget(int container, int cell, int notEquipment) {
  IItemObject* target = ItemAt(g_shared.items, container, cell);
  IItem* view = ViewOf(target);
  const bool equipment = view != nullptr && target->GetKind() == kKindEquipment;
  if (equipment && container != kContainerWorn) return view;
  // The order decides the message: a non-equipment item gets notEquipment even in the worn
  // container, equipment there gets kMsgWorn, and an empty cell elsewhere gets no message at all.
  if (view != nullptr && !equipment)
    ShowMessage(g_shared.messages, notEquipment);
  else if (container == kContainerWorn)
    ShowMessage(g_shared.messages, kMsgWorn);
  return nullptr;
}

}  // namespace

// p1 the item, p2 where it lay.
int CEquipSkill::OnToolPicked(const ModuleEvent& e) {
  ItemLocation at;
  // Both the item and a readable location are required, because the location is later sent as the
  // tool's place.
  if (e.p1 == 0 || !ItemLocation::Read(e.p2, &at)) return 0;
  auto* item = reinterpret_cast<IItemObject*>(e.p1);
  const uint8_t* tpl = item->GetTemplate();
  if (tpl == nullptr || item->GetKind() != kKindConsumable) return 0;
  const int subtype = ItemTemplateView(tpl).Subtype();
  int mode = 0;
  if (subtype == kSubtypeScissors) {
    IItemContainer* bag = ContainerOf(g_shared.items, 1);
    // The scissors are refused at once when the bag is missing or empty; the rubbing tool has no
    // such condition. A refusal leaves any tool armed before as it was.
    if (bag == nullptr || bag->HasItems() < 1) {
      ShowMessage(g_shared.messages, kMsgEmptyBag);
      return 0;
    }
    mode = kScissorsMode;
  } else if (subtype == kSubtypeRubbing) {
    mode = kRubbingMode;
  } else {
    return 0;
  }
  // The tool's container is not tested.
  m_tool = Tool{true, mode, item->GetTemplateId(), at.container, at.cell, -1};
  SetCursor(g_shared.ui, kCursorNames[mode]);
  return 1;
}

// p4 where the target lies.
int CEquipSkill::OnToolUsed(const ModuleEvent& e) {
  ItemLocation at;
  // The location is read only for an armed tool, so item uses that do not concern these tools
  // return 0 untouched.
  if (!m_tool.armed || !ItemLocation::Read(e.p4, &at)) return 0;
  const bool chosen = m_tool.mode == kScissorsMode  ? PickScissorsTarget(at.container, at.cell)
                      : m_tool.mode == kRubbingMode ? PickRubbingsTarget(at.container, at.cell)
                                                    : false;
  if (!chosen) return 0;
  // The host's own item use is cancelled only after a target was accepted, since the request goes
  // out from OnToolAnswer instead. After a refusal the use stays open and another target can be
  // tried.
  CancelItemUse(g_shared.items);
  return 1;
}

void CEquipSkill::Disarm() { m_tool = Tool{}; }

// p1 the message answered, p2 the button. Only an answer to the tool's confirmation shown
// last sends, and any such answer ends that tool's wait; the other tool's goes on.
int CEquipSkill::OnToolAnswer(const ModuleEvent& e) {
  const int message = static_cast<int>(e.p1);
  const bool scissors = message == kMsgCutSkill;
  if (!scissors && message != kMsgRubSkilled && message != kMsgRubUnskilled) return 0;
  // The two rubbing messages share one wait. If the skilled question is followed by the unskilled
  // one, an answer to the first does not match, sends nothing and also ends the wait for the
  // second.
  int& wait = scissors ? g_pending.scissorsAwaited : g_pending.rubbingAwaited;
  const bool awaited = wait == message;
  // Cleared before sending, so a repeated answer to the same message finds 0 and sends nothing.
  wait = 0;
  if (e.p2 == 1 && awaited && g_shared.actors != nullptr) {
    if (scissors)
      SendScissorsRequest();
    else
      SendRubbingsRequest();
  }
  return 1;
}

void CEquipSkill::ApplyCursor() {
  // The mode indexes kCursorNames, so the bounds must follow that array's three entries.
  if (m_tool.armed && m_tool.mode >= 0 && m_tool.mode <= 2)
    SetCursor(g_shared.ui, kCursorNames[m_tool.mode]);
}

void CEquipSkill::ApplyCursorInHook() {
  if (m_tool.armed && m_tool.mode >= 0 && m_tool.mode <= 2)
    SetHookCursor(g_shared.ui, kCursorNames[m_tool.mode]);
}

bool CEquipSkill::MayChoose() {
  // Also vouches for the pointers: PickRubbingsTarget calls through g_shared.messages without a
  // test because this one has passed.
  if (g_shared.actors == nullptr || g_shared.ui == nullptr || g_shared.messages == nullptr)
    return false;
  if (g_shared.actors->IsActionBlocked()) {
    ShowMessage(g_shared.messages, kMsgBlocked);
    return false;
  }
  g_shared.ui->RestoreCursor();
  return true;
}

PendingUse CEquipSkill::UseOn(int container, int cell) const {
  // Copies the tool's place at the time of choosing, so later changes to m_tool do not alter a use
  // that is waiting.
  return PendingUse{m_tool.container, m_tool.cell, m_tool.extra, container, cell, -1};
}

bool CEquipSkill::PickScissorsTarget(int container, int cell) {
  if (!MayChoose()) return false;
  IItem* view = EquipmentTarget(container, cell, kMsgScissorsNotEquipment);
  if (view == nullptr) return false;
  const uint8_t* record = view->GetEquipRecord();
  // A missing record is handled like a skill word of 0: there is nothing to cut.
  if (record == nullptr || SkillWord(record) == 0) {
    ShowMessage(g_shared.messages, kMsgNoSkill);
    return false;
  }
  ShowMessage(g_shared.messages, kMsgCutSkill);
  g_pending.scissors = UseOn(container, cell);
  g_pending.scissorsAwaited = kMsgCutSkill;
  return true;
}

bool CEquipSkill::PickRubbingsTarget(int container, int cell) {
  if (!MayChoose()) return false;
  IItem* view = EquipmentTarget(container, cell, kMsgRubNotEquipment);
  if (view == nullptr) return false;
  // The tool is looked up again where it was picked, because the cell may have been emptied or
  // refilled since.
  IItemObject* tool = ItemAt(g_shared.items, m_tool.container, m_tool.cell);
  IItem* toolView = ViewOf(tool);
  if (toolView == nullptr || tool->GetKind() != kKindConsumable) return false;
  char first[32] = {};
  char second[32] = {};
  toolView->GetNameTexts(first, 32, second, 32);
  first[31] = '\0';  // the host may fill all 32 bytes
  second[31] = '\0';
  const uint8_t* record = view->GetEquipRecord();
  // Only a record that exists with a skill word of 0 selects the unskilled question; a missing
  // record gets the skilled one. The id is kept in rubbingAwaited, so the answer must name the
  // same question.
  const int id = record != nullptr && SkillWord(record) == 0 ? kMsgRubUnskilled : kMsgRubSkilled;
  // The second name text is printed before the first.
  g_shared.messages->ShowFormattedMessage(6, id, "%s%s/C00", second, first);
  g_pending.rubbing = UseOn(container, cell);
  g_pending.rubbingAwaited = id;
  return true;
}

void CEquipSkill::Send(PendingUse& use) {
  if (g_shared.messages == nullptr) return;
  // Asked again although MayChoose did so, since the player's situation can change between the
  // question and the answer.
  if (g_shared.actors != nullptr && g_shared.actors->IsActionBlocked()) {
    ShowMessage(g_shared.messages, kMsgBlocked);
    return;
  }
  // The codes are written back into the caller's use, so the same use must not go through here
  // twice: its containers would be converted again.
  use.toolContainer = ToolContainerCode(use.toolContainer);
  use.targetContainer = ToolContainerCode(use.targetContainer);
  if (g_shared.requests == nullptr) return;
  UseItemOnItemMessage message;
  message.toolCode = static_cast<uint8_t>(use.toolContainer);
  message.toolCell = static_cast<uint8_t>(use.toolCell);
  message.targetCode = static_cast<uint8_t>(use.targetContainer);
  message.targetCell = static_cast<uint8_t>(use.targetCell);
  // If the message cannot be written into the send buffer, nothing is sent.
  if (!message.WriteTo(g_shared.requests->GetSendBuffer(), kSendBufferBytes)) return;
  SendWithLock(g_shared.wardel, g_shared.requests, kLockOperation,
               UseItemOnItemMessage::kMessageType);
}

}  // namespace gearloom
