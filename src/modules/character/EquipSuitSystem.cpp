/*
 * Keeps a player's saved equipment suits and lets the player view, edit, rename and put them on. A
 * suit is a map of item records by guid. Selecting one fills the preview container with copies of
 * its items, and the preview actor's model is then dressed from that container, not from the suit.
 * Edits touch the container, so a suit changes when StorePreviewIntoSuit reads it back, and the
 * requests to the server are built from the suit; hence the order store, save, equip. Hooks and
 * script functions reach the module through Active(), and the hosts sit in g_shared, filled at
 * start.
 */
#include "modules/character/EquipSuitSystem.h"

#include <cstdio>
#include <cstring>

#include "common/DecimalText.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"
#include "modules/character/WideInt.h"

namespace gearloom {

namespace suits {
// Filled by the lookups in kHosts at module start. A host that is not found may leave its pointer
// null, so the methods test the ones they can do without before using them.
Shared g_shared;
}  // namespace suits

using namespace suits;

namespace {

int OnSuitCellDrop(void* record, IWidget*);
int OnSuitCellDraw(void* record, IWidget*);
int OnSuitCellState(void* record, IWidget*);
int OnSuitCellUse(void* record, IWidget*);
int OnSuitTabClick(void* record, IWidget*);
int OnSuitTooltip(void* record, IWidget*);
int OnSuitAvatarDraw(void* record, IWidget* widget);
int ScriptSetBagPut(lua_State* L);
int ScriptSelect(lua_State* L);
int ScriptSaveAndEquip(lua_State* L);
int ScriptSave(lua_State* L);
int ScriptCopyWorn(lua_State* L);
int ScriptClearPreview(lua_State* L);
int ScriptRename(lua_State* L);
int ScriptRotatePreview(lua_State* L);
int ScriptEquip(lua_State* L);

// Stored texts of the module.
const char* SelectionEffectName() { return GL_STORED("res/uires/equipsuit/SuitSelect.eff"); }
const char* IconPath() { return GL_STORED("res/uires/equipsuit/SuitTab.gsa"); }
const char* NamedTableName() { return GL_STORED("EquipSuitRule"); }
const char* AvatarStateName() { return GL_STORED("Playing"); }
// Tab tooltips: (number, name, number) and (number, number).
const char* NamedTabFormat() { return GL_STORED("Suit %d: %s\nUse to put on suit %d"); }
const char* NumberTabFormat() { return GL_STORED("Suit %d\nUse to put on suit %d"); }

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kLabelSize = 12;
constexpr int kLabelAlignCentre = 4;

// Guards the indexing of m_suits and m_unshown. Script arguments, hook cells and server bytes pass
// through it before they serve as a suit index.
bool IsSuitIndex(int s) { return s >= 0 && s < kSuitCount; }

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. Low
// 5 and high 1 give 4294967301.
uint64_t GuidOf(uint32_t low, uint32_t high) { return static_cast<uint64_t>(high) << 32 | low; }

void SetGuidOf(IItemObject* item, uint64_t guid) {
  item->SetGuid(static_cast<uint32_t>(guid), static_cast<uint32_t>(guid >> 32));
}

// The state block of a copy the module makes itself, not copied from a live item: its
// position in the bag cell's byte, the template id, a stack of one, the bound flag; the rest 0.
void BuildState(uint8_t (&state)[ItemStateView::kBytes], int position, int templateId,
                uint8_t bound) {
  // Callers pass an uninitialised stack array, so Clear has to come before the fields are put;
  // otherwise the bytes not named here would carry stack contents into LoadState.
  ByteWriter out(state, sizeof state);
  out.Clear();
  out.Put8(ItemStateAt::kBagCell, static_cast<uint8_t>(position));
  out.Put32(ItemStateAt::kTemplateId, static_cast<uint32_t>(templateId));
  out.Put8(ItemStateAt::kStackCount, 1);
  out.Put8(ItemStateAt::kBound, bound);
}

const char* SetBagPutName() { return GL_STORED("lua_EquipSuit_SetBagPut"); }
const char* SelectName() { return GL_STORED("lua_EquipSuit_Select"); }
const char* SaveAndEquipName() { return GL_STORED("lua_EquipSuit_SaveAndEquip"); }
const char* SaveName() { return GL_STORED("lua_EquipSuit_Save"); }
const char* CopyWornName() { return GL_STORED("lua_EquipSuit_CopyWorn"); }
const char* ClearPreviewName() { return GL_STORED("lua_EquipSuit_ClearPreview"); }
const char* RenameName() { return GL_STORED("lua_EquipSuit_Rename"); }
const char* RotatePreviewName() { return GL_STORED("lua_EquipSuit_RotatePreview"); }
const char* EquipName() { return GL_STORED("lua_EquipSuit_Equip"); }

}  // namespace

// ---- Records ----

SuitItemRecord SuitItemRecord::Read(const ByteView& bytes, size_t offset) {
  // The guid is stored as two 32-bit halves, low half first; WriteTo keeps the same order, so a
  // record read from the server and saved again has the same bytes.
  SuitItemRecord r;
  r.position = bytes.U8(offset + kPositionAt);
  r.templateId = bytes.S32(offset + kTemplateIdAt);
  r.guid = GuidOf(bytes.U32(offset + kGuidAt), bytes.U32(offset + kGuidAt + 4));
  return r;
}

bool SuitItemRecord::WriteTo(ByteWriter& out, size_t offset) const {
  // The range of the whole record is tested before the first write, so a record that does not fit
  // leaves the buffer untouched instead of half written.
  if (!out.Has(offset, kBytes)) return false;
  out.Put8(offset + kPositionAt, position);
  out.Put32(offset + kTemplateIdAt, static_cast<uint32_t>(templateId));
  out.Put32(offset + kGuidAt, static_cast<uint32_t>(guid));
  out.Put32(offset + kGuidAt + 4, static_cast<uint32_t>(guid >> 32));
  return true;
}

// Two different events lead to DropPreviewActor, and service replies lead to RetryPendingPut,
// which is how a put held back by an item lock gets finished later.
const EventMapEntry<CEquipSuitSystem> CEquipSuitSystem::kEventMap[] = {
    {ModuleStart, &CEquipSuitSystem::OnModuleStart},
    {ModuleStop, &CEquipSuitSystem::OnModuleStop},
    {ItemMessage, &CEquipSuitSystem::OnSuitServerMessage},
    {ServerMessage3, &CEquipSuitSystem::DropPreviewActor},
    {ActorEvent103, &CEquipSuitSystem::DropPreviewActor},
    {IgnoredEvent, &CEquipSuitSystem::OnIgnoredEvent},
    {ServiceReply, &CEquipSuitSystem::RetryPendingPut},
    {},
};

namespace {

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel),
    HostLookup::Stored(&hostname::PacketHost, &g_shared.packets),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tip),
    HostLookup::Stored(&hostname::ClockHost, &g_shared.clock),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.cadrix, kLineTables),
    HostLookup::Stored(&hostname::ViewRectHost, &g_shared.viewRect, kLineViewRect),
    HostLookup::Stored(&hostname::EffectHost, &g_shared.effects, kLineEffects),
    HostLookup::Stored(&hostname::ItemLockHost, &g_shared.itemLocks, kLineItemLock),
    HostLookup::Stored(&hostname::EntityHost, &g_shared.entities, kLineEntities),
    HostLookup::Stored(&hostname::IdPairHost, &g_shared.idPairs),
};

