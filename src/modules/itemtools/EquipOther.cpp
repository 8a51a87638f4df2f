/*
 * Runs an item-splitting mode, fills item context menus, opens sibling panels and hosts the
 * scissors and rubbing tools, all driven by kernel events, UI hooks and Lua calls. The free hook
 * and script functions look up the active module on each call and forward to its methods, while
 * hosts and split state sit in g_shared, which EquipSkill.cpp reads too. A split runs from
 * SetMode(true) through ClickInSplitMode, which records a target and raises the dialog, to
 * ConfirmSplit, which hands that target over and leaves the mode. StartModule must succeed first,
 * since it fills the host pointers the rest tests.
 */
#include "modules/itemtools/EquipOther.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/ByteRecord.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/ScriptText.h"
#include "common/UIHooks.h"
#include "gearloom/host/core.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "gearloom/modules/IEquipRefine.h"
#include "modules/itemtools/EquipSkill.h"

namespace gearloom {

namespace other {
Shared g_shared;
}  // namespace other

using namespace other;

namespace {

int OnOtherBoxClosed(void* record, IWidget*);
int OnSplitToolClick(void* record, IWidget*);
int OnOtherCursor(void* record, IWidget*);
int OnOtherHook35(void* record, IWidget*);
int OnOtherCellUse(void* record, IWidget*);
int OnOtherCancelMode(void* record, IWidget*);
int ScriptSetMode(lua_State* L);
int ScriptConfirmSplit(lua_State* L);
int ScriptFinish(lua_State* L);
int ScriptOpenPanel(lua_State* L);
int ScriptGetBonusText(lua_State* L);
int ScriptHoldCursor(lua_State* L);

// --- Texts.

const char* LeavingCursor() { return GL_STORED("Normal"); }
const char* GameStateName() { return GL_STORED("GameRunning"); }
const char* MenuTableName() { return GL_STORED("ItemMenu"); }
const char* ConfirmFormat() { return GL_STORED("Split the %s %s?"); }
const char* SplitDialogFormat() { return GL_STORED("%d, \"%s\""); }

// Words 0 and 1 are the same text.
const char* QualityWord(int quality) {
  // A quality outside 2 to 4, negative ones included, falls to the plain word, so the result is
  // never null and can go straight into the confirm text.
  switch (quality) {
    case 2:
      return GL_STORED("fine-grade");
    case 3:
      return GL_STORED("rare-grade");
    case 4:
      return GL_STORED("flawless-grade");
    default:
      return GL_STORED("plain-grade");
  }
}

// The ten captions, turned into text on the first entry of the process.
const char* const* MenuEntryTexts() {
  // The position in this array is the text index that kMenuKinds refers to and that AddMenuEntries
  // writes into the entry at 23080, so reordering the captions changes both.
  static const char* const texts[10] = {
      GL_STORED("Split item"),     GL_STORED("Open item"),     GL_STORED("Refine item"),
      GL_STORED("Socket gems"),    GL_STORED("Compose cards"), GL_STORED("Decompose card"),
      GL_STORED("Embroider item"), GL_STORED("Lock item"),     GL_STORED("Unlock item"),
      GL_STORED("Store item"),
  };
  return texts;
}

// Menu kinds in the order they are tried, with their caption.
const struct {
  // The number compared with the caller's currentKind and also passed to HasItemFlag, so a row can
  // match in either way.
  int kind;
  // Index into MenuEntryTexts: kind 50 has index 7 and reads "Lock item", kind 14 has index 3 and
  // reads "Socket gems". A caption without a row here is not offered by AddMenuEntries.
  int textIndex;
} kMenuKinds[] = {{5, 0}, {50, 7}, {51, 8}, {14, 3}, {11, 4}};

IItemContainer* Bag() { return ContainerOf(VarrowOf(g_shared.items), kContainerBag); }

IItem* CellView(int container, int cell) {
  return CellViewOf(VarrowOf(g_shared.items), container, cell);
}

// The split tool's own cursor from its table row, else the carry cursor.
const char* SplitCursor() {
  const uint8_t* row = g_shared.splitToolRecord;
  // The name is used in place as a C string inside the row, so the row must stay valid after
  // start-up and the name must end with a zero byte. An empty name counts as no name.
  if (row != nullptr && row[kToolCursorOffset] != 0)
    return reinterpret_cast<const char*>(row + kToolCursorOffset);
  return CarryCursor();
}

// --- Panels, opened through their module's first own operation.

template <class I>
bool OpenWithoutArgument(IModule* module, int) {
  // The module was found by name alone, so the cast checks that it really offers the interface. A
  // mismatch gives false and opens nothing.
  I* panel = dynamic_cast<I*>(module);
  if (panel == nullptr) return false;
  panel->OpenPanel();
  return true;
}
template <class I>
bool OpenWithArgument(IModule* module, int arg) {
  I* panel = dynamic_cast<I*>(module);
  if (panel == nullptr) return false;
  // The panel takes one byte, so an argument outside 0 to 255 would be cut; the event table passes
  // only 0 and 1.
  panel->OpenPanel(static_cast<uint8_t>(arg));
  return true;
}
// Panels 4 to 6 are no module of this library.
bool OpenNothing(IModule*, int) { return false; }

// Row n - 1 belongs to panel n. The name is produced by a function so that the stored text is
// fetched at the moment of the lookup, and the opener knows which interface to cast to.
const struct {
  const char* (*name)();
  bool (*open)(IModule*, int);
} kPanels[] = {
    {[] { return GL_STORED("EquipBeset"); }, &OpenWithoutArgument<IEquipBeset>},
    {[] { return GL_STORED("EquipCardDecompose"); }, &OpenWithoutArgument<IEquipCardDecompose>},
    {[] { return GL_STORED("EquipRefine"); }, &OpenWithArgument<IEquipRefine>},
    {[] { return GL_STORED("EquipWarehouse"); }, &OpenNothing},
    {[] { return GL_STORED("EquipFusion"); }, &OpenNothing},
    {[] { return GL_STORED("EquipEnchant"); }, &OpenNothing},
    {[] { return GL_STORED("EquipCardCompose"); }, &OpenWithArgument<IEquipCardCompose>},
};
// Must equal the number of rows in kPanels, because OpenPanel checks its number against this
// constant only.
constexpr int kPanelCount = 7;

// OpenPanelCommand's event index 0..8: {panel, argument}.
const struct {
  // Counts from 1 like OpenPanel's n, not from 0. Event index 0 gives panel 7 with argument 0,
  // index 7 gives the same panel with argument 1, and index 1 gives panel 6, whose opener does
  // nothing.
  int panel;
  int arg;
} kEventPanels[] = {{7, 0}, {6, 0}, {1, 0}, {3, 0}, {2, 0}, {5, 0}, {4, 0}, {7, 1}, {3, 1}};

}  // namespace

// Ties each kernel event pair to the method that answers it. The header declares the array without
// a size, so the empty last entry marks its end and must stay last.
const EventMapEntry<CEquipOther> CEquipOther::kEventMap[] = {
    {ModuleStart, &CEquipOther::OnModuleStart},
    {ModuleStop, &CEquipOther::OnModuleStop},
    {MouseMoved, &CEquipOther::OnMouseMoved},
    {OpenPanelCommand, &CEquipOther::OnOpenPanelCommand},
    {ActorUsedItem, &CEquipOther::OnActorUsedItem},
    {ItemPicked, &CEquipOther::OnItemPicked},
    {ItemUsedOnTarget, &CEquipOther::OnItemUsedOnTarget},
    {PickCancelled, &CEquipOther::OnPickCancelled},
    {MessageAnswered, &CEquipOther::OnMessageAnswered},
    {},
};

namespace {

// --- Start-up tables.

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.ui),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.items),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tips),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors),
    HostLookup::Stored(&hostname::SkillDataHost, &g_shared.skillData),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.messages),
    HostLookup::Stored(&hostname::ItemFlagHost, &g_shared.itemFlags, kLineItemFlags),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.tables, kLineCadrix),
    HostLookup::Stored(&hostname::ItemLockHost, &g_shared.further, kLineFurther),
    HostLookup::Stored(&hostname::StoredWardel, &g_shared.wardel, kLineWardel),
};
// Each function here takes the raw hook record and wraps it in a typed view. Those that read
// fields test valid() first, so a record that cannot be read leads to no action based on its
// contents.
const HookRegistration kHooks[] = {
    {kHookMessageBoxClosed, &OnOtherBoxClosed, 0},
    {kHookCellClick, &OnSplitToolClick, 0},
    {kHookCursorQuery, &OnOtherCursor, 0},
    {kHookKind35, &OnOtherHook35, 0},
    {kHookCellUse, &OnOtherCellUse, 0},
    {kHookCancelModeQuery, &OnOtherCancelMode, 0},
};
const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_EquipOther_SetMode"); }, &ScriptSetMode},
    {[] { return GL_STORED("lua_EquipOther_ConfirmSplit"); }, &ScriptConfirmSplit},
    {[] { return GL_STORED("lua_EquipOther_Finish"); }, &ScriptFinish},
    {[] { return GL_STORED("lua_EquipOther_OpenPanel"); }, &ScriptOpenPanel},
    {[] { return GL_STORED("lua_EquipOther_GetBonusText"); }, &ScriptGetBonusText},
    {[] { return GL_STORED("lua_EquipOther_HoldCursor"); }, &ScriptHoldCursor},
};
// Looked up after the hooks, for the menu table.
const HostLookup kMenuHost = HostLookup::Stored(&hostname::TableByNameHost, &g_shared.tablesByName);

