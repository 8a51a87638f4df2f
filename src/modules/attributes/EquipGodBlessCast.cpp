#include "modules/attributes/EquipGodBlessCast.h"

#include <cstring>

#include "common/Descramble.h"
#include "common/Diagnostics.h"
#include "common/HeaderConstants.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "common/ScriptText.h"
#include "common/UIHooks.h"
#include "platform/Platform.h"

namespace gearloom {

namespace godbless {
namespace {

// The choice between bound and unbound charms; "\n" is the two characters. GBK.
// \n\n使用已绑定的天赐铸造符进行天赐铸造，铸造后的装备将变成绑定。
constexpr char kChoiceQuestion[] =
    "\\n\\n\xCA\xB9\xD3\xC3\xD2\xD1\xB0\xF3\xB6\xA8\xB5\xC4\xCC\xEC\xB4\xCD\xD6\xFD\xD4\xEC\xB7"
    "\xFB\xBD\xF8\xD0\xD0\xCC\xEC\xB4\xCD\xD6\xFD\xD4\xEC\xA3\xAC\xD6\xFD\xD4\xEC\xBA\xF3\xB5\xC4"
    "\xD7\xB0\xB1\xB8\xBD\xAB\xB1\xE4\xB3\xC9\xB0\xF3\xB6\xA8\xA1\xA3";
// 优先使用/C20已绑定/C00的天赐铸造符
constexpr char kChoiceBoundText[] =
    "\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3/C20\xD2\xD1\xB0\xF3\xB6\xA8/C00\xB5\xC4\xCC\xEC\xB4\xCD"
    "\xD6\xFD\xD4\xEC\xB7\xFB";
// 使用/C20未绑定/C00的天赐铸造符
constexpr char kChoiceUnboundText[] =
    "\xCA\xB9\xD3\xC3/C20\xCE\xB4\xB0\xF3\xB6\xA8/C00\xB5\xC4\xCC\xEC\xB4\xCD\xD6\xFD\xD4\xEC"
    "\xB7\xFB";
// Shown through ShowChoice by Place and again by SendCast when no choice has been made.
constexpr owned::ChoiceTexts kCharmChoice = {kChoiceQuestion, kChoiceBoundText, kChoiceUnboundText};

// Charm texts of event 445.
// 优先使用材料：%s×1
constexpr char kCharmBoundFormat[] =
    "\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA%s\xA1\xC1"
    "1";
// 当前使用材料：%s×1
constexpr char kCharmUnboundFormat[] =
    "\xB5\xB1\xC7\xB0\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA%s\xA1\xC1"
    "1";
// 当前使用材料：未选择铸造材料
constexpr char kCharmNoneText[] =
    "\xB5\xB1\xC7\xB0\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA\xCE\xB4\xD1\xA1\xD4\xF1\xD6\xFD"
    "\xD4\xEC\xB2\xC4\xC1\xCF";

// One attribute line after the prefix: name padded to 12 bytes, "＋", value padded to 5, the
// range and a line break, which the escape for the scripts turns into the two characters "\n".
constexpr char kAttrLineFormat[] = "%s%-12s\xA3\xAB%-5s(%d-%d)\n";

const char* QuotedStringFormat() { return GL_STORED("'%s'"); }
const char* TwoStringFormat() { return GL_STORED("'%s', '%s'"); }
const char* LinePrefix() {
  return TheHeaderConstants().colourMarks[HeaderConstants::kGodBlessLinePrefix];
}

// Fixes the size of the entry block and also caps the loop in BuildAttributeText, so the two must
// change together.
constexpr int kMaxAttributes = 2;
// The two attribute entries of a record or a reply.
constexpr size_t kBlessEntryBytes = kMaxAttributes * AttributeEntryAt::kBytes;
// FindBase reads entries of 8 bytes from offset 46, so the 40th starts at 46 + 8 * 39 = 358 and
// its value ends at byte 361. A range row must therefore hold at least 362 bytes.
constexpr int kRangeEntries = 40;

}  // namespace
}  // namespace godbless

using namespace godbless;

namespace {

Shared g_shared;

// Null while no module is active, so the hooks and script functions test it first.
CEquipGodBlessCast* Module() { return CEquipGodBlessCast::Active(); }

int OnCellTooltip(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnCellStateQuery(void* record, IWidget*);
int OnCellUse(void* record, IWidget*);
int ScriptOpenUI(lua_State* L);
int ScriptCloseUI(lua_State* L);

const char* OpenUIName() { return "lua_EquipGodBlessCast_OpenUI"; }
const char* CloseUIName() { return "lua_EquipGodBlessCast_CloseUI"; }

}  // namespace

// The empty entry ends the table; new events go before it.
const EventMapEntry<CEquipGodBlessCast> CEquipGodBlessCast::kEventMap[] = {
    {ModuleStart, &CEquipGodBlessCast::OnModuleStart},
    {ModuleStop, &CEquipGodBlessCast::OnModuleStop},
    {NpcServiceChosen, &CEquipGodBlessCast::OnNpcServiceChosen},
    {ItemMoved, &CEquipGodBlessCast::OnItemMoved},
    {ServiceReply, &CEquipGodBlessCast::OnServiceReply},
    {DialogButtonClicked, &CEquipGodBlessCast::OnButtonClicked},
    {ChoiceSelected, &CEquipGodBlessCast::OnChoiceSelected},
    {ChoiceCancelled, &CEquipGodBlessCast::OnChoiceCancelled},
    {ChoiceConfirmed, &CEquipGodBlessCast::OnChoiceConfirmed},
    {},
};

namespace {

// Looked up unchecked: a missing host only turns its calls off.
const HostLookup kHosts[] = {
    HostLookup::Plain(hostname::kQuorel, &g_shared.quorel),
    HostLookup::Plain(hostname::kBrevanSoltra, &g_shared.actors),
    HostLookup::Plain(hostname::kTessen, &g_shared.tessen),
    HostLookup::Plain(hostname::kVarrow, &g_shared.varrow),
    HostLookup::Plain(hostname::kOblen, &g_shared.oblen),
    HostLookup::Plain(hostname::kCadrix, &g_shared.cadrix),
    HostLookup::Plain(hostname::kLumeth, &g_shared.lumeth),
    HostLookup::Plain(hostname::kParvet, &g_shared.parvet),
};
// The cast cell's hooks, and use again on the bag.
const HookRegistration kHooks[] = {
    {kHookCellTooltip, &OnCellTooltip, kGrid},       {kHookCellDraw, &OnCellDraw, kGrid},
    {kHookCellStateQuery, &OnCellStateQuery, kGrid}, {kHookCellUse, &OnCellUse, kGrid},
    {kHookCellUse, &OnCellUse, kContainerBag},
};
// Script names are given as functions that return them, paired with the handler to run.
const ScriptFunction kFunctions[] = {
    {&OpenUIName, &ScriptOpenUI},
    {&CloseUIName, &ScriptCloseUI},
};

const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kNone)
          .Closing<CEquipGodBlessCast, &CEquipGodBlessCast::CloseAtStop>()
          .Hosts(kHosts)
          .Quorel(&g_shared.quorel)
          .Hooks(kHooks)
          .Functions(kFunctions);
  return startup;
}

}  // namespace