// The draw handler is registered once for the shortcut bar and once for the suit tabs, and
// DrawSuitCell tells them apart by the record's container. The handlers registered with 0 sort out
// the container themselves.
const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnSuitCellDrop, 0},
    {kHookCellDraw, &OnSuitCellDraw, kContainerShortcuts},
    {kHookCellDraw, &OnSuitCellDraw, kContainerSuitTabs},
    {kHookCellStateQuery, &OnSuitCellState, 0},
    {kHookCellUse, &OnSuitCellUse, 0},
    {kHookCellClick, &OnSuitTabClick, 0},
    {kHookCellTooltip, &OnSuitTooltip, 0},
    {kHookWidgetFrameDraw, &OnSuitAvatarDraw, kAvatarWidget},
};

const ScriptFunction kFunctions[] = {
    {&SetBagPutName, &ScriptSetBagPut},
    {&SelectName, &ScriptSelect},
    {&SaveAndEquipName, &ScriptSaveAndEquip},
    {&SaveName, &ScriptSave},
    {&CopyWornName, &ScriptCopyWorn},
    {&ClearPreviewName, &ScriptClearPreview},
    {&RenameName, &ScriptRename},
    {&RotatePreviewName, &ScriptRotatePreview},
    {&EquipName, &ScriptEquip},
};

// The selection effect exists before the hooks that draw it are registered.
void AfterLookups(IModule& module) {
  // Creating the effect needs the effect host, which the lookups have filled by now. The downcast
  // holds because this function is handed over in CEquipSuitSystem's own Registrations.
  static_cast<CEquipSuitSystem&>(module).CreateSelectionEffect();
}

}  // namespace

// A suit's index equals its place in the array from the start, before any server list arrives: the
// rename and equip messages send suit.index, not the array position.
CEquipSuitSystem::CEquipSuitSystem() : m_icon{{&IconPath, &m_suitIcon}} {
  for (int i = 0; i < kSuitCount; ++i) m_suits[i].index = i;
}

CEquipSuitSystem::~CEquipSuitSystem() = default;

// Start and stop both work from this one description, so a host, hook, function or image added to
// the tables above is known to both.
ModuleStartup CEquipSuitSystem::Registrations() const {
  return ModuleStartup(kSourcePath, HostCheck::kSoft)
      .Closing<CEquipSuitSystem, &CEquipSuitSystem::CloseAtStop>()
      .Hosts(kHosts)
      .AfterLookups(&AfterLookups)
      .Quorel(&g_shared.quorel)
      .FunctionsFirst()
      .Functions(kFunctions)
      .Hooks(kHooks)
      .Images(&g_shared.render, m_icon);
}

int CEquipSuitSystem::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Registrations());

  IModuleManager* manager = Manager();
  auto* named = HostCast<CTableByNameHost>(
      manager != nullptr ? manager->FindModule(hostname::TableByNameHost()) : nullptr);
  if (named != nullptr) named->GetTable(NamedTableName());

  // A start begins without a preview actor, with bag puts switched off and no lock state. The
  // suits and the current index are not reset here.
  m_preview = PreviewActor{};
  m_bagPutEnabled = 0;
  m_lockState = 0;
  return 0;
}

int CEquipSuitSystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Registrations());
  return 0;
}

// The preview's copies go with the module.
void CEquipSuitSystem::CloseAtStop() {
  // Registered through Closing in Registrations. An already empty container is left alone.
  IItemContainer* preview = Preview();
  if (preview != nullptr && preview->HasItems() != 0) preview->ClearAll();
}

// Handles two commands and ignores the rest. A rename answer commits m_pendingName, so until the
// server answers the suit keeps its old name. A list answer fills the suits named in it and then
// redraws the preview model.
int CEquipSuitSystem::OnSuitServerMessage(const ModuleEvent& e) {
  // Header: 0 u16 0 | 2 u8 type 8 | 3 u32 command | 7 s8 SuitList record count | 8 records
  const void* message = reinterpret_cast<const void*>(e.p2);
  // Eight bytes reach exactly as far as the count at offset 7, so the header can be judged before
  // the length of the whole message is known.
  const ByteView head(message, 8);
  if (!head.Present() || head.U16(0) != 0 || head.U8(2) != kMessageType) return 0;
  const uint32_t command = head.U32(3);
  if (command == kCommandRename) {
    std::snprintf(m_suits[m_currentSuit].name, kNameBytes, "%s", m_pendingName);
    return 0;
  }
  if (command != kCommandList) return 0;

  // SuitListRecord, 255 bytes: 0 s8 suit index | 1 char[32] name | 33 s8 item count n |
  //   34 n x SuitItemRecord (17 fill the record) | up to 254 not read
  constexpr size_t kRecordBytes = 255;
  // The items start at 34 and take 13 bytes each (1 position, 4 template id, 8 guid): (255 - 34) /
  // 13 = 17.
  constexpr int kRecordItems = 17;
  // The count is signed. Zero or a negative value gives a view of the header alone and no loop
  // pass; a count of 3 gives 8 + 3 * 255 = 773 bytes, with records at 8, 263 and 518.
  const int count = head.S8(7);
  const ByteView list(message, 8 + kRecordBytes * static_cast<size_t>(count > 0 ? count : 0));
  for (int k = 0; k < count; ++k) {
    const ByteView record = list.Sub(8 + kRecordBytes * static_cast<size_t>(k), kRecordBytes);
    const int i = record.S8(0);
    // A record with an index out of range is skipped alone; the fixed stride of 255 bytes still
    // finds the next one.
    if (!IsSuitIndex(i)) continue;
    SuitRecord& suit = m_suits[i];
    suit.valid = 1;
    suit.index = i;
    // At most kNameBytes - 1 bytes are taken, and the field is zeroed before the copy, so the
    // stored name keeps its terminating zero even at full length.
    const std::string_view name = record.Text(1, kNameBytes - 1);
    std::memset(suit.name, 0, kNameBytes);
    std::memcpy(suit.name, name.data(), name.size());
    // The count byte could claim more items than the record holds.
    const int n = record.S8(33);
    // Clamps to 0..17: a count of -3 reads nothing, a count of 40 reads 17.
    const int items = n <= 0 ? 0 : n > kRecordItems ? kRecordItems : n;
    for (int j = 0; j < items; ++j) {
      const SuitItemRecord item =
          SuitItemRecord::Read(record, 34 + SuitItemRecord::kBytes * static_cast<size_t>(j));
      // The guid is the key, so a record with a guid already in the suit replaces the earlier one
      // instead of adding a second.
      suit.items[item.guid] = item;
    }
  }
  // Dresses the model from what the preview container holds now; the received suits are not loaded
  // into the container until one is selected.
  RefreshPreviewModel();
  return 0;
}