// Between the lookups and the registrations: the split tool's row of the item text table.
void ReadSplitToolRecord(IModule&) {
  // Without the table host the row stays null and SplitCursor falls back to the carry cursor, so
  // the mode still works.
  if (g_shared.tables == nullptr) return;
  // The table takes the address of the key and its size in bytes, hence a 32-bit local rather than
  // the constant itself.
  const int32_t key = kSplitTool;
  g_shared.splitToolRecord = g_shared.tables->GetRecord(kItemTextTable, &key, 4);
}

// Built on the first call and shared by start and stop, so StopModule is given the same hooks and
// functions that StartModule registered. ReadSplitToolRecord has to come after the lookups because
// it needs the table host they store.
const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.ui)
                                           .AfterLookups(&ReadSplitToolRecord)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions);
  return startup;
}

}  // namespace

int CEquipOther::OnModuleStart(const ModuleEvent&) {
  // On failure nothing below runs: gameState is not set here and no tools are created, and the
  // later handlers test for both.
  if (!StartModule(*this, GetKernel(), Startup())) return 0;
  g_shared.gameState = GameStateName();
  kMenuHost.store(kMenuHost.slot, FindModuleAs<IModule>(Manager(), kMenuHost.Name()));
  // If the host or the table is missing, m_menuTable is not set here; AddMenuEntries adds nothing
  // while it is null.
  if (g_shared.tablesByName != nullptr)
    m_menuTable = g_shared.tablesByName->GetTable(MenuTableName());
  // A second start without a stop between them would otherwise leak the earlier tools. Any tool
  // armed in the old object is dropped with it.
  delete m_skill;
  // A failed allocation leaves null instead of throwing, which is why the event handlers and
  // IsSkillActive test m_skill before using it.
  m_skill = new (std::nothrow) CEquipSkill();
  return 0;
}