CEquipGodBlessCast::CEquipGodBlessCast() { g_shared = Shared{}; }

int CEquipGodBlessCast::OnModuleStart(const ModuleEvent&) {
  // The result is not used: without a host check, a host that was not found does not end the
  // start-up, and the methods test the pointers they need.
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipGodBlessCast::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  // The effect is not part of m_dialog, so clearing the dialog does not end it and it gets its own
  // stop here.
  if (g_shared.lumeth != nullptr) m_effect.Stop(g_shared.lumeth);
  return 0;
}

void CEquipGodBlessCast::CloseAtStop() { CloseDialog(); }

int CEquipGodBlessCast::OnNpcServiceChosen(const ModuleEvent& e) {
  if (e.p2 == kNpcService) FireUIEvent(g_shared.quorel, kEventOpen, OneIntFormat(), 1);
  return 0;
}

// Here p1 is the container the item left, p2 its cell and p3 the container it went to. A bag item
// moved onto the grid is placed, and a move out of the grid clears the cell. Other moves return 0.
int CEquipGodBlessCast::OnItemMoved(const ModuleEvent& e) {
  if (g_shared.oblen == nullptr || g_shared.tessen == nullptr || !m_dialog.open) return 0;
  if (e.p1 == kContainerBag && e.p3 == kGrid) {
    PutBagItem(static_cast<int>(e.p2));
    return 1;
  }
  if (e.p1 == kGrid) {
    ClearCell();
    return 1;
  }
  return 0;
}