// Id, actor and model are forgotten together, because EnsurePreviewActor creates nothing while a
// model is still recorded. The next refresh looks the actor up afresh.
int CEquipSuitSystem::DropPreviewActor(const ModuleEvent&) {
  // The host owns the actor; it is only forgotten here.
  m_preview = PreviewActor{};
  return 0;
}

int CEquipSuitSystem::OnIgnoredEvent(const ModuleEvent&) { return 0; }

// Runs the put again from its beginning with the remembered arguments, so the item, its wear check
// and its lock are all examined anew. The arguments are passed by value, which matters because the
// call overwrites m_pendingPut.
int CEquipSuitSystem::RetryPendingPut(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Succeeded() || reply.Operation() != kPutOperation) return 0;
  PutBagItemIntoSuit(m_pendingPut.bagCell, m_pendingPut.sourceCode, m_pendingPut.targetContainer,
                     m_pendingPut.position);
  return 0;
}

namespace {

CEquipSuitSystem* Module() { return CEquipSuitSystem::Active(); }

// ---- Hooks ----

int OnSuitCellDrop(void* record, IWidget*) {
  // A result of 1 ends the drop here; 0 leaves it to the host. The cases are tested in order, and
  // the later ones count on the earlier ones having returned.
  const HookDropRecord drop(record);
  CEquipSuitSystem* m = Module();
  if (!drop.valid() || m == nullptr) return 0;
  const int from = drop.sourceContainer(), to = drop.targetContainer();
  // Moving a copy between preview cells is swallowed: a copy's cell is its equip position, so it
  // cannot lie in another one.
  if (from == kContainerSuitPreview && to == kContainerSuitPreview) return 1;
  if (from == kContainerBag && to == kContainerSuitPreview) {
    m->PutBagItemIntoSuit(drop.sourceCell(), kContainerBag, kContainerSuitPreview,
                          drop.targetCell());
    return 1;
  }
  if (from == kContainerSuitPreview && (to == kContainerSuitDropTarget || to == kContainerBag)) {
    m->RemoveFromPreview(drop.sourceCell());
    return 1;
  }
  // A drop on a shortcut slot frees it; the host binds the dragged tab through BindShortcut.
  if (to == kContainerShortcuts && from != kContainerShortcuts) {
    m->UnbindSlot(drop.targetCell());
    return 0;
  }
  // A tab dropped anywhere but on the shortcut bar is taken as handled, so nothing happens to it;
  // other drops are not this module's business.
  return from == kContainerSuitTabs ? 1 : 0;
}

int OnSuitCellDraw(void* record, IWidget*) {
  if (CEquipSuitSystem* m = Module()) m->DrawSuitCell(record);
  return 0;
}

int OnSuitCellState(void* record, IWidget*) {
  CellStateAnswer answer;
  answer.flag26 = 1;  // a tab may be dragged onto the shortcut bar
  return AnswerCellState(record, kContainerSuitTabs, answer);
}

int OnSuitCellUse(void* record, IWidget*) {
  const HookCellRecord use(record);
  CEquipSuitSystem* m = Module();
  if (!use.valid() || m == nullptr) return 0;
  const int cell = use.cell();
  switch (use.container()) {
    case kContainerShortcuts:
      m->ActivateShortcut(cell);
      return 0;  // the host goes on with its own use of the slot
    case kContainerSuitPreview:
      m->RemoveFromPreview(cell);
      return 1;
    case kContainerSuitTabs:
      // The order matters. SelectSuit makes the suit current and loads the preview, storing reads
      // that preview back, SendSaveSuit sends the current suit, and the equip messages come last,
      // from the suit just stored.
      if (IsSuitIndex(cell)) {
        m->SelectSuit(cell);
        m->StorePreviewIntoSuit(cell);
        m->SendSaveSuit();
        m->SendEquipSuitItems(cell);
      }
      return 1;
    case kContainerBag: {
      // Using a bag item puts it into the preview only while a script has switched this on;
      // otherwise the host's normal use goes ahead.
      if (m->IsBagPutEnabled() == 0) return 0;
      IVarrow* varrow = m->Items();
      IItemObject* item = CellItemOf(varrow, kContainerBag, cell);
      // Items that are not equipment stay with the host. Equipment is claimed with 1 even if the
      // put is then refused, so it is not used in the ordinary way as well.
      if (item == nullptr || item->GetKind() != kKindEquipment) return 0;
      // The item's own equip position is passed as the target, so the position test in
      // PutBagItemIntoSuit holds here; a drop passes the cell it landed on, which may differ.
      if (IItem* view = item->GetView())
        m->PutBagItemIntoSuit(cell, kContainerBag, kContainerSuitPreview, view->GetEquipPos());
      return 1;
    }
    default:
      return 0;
  }
}

int OnSuitTabClick(void* record, IWidget*) {
  const HookCellRecord click(record);
  CEquipSuitSystem* m = Module();
  if (!click.valid() || m == nullptr || click.container() != kContainerSuitTabs) return 0;
  if (IsSuitIndex(click.cell())) {
    m->SelectSuit(click.cell());
    RestoreCursor(g_shared.quorel);
  }
  return 1;
}

int OnSuitTooltip(void* record, IWidget*) {
  CEquipSuitSystem* m = Module();
  return m != nullptr ? m->WriteTooltip(record) : 0;
}

int OnSuitAvatarDraw(void* record, IWidget* widget) {
  CEquipSuitSystem* m = Module();
  return m != nullptr ? m->DrawAvatar(record, widget) : 0;
}

// ---- Script functions ----

int ScriptSetBagPut(lua_State* L) {
  // Just the value 1 switches bag puts on; 0, 2 or any other number switches them off.
  const int on = LuaIntArg(L, 1);
  if (CEquipSuitSystem* m = Module()) m->SetBagPutEnabled(on == 1);
  return 0;
}

int ScriptSelect(lua_State* L) {
  const int s = LuaIntArg(L, 1);
  CEquipSuitSystem* m = Module();
  if (m != nullptr && IsSuitIndex(s)) m->SelectSuit(s);
  return 0;
}

int ScriptSaveAndEquip(lua_State*) {
  if (CEquipSuitSystem* m = Module()) {
    // Storing comes first because both requests are built from the suit record and would otherwise
    // send the suit as it was before the player's edits.
    m->StorePreviewIntoSuit(m->CurrentSuit());
    m->SendSaveSuit();
    m->SendEquipSuitItems();
  }
  return 0;
}

int ScriptSave(lua_State*) {
  if (CEquipSuitSystem* m = Module()) {
    m->StorePreviewIntoSuit(m->CurrentSuit());
    m->SendSaveSuit();
  }
  return 0;
}

int ScriptCopyWorn(lua_State*) {
  if (CEquipSuitSystem* m = Module()) m->CopyWornIntoPreview();
  return 0;
}

int ScriptClearPreview(lua_State*) {
  if (CEquipSuitSystem* m = Module()) m->ClearPreview();
  return 0;
}

int ScriptRename(lua_State* L) {
  size_t length = 0;
  const char* name = lua_tolstring(L, 1, &length);
  if (CEquipSuitSystem* m = Module()) m->Rename(name, length);
  return 0;
}

int ScriptRotatePreview(lua_State* L) {
  const int mode = LuaIntArg(L, 1);
  const int degrees = LuaIntArg(L, 2);
  if (CEquipSuitSystem* m = Module()) m->Rotate(mode, degrees);
  return 0;
}

int ScriptEquip(lua_State* L) {
  const int s = LuaIntArg(L, 1);
  CEquipSuitSystem* m = Module();
  if (m == nullptr || !IsSuitIndex(s)) return 0;
  // Unlike the use of a tab, this neither stores nor saves: it shows the suit and asks for its
  // items to be put on.
  m->SelectSuit(s);
  m->SendEquipSuitItems();
  return 0;
}

}  // namespace