int CEquipOther::OnModuleStop(const ModuleEvent&) {
  // The tools go before the hooks are taken down. With the pointer null, a hook that still runs
  // meanwhile sees IsSkillActive() as false and leaves the tool alone.
  delete m_skill;
  m_skill = nullptr;
  StopModule(*this, Startup());
  return 0;
}

int CEquipOther::OnMouseMoved(const ModuleEvent&) {
  // The event comes every frame: with neither the split mode's cursor nor a tool to keep there
  // is nothing to do, and the host's state is not asked.
  const bool splitCursor = g_shared.split.on && !g_shared.cursorHeld;
  if (!splitCursor && !IsSkillActive()) return 0;
  const char* state = StateNameOf(Manager());
  // The cursor is touched only while the host's state name equals the one kept at start-up; an
  // unknown state counts as a different one.
  if (state == nullptr || g_shared.gameState == nullptr ||
      std::strcmp(state, g_shared.gameState) != 0)
    return 0;
  // The split cursor wins when both modes are on. Past this branch IsSkillActive() was true, so
  // m_skill is not null.
  if (splitCursor) {
    SetCursor(g_shared.ui, SplitCursor());
    return 1;
  }
  m_skill->ApplyCursor();
  return 1;
}

// p1 must be 7; p2 the index of the panel table. Taken whatever the index.
int CEquipOther::OnOpenPanelCommand(const ModuleEvent& e) {
  if (e.p1 != 7) return 0;
  // The bound matches the nine rows of kEventPanels. OpenPanelByEvent indexes the table without a
  // test of its own, so this check must grow or shrink with it.
  if (e.p2 >= 0 && e.p2 <= 8) OpenPanelByEvent(static_cast<int>(e.p2));
  return 1;
}