int CEquipGodBlessCast::OnServiceReply(const ModuleEvent& e) {
  // Replies to other operations are turned away before their result is looked at, so their errors
  // are not shown from here.
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || (reply.Operation() != kOpCast && reply.Operation() != kOpActOnRoll))
    return 0;
  if (reply.Result() != 0) {
    ShowMessage(g_shared.oblen, reply.Result());
    return 1;
  }
  if (reply.Operation() == kOpCast) {
    TakeRoll(reply.Data());
    return 1;
  }
  // The second request succeeded, so the current attributes are read again from the real item, the
  // roll text is blanked and the button state goes back to 1.
  if (IItem* equipment = owned::SourceEquipView(m_dialog.cast.item))
    ShowCurrentAttributes(equipment);
  FireUIEvent(g_shared.quorel, kEventLatest, QuotedStringFormat(), "");
  FireUIEvent(g_shared.quorel, kEventButtonState, "%d", 1);
  return 1;
}

int CEquipGodBlessCast::OnButtonClicked(const ModuleEvent& e) {
  if (e.p1 == kCastButton) {
    SendCast();
    return 1;
  }
  if (e.p1 == kActOnRollButton) {
    SendActOnRoll();
    return 1;
  }
  return 0;
}

// Just passes the acceptance on. The bound or unbound answer is stored when ChoiceConfirmed
// arrives.
int CEquipGodBlessCast::OnChoiceSelected(const ModuleEvent& e) {
  if (e.p1 != kChoiceDialog) return 0;
  owned::AcceptChoice(*this, true);
  return 1;
}

int CEquipGodBlessCast::OnChoiceCancelled(const ModuleEvent& e) {
  if (e.p1 != kChoiceDialog) return 0;
  // With no choice stored, the next press of the cast button asks the question again instead of
  // sending.
  m_dialog.charmChoice = kChoiceNone;
  ShowCharmText();
  return 1;
}

int CEquipGodBlessCast::OnChoiceConfirmed(const ModuleEvent& e) {
  if (e.p1 != kChoiceDialog) return 0;
  // An answer of 1 means bound charms first; other values count as unbound.
  m_dialog.charmChoice = e.p2 == 1 ? kChoiceBoundFirst : kChoiceUnbound;
  ShowCharmText();
  return 1;
}

namespace {

// Hooks.

int OnCellTooltip(void* record, IWidget*) {
  CEquipGodBlessCast* m = Module();
  if (m == nullptr) return 0;
  const HookCellRecord r(record);
  if (!r.valid()) return 1;
  if (!m->IsUIOpen() || r.container() != kGrid) return 0;
  owned::CopyTooltip(m->CastCopy(), r);
  return 1;
}

int OnCellDraw(void* record, IWidget*) {
  CEquipGodBlessCast* m = Module();
  if (m == nullptr) return 0;
  const HookDrawRecord r(record);
  if (!r.valid()) return 1;
  // Takes the raw record for drawing the copy and the parsed one for placing the effect. A cell
  // with no copy to draw returns 0.
  return r.container() == kGrid && m->DrawCell(record, r) ? 1 : 0;
}

int OnCellStateQuery(void* record, IWidget*) {
  if (Module() == nullptr) return 0;
  if (record == nullptr) return 1;
  CellStateAnswer answer;
  answer.flag26 = 1;
  return AnswerCellState(record, kGrid, answer);
}

// Registered for both the grid and the bag, and the container tells which one was used. While the
// dialog is closed it returns 0 at once, so using a bag item is not turned into placing it.
int OnCellUse(void* record, IWidget*) {
  CEquipGodBlessCast* m = Module();
  const HookCellRecord r(record);
  if (!r.valid() || m == nullptr || !m->IsUIOpen()) return 0;
  if (r.container() == kGrid) {
    m->ClearCell();
    return 0;
  }
  if (r.container() == kContainerBag) {
    m->PutBagItem(r.cell());
    return 1;
  }
  return 0;
}

// Script functions.

int ScriptOpenUI(lua_State*) {
  if (CEquipGodBlessCast* m = Module()) m->OpenDialog();
  return 0;
}

int ScriptCloseUI(lua_State*) {
  if (CEquipGodBlessCast* m = Module()) m->CloseDialog();
  return 0;
}

}  // namespace