// ---- Own operations ----

void CEquipSuitSystem::CreateSelectionEffect() {
  // Without the effect host no effect is made, and the tabs are then drawn without the selection
  // mark.
  if (g_shared.effects == nullptr) return;
  const int offset[2] = {0, 0};
  m_selectionEffect =
      g_shared.effects->CreateUIEffect(SelectionEffectName(), offset, 100, 0, kWhite);
}

int CEquipSuitSystem::SetSelectionEffectParam(int a) {
  if (m_selectionEffect != nullptr) m_selectionEffect->SetEffectParam(a);
  return 1;
}

IVarrow* CEquipSuitSystem::Items() const { return VarrowOf(g_shared.tessen); }

IItemContainer* CEquipSuitSystem::Preview() const {
  IVarrow* varrow = Items();
  return ContainerOf(varrow, kContainerSuitPreview);
}

// Searches cell by cell for a live item with this guid, worn equipment before the bag. The two
// results are written only when it returns true, so callers must not rely on them after a failure.
bool CEquipSuitSystem::Locate(uint64_t guid, bool searchWorn, int* container, int* cell) const {
  IVarrow* varrow = Items();
  if (varrow == nullptr) return false;
  const int order[2] = {kContainerWorn, kContainerBag};
  // Without searchWorn the loop starts at index 1 and looks through the bag alone.
  for (int k = searchWorn ? 0 : 1; k < 2; ++k) {
    IItemContainer* c = varrow->GetContainer(order[k], 0);
    const int cells = c != nullptr ? c->CellCount() : 0;
    for (int i = 0; i < cells; ++i) {
      IItemObject* item = varrow->GetCellItem(order[k], 0, i);
      if (item == nullptr || item->GetGuid() != guid) continue;
      *container = order[k];
      *cell = i;
      return true;
    }
  }
  return false;
}

// An item counts as owned when it is worn or lies in the bag; other containers are not searched.
int CEquipSuitSystem::IsItemOwned(uint32_t guidLow, uint32_t guidHigh) {
  int container = 0, cell = 0;
  return Locate(GuidOf(guidLow, guidHigh), true, &container, &cell) ? 1 : 0;
}

// The three results are optional and stay untouched when nothing is found. The sub index is
// reported as 0, the one Locate searches.
int CEquipSuitSystem::FindItem(uint32_t guidLow, uint32_t guidHigh, int* container, int* sub,
                               int* cell, bool searchWorn) {
  int c = 0, i = 0;
  if (!Locate(GuidOf(guidLow, guidHigh), searchWorn, &c, &i)) return 0;
  if (container != nullptr) *container = c;
  if (sub != nullptr) *sub = 0;
  if (cell != nullptr) *cell = i;
  return 1;
}

int CEquipSuitSystem::SuitOfShortcut(int slot) {
  // As unsigned, -1 becomes 4294967295, so one comparison rejects both negative and too large
  // slots. This matters because a suit without a shortcut stores -1: without the test, slot -1
  // would match the first unbound suit.
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kShortcutSlots)) return -1;
  for (int s = 0; s < kSuitCount; ++s)
    if (m_suits[s].shortcut == slot) return s;
  return -1;
}

// A negative suit frees the slot; a valid one takes it. A suit holds one slot, so binding it again
// moves it. The slot is not taken from another suit here; OnSuitCellDrop frees it before the host
// binds.
void CEquipSuitSystem::BindShortcut(int slot, int suit) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kShortcutSlots)) return;
  if (suit < 0) {
    for (SuitRecord& r : m_suits)
      if (r.shortcut == slot) r.shortcut = -1;
  } else if (suit < kSuitCount) {
    m_suits[suit].shortcut = slot;
  }
}