// p1 → {4 s32 actor id; 12 s32 item template id}.
int CEquipOther::OnActorUsedItem(const ModuleEvent& e) {
  if (e.p1 == 0) return 0;
  // Sixteen bytes reach exactly to the end of the last field read, the 32-bit template id at 12.
  const ByteView used(reinterpret_cast<const void*>(e.p1), 16);
  IActor* player = LocalPlayerOf(g_shared.actors);
  // Other actors' uses arrive here as well, so the id is compared with the local player's before
  // the message is shown.
  if (player != nullptr && player->GetActorId() == used.S32(4) && used.S32(12) == kSplitTool)
    ShowMessage(g_shared.messages, kMsgToolUsed);
  return 0;
}

int CEquipOther::OnItemPicked(const ModuleEvent& e) {
  return m_skill != nullptr ? m_skill->OnToolPicked(e) : 0;
}

int CEquipOther::OnItemUsedOnTarget(const ModuleEvent& e) {
  return m_skill != nullptr ? m_skill->OnToolUsed(e) : 0;
}

int CEquipOther::OnPickCancelled(const ModuleEvent&) {
  if (m_skill != nullptr) m_skill->Disarm();
  return 0;
}

int CEquipOther::OnMessageAnswered(const ModuleEvent& e) {
  // The result tells whether the answer belonged to one of the tools' messages; others are left
  // with 0.
  return m_skill != nullptr ? m_skill->OnToolAnswer(e) : 0;
}