// The dialog.

void CEquipGodBlessCast::CloseDialog() {
  // Also forgets the roll and the charm choice. A cast reply that arrives afterwards finds an
  // empty cell, and TakeRoll ignores it.
  m_dialog.cast.Clear();  // the copy is ours to release
  m_dialog = Dialog{};
}

// The check comes first, so a refused item leaves the equipment already in the cell, and its roll,
// untouched.
void CEquipGodBlessCast::PutBagItem(int bagCell) {
  if (CheckBagItem(bagCell)) Place(bagCell);
}

bool CEquipGodBlessCast::CheckBagItem(int bagCell) {
  bool refused = false;
  IItemObject* item =
      owned::TakeableBagEquipment(g_shared.tessen, g_shared.oblen, bagCell, &refused);
  if (item == nullptr) return false;
  // A charm kind of 0 means no charm fits this equipment, and FindCharmCell could find nothing for
  // it.
  if (BlessTemplateView(item->GetTemplate()).CharmKind() == 0) {
    ShowMessage(g_shared.oblen, kMsgCannotCast);
    return false;
  }
  return true;
}

// Swaps the cell's equipment for a copy of the given bag item and refreshes the dialog. The bag
// item is fetched before the old copy is dropped, so an empty bag cell changes nothing; if Fill
// fails, the cell stays empty.
void CEquipGodBlessCast::Place(int bagCell) {
  if (g_shared.tessen == nullptr || g_shared.varrow == nullptr) return;
  IItemObject* bagItem = g_shared.tessen->GetItemAt(kContainerBag, bagCell);
  if (bagItem == nullptr) return;
  DropCastItem();
  owned::OwnedCell& cast = m_dialog.cast;
  if (!cast.Fill(g_shared.tessen, bagItem, bagCell)) return;
  if (cast.view() != nullptr) {
    // Has to run before the charm text below, because it sets m_dialog.charmKind, which
    // ShowCharmText uses to find the charm.
    if (IItem* equipment = owned::SourceEquipView(cast.item)) ShowCurrentAttributes(equipment);
    FireUIEvent(g_shared.quorel, kEventLatest, QuotedStringFormat(), "");
    FireUIEvent(g_shared.quorel, kEventButtonState, "%d", 1);
  }
  // Bound equipment takes bound charms first without asking.
  if (ItemStateView(bagItem->GetState()).Bound()) {
    m_dialog.charmChoice = kChoiceBoundFirst;
    ShowCharmText();
  } else {
    // Forgets the answer given for the previous item, so unbound equipment needs a fresh one.
    m_dialog.charmChoice = kChoiceNone;
    owned::ShowChoice(g_shared.parvet, kCharmChoice, kChoiceDialog);
  }
  // The button is enabled even while the question is open, and SendCast holds the request back
  // until there is an answer.
  FireUIEvent(g_shared.quorel, kEventEnableButton, OneIntFormat(), 1);
}

// Drops the copy and its roll, then disables the button and blanks the charm and attribute texts.
// The stored charm choice stays, but Place sets it anew for the next item.
void CEquipGodBlessCast::ClearCell() {
  DropCastItem();
  if (g_shared.quorel == nullptr) return;
  g_shared.quorel->FireUIEvent(kEventEnableButton, OneIntFormat(), 0);
  g_shared.quorel->FireUIEvent(kEventCharm, "'%s'", "");
  g_shared.quorel->FireUIEvent(kEventCurrent, "'%s', '%s'", "", "");
}

bool CEquipGodBlessCast::DrawCell(void* record, const HookDrawRecord& cell) {
  // With no copy drawn, the effect is not moved and its timer is not checked either.
  if (!owned::DrawCopy(m_dialog.cast.item, record)) return false;
  EffectStep(cell);
  return true;
}

void CEquipGodBlessCast::DropCastItem() {
  m_dialog.cast.Clear();
  // A roll belongs to the equipment it was cast on: never shown or sent for another one.
  m_dialog.roll = Roll{};
}