// A slot that is out of range or bound to no suit yields -1 and nothing changes.
void CEquipSuitSystem::UnbindSlot(int slot) {
  const int s = SuitOfShortcut(slot);
  if (s >= 0) m_suits[s].shortcut = -1;
}

int CEquipSuitSystem::ActivateShortcut(int slot) {
  const int s = SuitOfShortcut(slot);
  if (IsSuitIndex(s) && IsStarted()) {  // a stopped module sends nothing
    SelectSuit(s);
    SendEquipSuitItems(s);
  }
  return 1;
}

// Asks the server about the bag item of the remembered put. A successful reply with the same
// operation code is what RetryPendingPut waits for. Container and cell are cut to their low bytes
// for the item reference.
int CEquipSuitSystem::SendPendingPut() {
  if (!IsStarted()) return 0;  // a stopped module sends nothing
  m_pendingPutPayload.Reset(kPutOperation);
  m_pendingPutPayload.PutRef(PutRequestAt::kItem, ItemRef::Make(m_pendingPut.sourceCode & 0xFF,
                                                                m_pendingPut.bagCell & 0xFF, 1));
  return SendRequest(*this, kPutService, m_pendingPutPayload);
}

// The low byte is taken as signed: 200 becomes -56 and 255 becomes -1.
void CEquipSuitSystem::SetPreviewVariant(int value) {
  if (m_preview.actor != nullptr)
    m_preview.actor->SetAppearanceA(static_cast<int8_t>(value & 0xFF));
  RefreshPreviewModel();
}

// ---- Requests ----

void CEquipSuitSystem::SendMessage(const uint8_t* buffer) {
  SendPacketMessage(g_shared.packets, g_shared.idPairs, kMessageType, buffer);
}

void CEquipSuitSystem::SendSaveSuit() {
  // The buffer starts zeroed, so a name shorter than its field is followed by zeros and unused
  // item places are zero too.
  uint8_t buffer[kMessageBytes] = {};
  ByteWriter out(buffer, sizeof buffer);
  SuitRecord& suit = m_suits[m_currentSuit];
  out.Put8(SaveSuitMessageAt::kCommand, kCommandSave);
  out.Put8(SaveSuitMessageAt::kSuit, static_cast<uint8_t>(m_currentSuit));
  out.PutBytes(SaveSuitMessageAt::kName, suit.name, strnlen(suit.name, kNameBytes - 1));
  size_t n = 0;
  for (const auto& entry : suit.items) {
    // Items beyond kMaxSaveItems are left out of the message. The count is written after the loop,
    // when the number of records put is known.
    if (n == kMaxSaveItems) break;
    entry.second.WriteTo(out, SaveSuitMessageAt::kItems + SuitItemRecord::kBytes * n);
    ++n;
  }
  out.Put8(SaveSuitMessageAt::kCount, static_cast<uint8_t>(n));
  // From here on the suit counts as known to the server, and Rename no longer saves it first.
  suit.valid = 1;
  SendMessage(buffer);
}

void CEquipSuitSystem::SendEquipSuitItems(int namedSuit) {
  // An index outside the suit range stands for the current suit.
  const SuitRecord& suit = m_suits[IsSuitIndex(namedSuit) ? namedSuit : m_currentSuit];
  IVarrow* varrow = Items();
  uint8_t buffer[kMessageBytes] = {};
  ByteWriter out(buffer, sizeof buffer);
  out.Put8(EquipSuitItemMessageAt::kCommand, kCommandEquip);
  // Sends one message per item that can be put on now. The buffer is reused: the command stays,
  // and the five fields below it are overwritten for each item.
  for (const auto& entry : suit.items) {
    int container = 0, cell = 0;
    // Looks in the bag alone: an item already worn needs no request, and one the player no longer
    // has is skipped.
    if (!Locate(entry.first, false, &container, &cell)) continue;
    IItemObject* item = ContainerItem(varrow, container, cell);
    IItem* view = ViewOf(item);
    IItemObject* object = ItemObjectOf(view);
    if (object == nullptr) continue;
    // An item that fails a wear check or has locked units is passed over without stopping the rest
    // of the suit.
    if (view->CheckWear(1, 0) == 0 || !view->CheckWearState() ||
        object->GetProp(kPropLockedUnits) != 0)
      continue;
    out.Put8(EquipSuitItemMessageAt::kContainer, static_cast<uint8_t>(container));
    out.Put8(EquipSuitItemMessageAt::kCell, static_cast<uint8_t>(cell));
    out.Put8(EquipSuitItemMessageAt::kSub, 0);
    out.Put8(EquipSuitItemMessageAt::kPosition, entry.second.position);
    out.Put8(EquipSuitItemMessageAt::kSuit, static_cast<uint8_t>(suit.index));
    SendMessage(buffer);
  }
}

void CEquipSuitSystem::SendRenameSuit() {
  uint8_t buffer[kMessageBytes] = {};
  ByteWriter out(buffer, sizeof buffer);
  out.Put8(RenameSuitMessageAt::kCommand, kCommandRename);
  out.Put8(RenameSuitMessageAt::kSuit, static_cast<uint8_t>(m_suits[m_currentSuit].index));
  out.PutBytes(RenameSuitMessageAt::kName, m_pendingName, strnlen(m_pendingName, kNameBytes - 1));
  SendMessage(buffer);
}

void CEquipSuitSystem::Rename(const char* name, size_t length) {
  if (name != nullptr && length <= kRenameLimit) {
    std::memset(m_pendingName, 0, kNameBytes);
    // The name goes in as an argument, not as the format, so a percent sign typed by the player
    // stays plain text.
    std::snprintf(m_pendingName, kNameBytes, OneStringFormat(), name);
  }
  // A suit that came neither from a server list nor from an earlier save is saved first, so the
  // rename that follows refers to a suit the server has been sent.
  if (m_suits[m_currentSuit].valid == 0) SendSaveSuit();
  SendRenameSuit();
}