namespace {

CEquipOther* Module() { return CEquipOther::Active(); }

// --- Hooks.

int OnOtherBoxClosed(void* record, IWidget*) {
  const HookMessageBoxRecord box(record);
  CEquipOther* m = Module();
  // Any style-18 box answered with its first button leaves the mode, whoever showed it.
  if (box.valid() && m != nullptr && box.style() == 18 && box.button() == 1) m->SetMode(false);
  return 0;
}

int OnSplitToolClick(void* record, IWidget*) {
  const HookCellRecord click(record);
  CEquipOther* m = Module();
  if (!click.valid() || m == nullptr || !m->IsModeOn()) return 0;
  // A negative container or cell names no clicked slot, so the click is not taken and the split
  // target stays as it was.
  if (click.container() < 0 || click.cell() < 0) return 0;
  return m->ClickInSplitMode(click.container(), click.cell());
}

int OnOtherCursor(void* record, IWidget*) {
  CEquipOther* m = Module();
  HookCursorRecord cursor(record);
  // An armed tool goes before the split mode here. The record is marked as supplied first, then
  // the cursor is set through the hook variant of the call.
  if (m != nullptr && m->IsSkillActive()) {
    if (cursor.valid()) cursor.set_supplied(1);
    m->Skill()->ApplyCursorInHook();
    return 1;
  }
  if (!g_shared.split.on) return 0;
  if (g_shared.cursorHeld) return 1;  // the scripts keep the cursor meanwhile
  if (cursor.valid()) cursor.set_supplied(1);
  SetHookCursor(g_shared.ui, SplitCursor());
  return 1;
}

int OnOtherHook35(void* record, IWidget*) {
  const HookStageRecord stage(record);
  if (!stage.valid()) return 0;
  // Stage 0 only answers whether the value is nonzero. Stage 1 passes the value on as an event and
  // still returns 0.
  if (stage.stage() == 0) return stage.value() != 0 ? 1 : 0;
  if (stage.stage() == 1) {
    if (CEquipOther* m = Module())
      m->PostEvent(OtherCommandRequest.event, OtherCommandRequest.sub, stage.value(), 0, 0, 0);
  }
  return 0;
}

int OnOtherCellUse(void*, IWidget*) {
  CEquipOther* m = Module();
  if (m == nullptr || !m->IsSkillActive()) return 0;
  // Using a cell while a tool is armed puts the tool away and takes the use, so the same click
  // does not also use the item.
  m->Skill()->Disarm();
  return 1;
}

int OnOtherCancelMode(void* record, IWidget*) {
  CEquipOther* m = Module();
  if (m == nullptr || !m->IsModeOn()) return 0;
  const HookFlagRecord flag(record);
  // The flag tells the asker that a mode was cancelled. It is set only when the split mode was on;
  // otherwise the hook returns 0 and leaves the record untouched.
  if (flag.valid()) flag.set_flag(1);
  m->SetMode(false);
  return 1;
}

// --- Script functions.

int ScriptSetMode(lua_State* L) {
  // Lua gives 0 for a missing or non-numeric argument, so such a call means off.
  const bool on = lua_tonumber(L, 1) != 0;
  CEquipOther* m = Module();
  // Pushes 1 only when the mode really changed: asking for the state already in force, or entering
  // with an empty bag, pushes 0.
  lua_pushnumber(L, m != nullptr && m->SetMode(on) ? 1 : 0);
  return 1;
}

int ScriptConfirmSplit(lua_State*) {
  if (CEquipOther* m = Module()) m->ConfirmSplit();
  return 0;
}

int ScriptFinish(lua_State* L) {
  const int n = LuaIntArg(L, 1);
  if (CEquipOther* m = Module()) m->Finish(n);
  return 0;
}

int ScriptOpenPanel(lua_State* L) {
  const int n = LuaIntArg(L, 1);
  if (CEquipOther* m = Module()) m->OpenPanel(n, 0);
  return 0;
}

// An empty text, then the lowest level of the worn positions 0 to 5 (0 for an empty one).
int ScriptGetBonusText(lua_State* L) {
  // Starts above any real level so that the first position replaces it. Levels 7, 5, 9, 6 and 8
  // with one empty position give 0, because the empty one counts as level 0.
  int lowest = INT_MAX;
  for (int position = 0; position <= 5; ++position) {
    IItem* view = CellView(kContainerWorn, position);
    const uint8_t* record = EquipRecordOf(view);
    const int level = record != nullptr ? EquipRecordView(record).Level() : 0;
    if (level < lowest) lowest = level;
  }
  lua_pushstring(L, "");
  lua_pushnumber(L, lowest);
  return 2;
}

int ScriptHoldCursor(lua_State* L) {
  // Kept outside SplitMode on purpose of scope: SetMode resets the split state but not this flag,
  // so a script that holds the cursor must also release it.
  g_shared.cursorHeld = lua_tonumber(L, 1) != 0;
  return 0;
}

}  // namespace

int CEquipOther::OpenPanelByEvent(int index) {
  OpenPanel(kEventPanels[index].panel, kEventPanels[index].arg);
  return 1;
}