// Names the charm that the kind and choice point to. Template 0, from no choice or an unknown
// kind, gives the text for no material.
void CEquipGodBlessCast::ShowCharmText() {
  if (g_shared.tessen == nullptr || g_shared.quorel == nullptr) return;
  const int32_t charm = CharmTemplate(m_dialog.charmKind, m_dialog.charmChoice);
  char text[1024];
  if (charm == 0) {
    FormatText(text, sizeof text, "%s", kCharmNoneText);
  } else {
    // The text goes between quotes; the escaped name leaves room for the fixed part.
    const QuotedText<sizeof text - 64> name(g_shared.tessen->GetItemName(charm));
    FormatText(text, sizeof text,
               m_dialog.charmChoice == kChoiceBoundFirst ? kCharmBoundFormat : kCharmUnboundFormat,
               name.c_str());
  }
  g_shared.quorel->FireUIEvent(kEventCharm, "'%s'", text);
}

void CEquipGodBlessCast::ShowCurrentAttributes(IItem* equipment) {
  const EquipRecordView record(equipment->GetEquipRecord());
  const BlessTemplateView tpl(equipment->GetEquipInfo());
  // Stays empty when the record or the template is absent, so the event then clears the old text.
  char text[kAttrTextBytes] = "";
  if (record.Present() && tpl.Present())
    BuildAttributeText(text, record.BlessCount(),
                       record.Bytes().Sub(EquipRecordAt::kBless, kBlessEntryBytes), tpl,
                       g_shared.cadrix, g_shared.tessen);
  // Set outside the test above, so the kind is refreshed even if no attribute text could be built.
  m_dialog.charmKind = tpl.CharmKind();
  FireUIEvent(g_shared.quorel, kEventCurrent, TwoStringFormat(), text,
              m_dialog.charmKind == 246 ? "/C012000" : "/C011000");
}

void CEquipGodBlessCast::ShowRolledAttributes(IItem* equipment) {
  char text[kAttrTextBytes] = "";
  const BlessTemplateView tpl(equipment->GetEquipInfo());
  // Byte 0 of the roll is the number of attributes and the entries start at byte 1.
  const RolledAttributes& rolled = m_dialog.roll.attributes;
  if (tpl.Present())
    BuildAttributeText(text, rolled.bytes[0], ByteView(rolled.bytes + 1, kBlessEntryBytes), tpl,
                       g_shared.cadrix, g_shared.tessen);
  if (g_shared.quorel == nullptr) return;
  g_shared.quorel->FireUIEvent(kEventLatest, QuotedStringFormat(), text);
  // State 2 goes with a roll on show, while state 1 is sent when the roll text is blanked.
  g_shared.quorel->FireUIEvent(kEventButtonState, "%d", 2);
}

// Finds the bag cell of a charm whose subtype equals the equipment's charm kind, or returns -1.
// With an unbound charm in cell 3 and a bound one in cell 9, the bound-first choice returns 9 and
// the unbound choice returns 3, since that choice skips the first pass.
int CEquipGodBlessCast::FindCharmCell() {
  const owned::OwnedCell& cast = m_dialog.cast;
  const int kind = cast.filled() ? BlessTemplateView(cast.item->GetTemplate()).CharmKind() : 0;
  if (kind == 0 || g_shared.tessen == nullptr || g_shared.varrow == nullptr) return -1;
  IItemContainer* bag = ContainerOf(g_shared.varrow, kContainerBag);
  if (bag == nullptr) return -1;
  const int cells = bag->CellCount();
  // Bound charms first only when chosen; unbound ones always.
  for (int bound = m_dialog.charmChoice == kChoiceBoundFirst ? 1 : 0; bound >= 0; --bound) {
    for (int cell = 0; cell < cells; ++cell) {
      IItemObject* item = bag->GetItem(cell);
      if (item == nullptr || item->GetKind() != kKindConsumable) continue;
      const ItemTemplateView tpl(item->GetTemplate());
      const ItemStateView state(item->GetState());
      if (tpl.Present() && tpl.Subtype() == kind && state.Present() && state.BoundFlag() == bound)
        return cell;
    }
  }
  return -1;
}