void CEquipSuitSystem::Rotate(int mode, int degrees) {
  // Mode 0 sets the angle as given, without reducing it; any other mode turns by the given
  // degrees.
  if (mode == 0) {
    m_previewAngle = degrees;
    return;
  }
  // Wider than int, so no sum overflows; the remainder keeps the sign of the sum.
  const int64_t sum = static_cast<int64_t>(m_previewAngle) + degrees + 360;
  // From 350, turning by 30 gives 740 % 360 = 20; from 10, turning by -45 gives 325. A larger step
  // back can stay negative: from 0, -400 gives -40.
  m_previewAngle = static_cast<int>(sum % 360);
}

// ---- The preview ----

void CEquipSuitSystem::SelectSuit(int s) {
  // Loading builds copies with bare states, the sync overwrites those with the states of the live
  // items, and the model comes last because it reads the refine levels from the copies.
  if (!IsSuitIndex(s)) return;
  m_currentSuit = s;
  LoadSuitIntoPreview(s);
  SyncPreviewStates();
  RefreshPreviewModel();
}

void CEquipSuitSystem::LoadSuitIntoPreview(int s) {
  ITessen* tessen = g_shared.tessen;
  IItemContainer* preview = Preview();
  if (!IsSuitIndex(s) || tessen == nullptr || preview == nullptr) return;
  preview->ClearAll();
  // Remembers, for this suit, the records that get no copy, so that storing the preview later does
  // not lose them. It is rebuilt on every load.
  std::vector<SuitItemRecord>& unshown = m_unshown[s];
  unshown.clear();
  for (const auto& entry : m_suits[s].items) {
    const SuitItemRecord& r = entry.second;
    IItemObject* copy = nullptr;
    // A position outside the model's parts or a template that is not equipment gets no copy; a
    // failed CreateItem ends in the same list.
    if (r.position < kPositions && tessen->GetTemplateKind(r.templateId) == kKindEquipment)
      copy = tessen->CreateItem(kKindEquipment, r.templateId);
    if (copy == nullptr) {
      unshown.push_back(r);
      continue;
    }
    uint8_t state[ItemStateView::kBytes];
    // The record holds no more than position, template and guid, so the copy is marked bound by
    // default; SyncPreviewStates replaces this when the player has the item.
    BuildState(state, r.position, r.templateId, 1);
    SetGuidOf(copy, r.guid);
    copy->LoadState(state, ItemStateView::kBytes);
    preview->PutItem(r.position, copy, 1);
  }
}

void CEquipSuitSystem::StorePreviewIntoSuit(int s) {
  IItemContainer* preview = Preview();
  // Leaving before the clear below means that without a preview container the suit keeps its
  // items.
  if (!IsSuitIndex(s) || preview == nullptr) return;
  SuitRecord& suit = m_suits[s];
  suit.items.clear();
  const int cells = preview->CellCount();
  for (int i = 0; i < cells; ++i) {
    IItemObject* p = preview->GetItem(i);
    IItem* view = ViewOf(p);
    if (view == nullptr) continue;
    SuitItemRecord r;
    // The cell number is the equip position, which is why copies must be put into the cell of
    // their own position.
    r.position = static_cast<uint8_t>(i);
    r.templateId = p->GetTemplateId();
    r.guid = p->GetGuid();
    // The copy is marked as owned when the player wears the item or has it in the bag.
    if (IsItemOwned(static_cast<uint32_t>(r.guid), static_cast<uint32_t>(r.guid >> 32)) != 0)
      view->MarkOwned(1, 0);
    suit.items[r.guid] = r;
  }
  // What the preview could not show stays in the suit, unless its position is taken now.
  for (const SuitItemRecord& r : m_unshown[s]) {
    const bool taken = r.position < cells && preview->GetItem(r.position) != nullptr;
    // A record for position 4 comes back if cell 4 is empty and is dropped if the player has put
    // something there. A guid already stored from the preview wins over the remembered record.
    if (!taken && suit.items.find(r.guid) == suit.items.end()) suit.items[r.guid] = r;
  }
}

// Gives each copy the state of the live item with the same guid, worn or in the bag, so it shows
// the item as it is now. Copies of items the player no longer has keep the state they were built
// with.
void CEquipSuitSystem::SyncPreviewStates() {
  IItemContainer* preview = Preview();
  IVarrow* varrow = Items();
  if (preview == nullptr) return;
  const int sources[2] = {kContainerWorn, kContainerBag};
  for (int i = 0; i < preview->CellCount(); ++i) {
    IItemObject* p = preview->GetItem(i);
    if (p == nullptr) continue;
    const uint64_t guid = p->GetGuid();
    for (int source : sources) {
      IItemContainer* c = varrow->GetContainer(source, 0);
      const int cells = c != nullptr ? c->CellCount() : 0;
      for (int cell = 0; cell < cells; ++cell) {
        IItemObject* live = c->GetItem(cell);
        if (live == nullptr || live->GetGuid() != guid) continue;
        if (const uint8_t* state = live->GetState()) p->LoadState(state, ItemStateView::kBytes);
        // The view is refreshed after the new state is loaded, so that it is worked out from that
        // state.
        if (IItem* view = p->GetView()) g_shared.tessen->RefreshItemView(view, 0);
      }
    }
  }
}

void CEquipSuitSystem::PutBagItemIntoSuit(int bagCell, int sourceContainer, int targetContainer,
                                          int position) {
  IVarrow* varrow = Items();
  if (sourceContainer != kContainerBag || varrow == nullptr) return;
  IItemObject* item = varrow->GetCellItem(kContainerBag, 0, bagCell);
  IItem* view = item != nullptr && item->GetKind() == kKindEquipment ? item->GetView() : nullptr;
  if (view == nullptr || view->CheckWear(1, 1) == 0) return;
  // Recorded before the lock is asked about, because a held item ends this call early and
  // RetryPendingPut needs these arguments to repeat it.
  m_pendingPut = PendingPut{kContainerBag, bagCell, targetContainer, position};
  m_lockState = 0;
  if (g_shared.itemLocks == nullptr) return;
  m_lockState = g_shared.itemLocks->CheckItemLock(0, 1, bagCell);
  if (m_lockState != 0) return;  // held: the put stays pending until the server frees it
  // An item goes into its own equip position or nowhere; a drop on another preview cell ends here.
  if (view->GetEquipPos() != position) return;

  IItemContainer* preview = Preview();
  if (preview == nullptr) return;
  IItemObject* copy = g_shared.tessen->CreateItem(kKindEquipment, item->GetTemplateId());
  if (copy == nullptr) return;
  const ItemStateView live(item->GetState());
  uint8_t state[ItemStateView::kBytes];
  // The copy takes just the bound flag from the live state; the position in it is the preview
  // cell, not the bag cell the item lies in.
  BuildState(state, position, item->GetTemplateId(), live.BoundFlag());
  SetGuidOf(copy, item->GetGuid());
  copy->LoadState(state, ItemStateView::kBytes);
  // The cell is emptied first, so a new item replaces the one shown there.
  preview->ClearCell(position);
  preview->PutItem(position, copy, 1);
  RefreshPreviewModel();
}