void CEquipOther::OpenPanel(int n, int arg) {
  // Script numbers come in unchecked, so the range test has to stand before the n - 1 index.
  if (n < 1 || n > kPanelCount) return;
  IModuleManager* owner = GetOwner();
  if (owner == nullptr) return;
  // A panel whose module is not registered is skipped silently, and the opener's own result is not
  // reported either.
  IModule* panel = owner->FindModule(kPanels[n - 1].name());
  if (panel != nullptr) kPanels[n - 1].open(panel, arg);
}

bool CEquipOther::IsSkillActive() { return m_skill != nullptr && m_skill->IsSkillActive(); }

bool CEquipOther::CheckItem(int, int container, int cell) {
  IItem* view = CellView(container, cell);
  // Passes only for an item that is present, unrestricted, has state bytes and carries a bound
  // flag of 0. Passing also shows the kMsgUnbound message with the template id, so this is not a
  // silent query.
  if (view == nullptr || view->IsRestricted()) return false;
  IItemObject* item = view->GetItemObject();
  const uint8_t* state = StateBytes(item);
  if (state == nullptr || ItemStateView(state).BoundFlag() != 0) return false;
  if (g_shared.messages != nullptr)
    g_shared.messages->ShowFormattedMessage(1, kMsgUnbound, OneIntFormat(), item->GetTemplateId());
  return true;
}

bool CEquipOther::SetMode(bool on) {
  // Repeating the current state reports false and changes nothing. The hooks and ConfirmSplit can
  // therefore call SetMode(false) without asking first.
  if (on == g_shared.split.on) return false;
  if (!on) {
    // Replacing the whole struct drops the chosen target together with the flag, so anything that
    // needs the target must read it before leaving the mode.
    g_shared.split = SplitMode{};
    SetCursor(g_shared.ui, LeavingCursor());
    return true;
  }
  // A missing bag refuses nothing; an empty one does.
  IItemContainer* bag = Bag();
  if (bag != nullptr && bag->HasItems() == 0) {
    ShowMessage(g_shared.messages, kMsgBagEmpty);
    return false;
  }
  // Entering starts from a clean state, so a target from an earlier round cannot be confirmed in
  // this one.
  g_shared.split = SplitMode{};
  g_shared.split.on = true;
  SetCursor(g_shared.ui, SplitCursor());
  RestoreCursor(g_shared.ui);
  FireUIEvent(g_shared.ui, kEventOpenWare, OneIntFormat(), 1);
  return true;
}

int CEquipOther::ClickInSplitMode(int container, int cell) {
  RestoreCursor(g_shared.ui);
  IItemContainer* bag = Bag();
  // Unlike SetMode, a missing bag is treated as an empty one here. The click is still taken, as on
  // every path of this method.
  if (bag == nullptr || bag->HasItems() == 0) {
    ShowMessage(g_shared.messages, kMsgBagEmpty);
    return 1;
  }
  IItemObject* item = CellItemOf(VarrowOf(g_shared.items), container, cell);
  IItem* view = ViewOf(item);
  // This test must precede the GetKind() call below, which goes through the item pointer.
  if (view == nullptr) return 1;
  const bool equipment = item->GetKind() == kKindEquipment;
  if (equipment && view->CanSplit()) {
    g_shared.split.target.container = container;
    g_shared.split.target.cell = cell;
    // ConfirmSplit sends nothing until this is set. A later valid click simply overwrites the
    // target, so the last one chosen counts.
    g_shared.split.targetChosen = true;
    ShowSplitConfirm(container, cell);
    return 1;
  }
  ShowMessage(g_shared.messages, equipment ? kMsgRefusesSplit : kMsgNotEquipment);
  return 1;
}