// Checks in order: a charm choice, a filled cell, a charm in the bag, enough money. Nothing is
// sent until they have passed.
void CEquipGodBlessCast::SendCast() {
  // Layout: 0 u8 15 | 1 ItemRef charm (zero when none) | 5 ItemRef equipment
  RequestPayload payload(kOpCast);
  if (m_dialog.charmChoice == kChoiceNone) {
    owned::ShowChoice(g_shared.parvet, kCharmChoice, kChoiceDialog);
    return;
  }
  const owned::OwnedCell& cast = m_dialog.cast;
  if (!cast.filled() || g_shared.tessen == nullptr) return;
  // Both kinds of money count together toward the price, and a sum equal to the price is enough.
  const int64_t money = g_shared.tessen->GetMoney() + g_shared.tessen->GetSecondMoney();
  const int charmCell = FindCharmCell();
  if (charmCell >= 0)
    payload.PutRef(1, ItemRef::InBag(charmCell, cast.item->GetProp(kPropStackCount)));
  owned::PutCopyRef(payload, 5, cast.item);
  int message = 0;
  // When both the charm and the money are lacking, the charm message is the one shown.
  if (charmCell < 0)
    message = kMsgNoCharm;
  else if (money < kCastPrice)
    message = kMsgNoMoney;
  if (message != 0) {
    ShowMessage(g_shared.oblen, message);
    return;
  }
  // Noted before sending, so TakeRoll can tell whether the cell still holds this equipment when
  // the reply comes.
  m_castSentFor = CurrentEquipment();
  SendRequest(*this, kService, payload);
}

void CEquipGodBlessCast::SendActOnRoll() {
  // Only for the equipment the roll was made on; a roll of another one is dropped.
  if (!m_dialog.cast.filled() || !m_dialog.roll.attributes.held) return;
  // On a mismatch the stale roll is thrown away and nothing is sent.
  if (!(m_dialog.roll.forEquipment == CurrentEquipment())) {
    m_dialog.roll = Roll{};
    return;
  }
  // Layout: 0 u8 27 | 1 ItemRef equipment | 5 u8 2
  RequestPayload payload(kOpActOnRoll);
  owned::PutCopyRef(payload, 1, m_dialog.cast.item);
  payload.Put8(5, kActOnRollArgument);
  SendRequest(*this, kService, payload);
}

// Equipment is identified by its source cell and template together. An empty cell gives the
// default value, which would match an unset m_castSentFor, so callers test filled() as well.
CastEquipment CEquipGodBlessCast::CurrentEquipment() const {
  const owned::OwnedCell& cast = m_dialog.cast;
  if (!cast.filled()) return CastEquipment();
  return {cast.sourceCell, cast.item->GetTemplateId()};
}

void CEquipGodBlessCast::TakeRoll(ByteView rolledBytes) {
  const CastEquipment sentFor = m_castSentFor;
  // Cleared at once, so one cast accepts one reply: a further reply without a new cast no longer
  // matches the equipment in the cell.
  m_castSentFor = CastEquipment();
  // A reply for equipment no longer in the cell (swapped while the cast was in flight).
  if (!m_dialog.cast.filled() || !(sentFor == CurrentEquipment())) return;
  Roll& roll = m_dialog.roll;
  roll.attributes.held = true;
  roll.forEquipment = sentFor;
  for (size_t i = 0; i < RolledAttributes::kBytes; ++i)
    roll.attributes.bytes[i] = rolledBytes.U8(i);
  // The roll is just stored at this point; its text appears later, from EffectStep.
  if (g_shared.lumeth != nullptr) PlayCastEffect();
}

void CEquipGodBlessCast::PlayCastEffect() {
  // The timer and the pending mark are set only after the effect has started, because EffectStep
  // does nothing without a running effect.
  if (!m_effect.Play(g_shared.lumeth)) return;
  m_dialog.roll.effectStart = platform::TickCount();
  m_dialog.roll.displayPending = 1;
}

// Runs whenever the cell is drawn, so the effect follows the cell when the dialog moves. The
// drawing also drives the timer that reveals the roll.
void CEquipGodBlessCast::EffectStep(const HookDrawRecord& cell) {
  if (g_shared.lumeth == nullptr || m_effect.handle() == -1) return;
  m_effect.MoveToCentre(g_shared.lumeth, cell);
  // With 32-bit ticks, a start of 0xFFFFFF00 and a present time of 0x00000100 give 0x200, which is
  // 512 ms.
  Roll& roll = m_dialog.roll;
  // Unsigned difference: right across the wrap of the millisecond clock.
  if (!roll.displayPending || platform::TickCount() - roll.effectStart <= kDisplayDelayMs) return;
  // Cleared before showing, so later draws do not send the same texts again.
  roll.displayPending = 0;
  FireUIEvent(g_shared.quorel, kEventEnableButton, OneIntFormat(), 1);
  if (IItem* equipment = owned::SourceEquipView(m_dialog.cast.item)) {
    ShowRolledAttributes(equipment);
    ShowCurrentAttributes(equipment);
  }
}