void CEquipSuitSystem::CopyWornIntoPreview() {
  IVarrow* varrow = Items();
  IItemContainer* worn = ContainerOf(varrow, kContainerWorn);
  IItemContainer* preview = Preview();
  if (worn == nullptr || preview == nullptr) return;
  preview->ClearAll();
  // The preview now shows worn equipment instead of a loaded suit; records left over from a load
  // would otherwise be added to it on the next store.
  ForgetUnshown();
  for (int i = 0; i < worn->CellCount(); ++i) {
    IItemObject* w = worn->GetItem(i);
    if (w == nullptr) continue;
    IItemObject* copy = g_shared.tessen->CreateItem(kKindEquipment, w->GetTemplateId());
    if (copy == nullptr) continue;
    SetGuidOf(copy, w->GetGuid());
    // Here the whole live state is copied, so refine levels show at once without a sync. The worn
    // cell number serves as the preview cell.
    if (const uint8_t* state = w->GetState()) copy->LoadState(state, ItemStateView::kBytes);
    preview->PutItem(i, copy, 1);
  }
  RefreshPreviewModel();
}

// Empties the display; the suit record itself keeps its items until the preview is stored.
void CEquipSuitSystem::ClearPreview() {
  IItemContainer* preview = Preview();
  if (preview == nullptr) return;
  preview->ClearAll();
  ForgetUnshown();
  RefreshPreviewModel();
}

// The preview shows no load any more: what a load could not show is not added back on save.
void CEquipSuitSystem::ForgetUnshown() {
  for (std::vector<SuitItemRecord>& unshown : m_unshown) unshown.clear();
}

// Takes out the copy and redraws the model without it. The real item is not touched, and the suit
// loses the record when the preview is next stored.
void CEquipSuitSystem::RemoveFromPreview(int cell) {
  if (IItemContainer* preview = Preview()) preview->RemoveItem(cell);
  RefreshPreviewModel();
}

// ---- The preview actor ----

void CEquipSuitSystem::EnsurePreviewActor() {
  CActorHost* actors = g_shared.actors;
  if (actors == nullptr) return;
  // The actor is asked for by id each time instead of trusting the kept pointer, since the host
  // owns it and may have dropped it.
  m_preview.actor = actors->GetActor(m_preview.actorId);
  if (m_preview.actor != nullptr) {
    // An actor without a model is logged and kept; no second one is created beside it.
    if (m_preview.actor->GetRenderObject() == nullptr)
      LogCheckFailure(GetKernel(), kSourcePath, kLineActorWithoutModel);
    return;
  }
  if (m_preview.model != nullptr) return;
  IActor* player = actors->GetLocalPlayer();
  if (player == nullptr) return;
  m_preview.actorId = actors->NewActorId();
  // An id below 1 means the host gave none, and no actor is created.
  if (m_preview.actorId < 1) return;
  m_preview.actor = actors->CreateActor(m_preview.actorId, kPreviewActorKind, kPreviewActorType,
                                        player->GetAppearanceA(), player->GetAppearanceB(), 0);
  if (m_preview.actor == nullptr) {
    m_preview.actorId = 0;  // none; the next refresh asks again
    return;
  }
  m_preview.actor->SetAppearanceA(player->GetAppearanceA());
  m_preview.actor->SetAppearanceB(player->GetAppearanceB());
  m_preview.model = m_preview.actor->GetRenderObject();
}

// Called after changes to the preview container. It finds or creates the actor, then dresses the
// model from scratch, so callers need not say what changed.
void CEquipSuitSystem::RefreshPreviewModel() {
  CActorHost* actors = g_shared.actors;
  // Fetches actor and model anew from the id. It runs again after EnsurePreviewActor, which may
  // have created the actor or may have returned without one.
  const auto lookUp = [&] {
    m_preview.model = nullptr;
    m_preview.actor = actors != nullptr ? actors->GetActor(m_preview.actorId) : nullptr;
    if (m_preview.actor != nullptr) m_preview.model = m_preview.actor->GetRenderObject();
  };
  lookUp();
  IItemContainer* preview = Preview();
  if (preview == nullptr) return;
  if (m_preview.model == nullptr) {
    EnsurePreviewActor();
    lookUp();
    if (m_preview.model == nullptr) return;
  }
  IActor* player = LocalPlayerOf(actors);
  if (player == nullptr) return;
  const int a = player->GetAppearanceA();
  const int b = player->GetAppearanceB();
  m_preview.model->SetModelBody(a, b);
  // Every part is cleared before the items are attached; without this an item taken out of the
  // preview would stay visible on the model.
  for (int part = 0; part < kPositions; ++part) m_preview.model->ClearModelPart(part, b);
  for (int i = 0; i < preview->CellCount(); ++i) {
    IItemObject* item = preview->GetItem(i);
    if (item == nullptr) continue;
    IItem* view = item->GetView();
    // An item without a view is attached with refine level 0.
    const int refine = view != nullptr ? view->GetRefineLevel() : 0;
    if (const uint8_t* itemTemplate = item->GetTemplate())
      m_preview.model->AttachModelEquipment(itemTemplate, b, a, refine);
  }
}

// ---- Drawing and tooltips ----