void CEquipOther::ShowSplitConfirm(int container, int cell) {
  IItemObject* item = CellItemOf(VarrowOf(g_shared.items), container, cell);
  IItem* view = ViewOf(item);
  if (g_shared.ui == nullptr || view == nullptr) return;
  int quality = view->GetQuality();
  // Out-of-range qualities are folded to 0 and so get the plain word.
  if (quality < 0 || quality > 4) quality = 0;
  // Without a template the name is empty.
  const uint8_t* tpl = item->GetTemplate();
  const std::string_view name = tpl != nullptr ? ItemTemplateView(tpl).Name() : std::string_view();
  // One byte more than the longest name and zero-filled, so the copied name ends in a zero even
  // when it uses all kNameBytes.
  char nameText[ItemTemplateView::kNameBytes + 1] = {};
  if (!name.empty()) std::memcpy(nameText, name.data(), name.size());
  char text[kConfirmBytes] = {};
  // A text longer than the buffer is cut and still terminated.
  std::snprintf(text, sizeof text, ConfirmFormat(), QualityWord(quality), nameText);
  // The text is placed between quotation marks in the event's arguments, so it is passed in quoted
  // form; the buffer allows four bytes for each byte of the text.
  const QuotedText<4 * kConfirmBytes> quoted(text);
  g_shared.ui->FireUIEvent(kEventOpenSplitDlg, SplitDialogFormat(), 1, quoted.c_str());
}

void CEquipOther::ConfirmSplit() {
  // Only a target chosen in this mode is handed over.
  if (g_shared.skillData != nullptr && g_shared.items != nullptr && g_shared.split.targetChosen) {
    // The tool, container and cell are stored before the event is posted, because the event itself
    // carries only the tool's template id.
    g_shared.skillData->SetUseItemId(kSplitTool);
    g_shared.skillData->SetUseContainer(g_shared.split.target.container);
    g_shared.skillData->SetUseCell(g_shared.split.target.cell);
    g_shared.skillData->SetUseExtra(-1);
    PostEvent(UseItemRequest.event, UseItemRequest.sub, kSplitTool, 0, 0, 0);
  }
  // Comes last because it clears the target read above. The mode ends even when nothing was
  // posted.
  SetMode(false);
}

void CEquipOther::Finish(int n) {
  // -1 is the plain way out: no fee test and no bag command.
  if (n == -1) {
    SetMode(false);
    return;
  }
  IItem* view = CellView(kContainerCursor, -1);
  // With nothing on the cursor the call has no effect and the mode stays on.
  if (view == nullptr) return;
  const int64_t money = MoneyOf(g_shared.items);
  const int cost = OperationCost(g_shared.items, view);
  // Compared unsigned, as the host's own money test does.
  if (view->HasSplitFee() &&
      static_cast<uint64_t>(money) < static_cast<uint64_t>(static_cast<int64_t>(cost))) {
    ShowMessage(g_shared.messages, kMsgFeeAboveMoney);
  } else if (CellView(kContainerWorn, view->GetEquipPos()) != nullptr) {
    if (IItemContainer* bag = Bag()) bag->ContainerCommand(0, -1);
  }
  SetMode(false);
}

void CEquipOther::AddMenuEntries(void* menu, int itemId, bool flag, int currentKind) {
  if (menu == nullptr || m_menuTable == nullptr) return;
  const int32_t key = itemId;
  // Only items with a row in the menu table get entries; the row's contents are not used.
  if (m_menuTable->LookupRow(&key, 4) == nullptr) return;
  // Numbers are given to the entries actually added, not to the kinds: if only kinds 50 and 14
  // match, they get 4000 and 4001.
  int command = kFirstMenuCommand;
  for (const auto& k : kMenuKinds) {
    const bool flagged =
        g_shared.itemFlags != nullptr && g_shared.itemFlags->HasItemFlag(itemId, k.kind);
    // A kind is offered when it is the current one and `flag` is off, or when the item carries its
    // flag whatever `flag` says.
    if (!((!flag && currentKind == k.kind) || flagged)) continue;
    // Read again for each entry, since the previous round raised it. Entries already in the menu
    // are kept and new ones go behind them.
    const int32_t count = ByteView(menu, kMenuHeaderBytes).S32(0);
    // The count is bounded before the entry's offset is formed, and the offset is worked out
    // in 64 bits: no count may bring it back inside the menu on a 32-bit build.
    if (count < 0 || count >= kMaxMenuEntries) return;
    // With two entries present the third starts at 4 + 2 * 23108 = 46220.
    const uint64_t at = kMenuHeaderBytes + uint64_t{kMenuEntryBytes} * static_cast<uint64_t>(count);
    ByteWriter out(menu, static_cast<size_t>(at + kMenuEntryBytes));
    const size_t e = static_cast<size_t>(at);
    const char* caption = MenuEntryTexts()[k.textIndex];
    out.Put32(0, static_cast<uint32_t>(count + 1));
    out.Put32(e, 0);
    out.Put32(e + 4, static_cast<uint32_t>(command++));
    // The caption is cut at 1024 bytes. The zero after it then falls at 1032 at the latest, the
    // byte just behind the text field.
    const size_t n = strnlen(caption, kMenuTextBytes);
    out.PutBytes(e + 8, caption, n);
    out.Put8(e + 8 + n, 0);
    out.Put8(e + 8 + kMenuTextBytes, 0);
    out.Put32(e + 23080, static_cast<uint32_t>(k.textIndex));
    out.Put32(e + 23084, 7);
    out.Put32(e + 23088, 0);
    out.Put32(e + 23092, 0);
    out.Put32(e + 23096, 3);
  }
}