namespace godbless {
namespace {

// The base value of attribute id in a table-73 row; false when the row has no such entry.
bool FindBase(ByteView row, int attributeId, int* base) {
  for (int j = 0; j < kRangeEntries; ++j) {
    // An entry keeps the attribute id in its first byte and the base value as 16 bits at offset 2.
    // The first entry with the id wins.
    const size_t at = 46 + 8 * static_cast<size_t>(j);
    if (row.U8(at) == attributeId) {
      *base = row.U16(at + 2);
      return true;
    }
  }
  return false;
}

}  // namespace

// Maps a charm kind and choice to an item template: kind 197 with bound first gives 20497011, and
// with unbound 20497010. An unset choice or another kind gives 0, which callers read as no charm.
int32_t CharmTemplate(int charmKind, int choice) {
  if (choice != kChoiceBoundFirst && choice != kChoiceUnbound) return 0;
  const bool bound = choice == kChoiceBoundFirst;
  if (charmKind == 197) return bound ? 20497011 : 20497010;
  if (charmKind == 246) return bound ? 20301011 : 20301010;
  return 0;
}

void BuildAttributeText(char (&text)[kAttrTextBytes], int count, ByteView entries,
                        BlessTemplateView tpl, ICadrix* cadrix, ITessen* tessen) {
  // Emptied before the checks, so an early return leaves a valid empty string.
  text[0] = '\0';
  IConfigTable* table = TableOf(cadrix, kRangeTable);
  if (!entries.Present() || !tpl.Present() || table == nullptr || tessen == nullptr) return;
  // The lines are built plain, each cut on a character boundary, then escaped as a whole.
  char plain[kAttrTextBytes] = "";
  // The record and the reply have room for two entries only.
  if (count > kMaxAttributes) count = kMaxAttributes;
  // Bytes used in plain. The space offered below is kAttrTextBytes - 1 - length, so the closing
  // zero fits even when the text is full.
  size_t length = 0;
  for (int i = 0; i < count; ++i) {
    const size_t at = AttributeEntryAt::kBytes * static_cast<size_t>(i);
    const int attributeId = entries.U8(at + AttributeEntryAt::kAttribute);
    const int type = entries.U8(at + AttributeEntryAt::kType);
    const int value = entries.U16(at + AttributeEntryAt::kValue);
    char valueText[260];
    // Type 2 is a percentage: a value of 15 becomes "15%" there and "15 " otherwise, so both take
    // the same width.
    FormatText(valueText, sizeof valueText, "%d%c", value, type == 2 ? '%' : ' ');
    char name[kAttrTextBytes];
    const char* rawName = tessen->GetAttrName(attributeId);
    // Cuts between characters, so a long name does not end in half of a two-byte GBK character.
    const size_t nameBytes = GbkCut(rawName, sizeof name - 1);
    if (nameBytes > 0) std::memcpy(name, rawName, nameBytes);
    name[nameBytes] = '\0';
    // The second key's row is read when the first has no entry or a range of 0.
    for (int k = 0; k < 2; ++k) {
      const int32_t key = tpl.RangeKey(k);
      const ByteView row(table->LookupRow(&key, 4), kRangeRowBytes);
      int base = 0;
      if (!row.Present() || !FindBase(row, attributeId, &base)) continue;
      // The range runs from 60 to 160 percent of the base in whole numbers: a base of 50 gives
      // 30-80, and a base of 7 gives 4-11 because fractions are dropped.
      const int low = base * 60 / 100;
      const int high = base * 160 / 100;
      char line[kAttrTextBytes + 320];
      FormatText(line, sizeof line, kAttrLineFormat, LinePrefix(), name, valueText, low, high);
      const size_t take = GbkCut(line, kAttrTextBytes - 1 - length);
      std::memcpy(plain + length, line, take);
      length += take;
      plain[length] = '\0';
      // A base of 1 already gives 160 / 100 = 1, so high is 0 just for a base of 0, and then the
      // second key is tried.
      if (high != 0) break;
    }
  }
  // Done last because callers put the text between single quotes for the scripts, where a raw
  // quote or line break would end the string early.
  EscapeLuaQuoted(plain, text, kAttrTextBytes);
}

}  // namespace godbless

}  // namespace gearloom