void CEquipSuitSystem::DrawSuitCell(void* record) {
  const HookDrawRecord r(record);
  if (!r.valid()) return;
  const int container = r.container(), cell = r.cell();
  int s = -1;
  if (container == kContainerShortcuts)
    s = SuitOfShortcut(cell);
  else if (container == kContainerSuitTabs && IsSuitIndex(cell))
    s = cell;
  // Cells of other containers and shortcut slots without a suit are left to the host.
  if (s < 0) return;
  const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
  // The host's rectangle may lie anywhere in the int range: positions are worked out wide and
  // wrap to 32 bits as the host's own arithmetic does.
  const auto at = WrapInt32;
  // The icon is centred and moved 2 to the left: with x 100, width 40 and an icon 32 wide it
  // starts at 100 + 4 - 2 = 102.
  const int64_t x64 = x, y64 = y, w64 = w, h64 = h;
  if (m_suitIcon != nullptr)
    m_suitIcon->DrawImage(at(x64 + (w64 - m_suitIcon->GetWidth()) / 2 - 2),
                          at(y64 + (h64 - m_suitIcon->GetHeight()) / 2), kWhite, 0);

  const char* name = m_suits[s].name;
  const size_t length = strnlen(name, kNameBytes);
  if (length <= kLabelNameLimit && g_shared.render != nullptr) {
    // The label is centred as if each of its first four bytes were 6 wide. With x 100 and width
    // 40, a two-byte name starts at 100 + 28 / 2 - 2 = 112. A suit without a name shows its
    // number, counted from 1, at 118 - 3 = 115.
    const int n = length < 4 ? static_cast<int>(length) : 4;
    const int64_t left = x64 + (w64 - int64_t{6} * n) / 2 - 2;
    const int top = at(y64 + h64 - 17);
    if (length > 0) {
      g_shared.render->DrawText(at(left), top, 24, 12, name, kLabelSize, 0, kWhite,
                                kLabelAlignCentre);
    } else {
      char number[kDecimalTextBytes];
      g_shared.render->DrawText(at(left - 3), top, 24, 12, DecimalText(s + 1, number), kLabelSize,
                                0, kWhite, kLabelAlignCentre);
    }
  }

  // The selection mark belongs to the current suit's tab; the same suit on the shortcut bar does
  // not get it.
  if (container != kContainerSuitTabs || m_selectionEffect == nullptr ||
      g_shared.viewRect == nullptr || cell != m_currentSuit)
    return;
  if (const int32_t* view = g_shared.viewRect->GetViewRect()) {
    // The effect is placed with the view rectangle's origin added, which the icon and the text
    // above do without.
    m_selectionEffect->SetEffectPosition(at(x64 + view[0] - 1), at(y64 + view[1]));
    m_selectionEffect->DrawEffect();
  }
}

int CEquipSuitSystem::DrawAvatar(void* record, IWidget* widget) {
  CActorHost* actors = g_shared.actors;
  IActor* actor = actors != nullptr ? actors->GetActor(m_preview.actorId) : nullptr;
  IRenderObject* model = RenderObjectOf(actor);
  const HookWidgetRecord r(record);
  if (model == nullptr || !r.valid()) return 0;
  WidgetRect rect;
  if (widget != nullptr) widget->GetWidgetRect(&rect);
  if (r.widget() != kAvatarWidget) return 0;
  IModuleManager* manager = Manager();
  const char* state = manager != nullptr ? manager->GetStateName() : nullptr;
  // Outside this state nothing is drawn, yet the answer is 1, because the widget is still this
  // module's.
  if (state == nullptr || std::strcmp(state, AvatarStateName()) != 0) return 1;

  // Worked out wide and wrapped, as the tab draw does: the rectangle may lie anywhere.
  const int64_t cx = int64_t{rect.x} + rect.w / 2;
  // The model stands on the middle of the widget's lower edge: x 10 and width 100 put it at 60,
  // and the platform sprite at 60 - 27 = 33.
  const int64_t bottom = int64_t{rect.y} + rect.h;
  const float angle = static_cast<float>(m_previewAngle);
  float oldX = 0, oldY = 0;
  // Position and angle are kept and put back after drawing, so the widget's coordinates do not
  // stay on the actor's model.
  model->GetModelPosition(&oldX, &oldY);
  const float oldAngle = model->GetModelAngle();
  model->SetModelFlag(0);
  model->SetModelPosition(static_cast<float>(WrapInt32(cx)), static_cast<float>(WrapInt32(bottom)));
  model->SetModelAngle(angle);
  ISprite* platform =
      g_shared.entities != nullptr ? g_shared.entities->GetPlatformSprite() : nullptr;
  // Drawn before the model, so the platform lies beneath its feet.
  if (platform != nullptr) platform->DrawSprite(WrapInt32(cx - 27), WrapInt32(bottom - 27), 0);
  model->DrawModel(0, -1, 1, 0, angle);
  model->SetModelPosition(oldX, oldY);
  model->SetModelAngle(oldAngle);
  model->SetModelFlag(1);
  return 1;
}

int CEquipSuitSystem::WriteTooltip(void* record) {
  const HookCellRecord r(record);
  if (!r.valid()) return 0;
  const int container = r.container(), cell = r.cell();
  int s = -1;
  if (container == kContainerSuitTabs && IsSuitIndex(cell))
    s = cell;
  else if (container == kContainerShortcuts)
    s = SuitOfShortcut(cell);
  if (s >= 0) {
    const char* name = m_suits[s].name;
    const size_t length = strnlen(name, kNameBytes);
    // An empty name or one above the limit falls back to the text with the number alone. Suits are
    // numbered from 1 for the player, hence s + 1.
    if (length > 0 && length <= kTooltipNameLimit)
      std::snprintf(r.text(), HookCellRecord::kTextBytes, NamedTabFormat(), s + 1, name, s + 1);
    else
      std::snprintf(r.text(), HookCellRecord::kTextBytes, NumberTabFormat(), s + 1, s + 1);
    return 1;
  }
  if (container != kContainerSuitPreview || g_shared.tessen == nullptr) return 0;
  IItemObject* copy = g_shared.tessen->GetItemAt(kContainerSuitPreview, cell);
  IItem* view = ViewOf(copy);
  if (view == nullptr) return 0;
  int liveContainer = 0, liveCell = 0;
  // The live state is loaded into the copy just before its tooltip is made, so the text follows
  // changes since the suit was selected. Locate succeeds only with a Varrow, so Items() is not
  // null inside.
  if (Locate(copy->GetGuid(), true, &liveContainer, &liveCell)) {
    IItemObject* live = Items()->GetCellItem(liveContainer, 0, liveCell);
    if (const uint8_t* state = StateBytes(live)) copy->LoadState(state, ItemStateView::kBytes);
  }
  const char* tip = view->GetTooltip(record, 0, 0);
  // A null tooltip becomes an empty text, and the answer is still 1, so the host's buffer holds a
  // defined string.
  std::snprintf(r.text(), HookCellRecord::kTextBytes, OneStringFormat(), tip != nullptr ? tip : "");
  return 1;
}

}  // namespace gearloom