namespace {

// Clamps to the 32-bit range but keeps the wide type, so callers can narrow the result without
// changing its value.
int64_t Saturated(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v; }

}  // namespace

namespace other {

int ItemScore(ITessen* items, const uint8_t* state) {
  static const int kWeights[5] = {0, 1, 2, 5, 9};
  const ByteView s(state, ItemStateView::kBytes);
  const int quality = s.S8(ItemStateAt::kFeeQuality);
  // Guards the kWeights index. The quality is read as a signed byte, so 255 arrives as -1 and is
  // rejected.
  if (quality < 0 || quality > 4) return -1;
  // Ten times the quality's weight, plus the square of each gem's level: quality 4 with gems of
  // level 3 and 5 scores 90 + 9 + 25 = 124.
  int64_t score = int64_t{kWeights[quality]} * 10;
  // Every socket entry the count names, within the equipment record the state holds.
  const EquipRecordView record = ItemStateView(state).Equip();
  for (int i = 0; i < record.SocketEntries(); ++i) {
    const int32_t gemId = record.Socket(i).GemTemplateId();
    const uint8_t* gem = TemplateOfId(items, gemId);
    // One unknown gem voids the whole score rather than being skipped; OperationCost then charges
    // 0.
    if (gem == nullptr) return -1;
    const int64_t level = ItemTemplateView(gem).Level();
    score += level * level;
  }
  return static_cast<int>(Saturated(score));
}

int OperationCost(ITessen* items, IItem* view) {
  IItemObject* item = ItemObjectOf(view);
  const uint8_t* state = StateBytes(item);
  if (state == nullptr) return 0;
  const int64_t score = ItemScore(items, state);
  // Covers the -1 of a failed score as well as a true 0, such as quality 0 without gems.
  if (score <= 0) return 0;
  const uint8_t* tpl = item->GetTemplate();
  if (tpl == nullptr) return 0;
  const int64_t k = ItemTemplateView(tpl).Bytes().S32(ItemTemplateAt::kFeeFactor);
  // score and k are within 32 bits, so their product fits 64 bits; the factor 15 may not.
  const int64_t product = score * k;
  // Tested before multiplying, because signed overflow is undefined. A score of 2,000,000,000 with
  // factor 1,000,000,000 gives 2e18, above the limit of about 6.1e17, so the cost is INT32_MAX.
  if (product > (INT64_MAX - 999) / 15) return INT32_MAX;
  if (product < INT64_MIN / 15) return INT32_MIN;
  // Adding 999 rounds a positive fee up: score 66 with factor 10 gives 660 * 15 = 9900, then 10899
  // / 1000 = 10.
  return static_cast<int>(Saturated((product * 15 + 999) / 1000));
}

}  // namespace other

}  // namespace gearloom
