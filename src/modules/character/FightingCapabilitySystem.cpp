/*
 * Computes a character's capability score, keeps the figures behind it, and connects them to the
 * host's list widget, tooltips and scripts. Trigger events run ComputeTotal and then
 * RebuildBreakdownRows; a script can ask for the same pair or for the score alone. ComputeTotal
 * adds five parts, and the part methods store their intermediate values in member arrays as they
 * go. Host pointers, tables and images sit in g_shared, which OnModuleStart fills, looking up the
 * table host before the tables. Hooks and script functions reach the started instance through
 * Module() and do nothing when there is none.
 */
#include "modules/character/FightingCapabilitySystem.h"

#include <cstring>
#include <iterator>

#include "common/ByteRecord.h"
#include "common/FightRecords.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/UIHooks.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"
#include "modules/character/CapabilityRules.h"

namespace gearloom {

namespace capability {
// The single shared state behind the free hook functions and the class. kHosts and kImages hold
// pointers into it, so its members are filled in place when the module starts.
Shared g_shared;
}  // namespace capability

using namespace capability;

namespace {

// Declared ahead of their bodies because kHooks and kFunctions take their addresses further up
// than they are defined.
int ScriptRefresh(lua_State* L);
int ScriptGetTotal(lua_State* L);
int OnRowPath(void* record, IWidget* widget);
int OnRowLayout(void* record, IWidget* widget);
int OnDraw(void* record, IWidget*);
int OnTooltip(void* record, IWidget*);
int OnCellState(void* record, IWidget*);

constexpr int kLevelAttribute = 103;
// Indexed by a group member's grade byte, so grade 3 is worth 4 points. Container30Value checks
// for 0 to 4 before indexing.
constexpr int kMemberGradeValue[5] = {0, 0, 2, 4, 6};
// Multipliers for an entry's bonus bytes, by position. The first byte adds nothing; bytes 3, 1, 2
// give 3*0 + 1*2 + 2*4 = 10.
constexpr int kBonusWeight[3] = {0, 2, 4};

// Stored names and paths.
const char* RefreshName() { return GL_STORED("lua_FightingCapability_Refresh"); }
const char* GetTotalName() { return GL_STORED("lua_FightingCapability_GetTotal"); }

// The paths are functions, not constants, because the slots in kImages store a function pointer
// for each path.
const char* DigitPath() { return GL_STORED("res/uires/fightcapability/Digits.gsa"); }
const char* MarkerAPath() { return GL_STORED("res/uires/fightcapability/MarkerOpen.gsa"); }
const char* MarkerBPath() { return GL_STORED("res/uires/fightcapability/MarkerClosed.gsa"); }
const char* CharacterHeadPath() { return GL_STORED("res/uires/fightcapability/CharacterHead.gsa"); }
const char* EquipmentHeadPath() { return GL_STORED("res/uires/fightcapability/EquipmentHead.gsa"); }
const char* EquipmentDetailPath() {
  return GL_STORED("res/uires/fightcapability/EquipmentDetail.gsa");
}
const char* CategoryHeadPath() { return GL_STORED("res/uires/fightcapability/CategoryHead.gsa"); }
const char* CategoryDetailPath() {
  return GL_STORED("res/uires/fightcapability/CategoryDetail.gsa");
}
const char* EntriesHeadPath() { return GL_STORED("res/uires/fightcapability/EntriesHead.gsa"); }
const char* EntryRowPath() { return GL_STORED("res/uires/fightcapability/EntryRow.gsa"); }
const char* EntryDetailPath() { return GL_STORED("res/uires/fightcapability/EntryDetail.gsa"); }
const char* CharacterDetailPath() {
  return GL_STORED("res/uires/fightcapability/CharacterDetail.gsa");
}
const char* GroupHeadPath() { return GL_STORED("res/uires/fightcapability/GroupHead.gsa"); }
const char* MemberDetailPath() { return GL_STORED("res/uires/fightcapability/MemberDetail.gsa"); }

}  // namespace

namespace capability {

const char* ListWidgetPath() { return GL_STORED("CharacterDlg.FightCapability.List"); }
const char* DigitsWidgetPath() { return GL_STORED("CharacterDlg.FightCapability.Digits"); }

// OnModuleStart asks for a name for each index below kTableCount, so a new table needs its own
// case here; without one its name is null.
const char* TableName(int table) {
  switch (table) {
    case kGrade1Table:
      return GL_STORED("FightCapability.Grade1");
    case kGrade2Table:
      return GL_STORED("FightCapability.Grade2");
    case kByte9Table:
      return GL_STORED("FightCapability.EquipLevel");
    case kGemValueTable:
      return GL_STORED("FightCapability.Gem");
    case kCategory2Table:
      return GL_STORED("FightCapability.Category2");
    case kRangeTable:
      return GL_STORED("FightCapability.Range");
    case kAttr122Table:
      return GL_STORED("FightCapability.Attr122");
    case kSubCountTable:
      return GL_STORED("FightCapability.SubCount");
    case kAttr121Table:
      return GL_STORED("FightCapability.Attr121");
    case kCategory3Table:
      return GL_STORED("FightCapability.Category3");
    case kGroupSocketTable:
      return GL_STORED("FightCapability.GroupSocket");
    default:
      return nullptr;
  }
}

}  // namespace capability

// Maps event pairs to handlers. The triggers share one handler that recomputes everything and
// ignores which event came, so a new trigger needs only a new line. The empty entry closes the
// list and must stay last.
const EventMapEntry<CFightingCapabilitySystem> CFightingCapabilitySystem::kEventMap[] = {
    {ModuleStart, &CFightingCapabilitySystem::OnModuleStart},
    {ModuleStop, &CFightingCapabilitySystem::OnModuleStop},
    // The capability triggers: anything that may change the score.
    {2600, 1132, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {4100, 7, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {3300, 13, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {3300, 3300, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {3300, 14, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 2, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 3, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 5, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 6, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 28, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 8, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 9, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 10, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 13, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 14, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 15, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 18, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 24, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5200, 19, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5600, 2, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5100, 4, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {5100, 5, &CFightingCapabilitySystem::OnCapabilityTrigger},
    {},
};

namespace {

// Each lookup writes a host pointer into g_shared. The skill, entry and value hosts are tested for
// null at each use, so one that is absent makes its share of the score zero and leaves the other
// parts working.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.ui),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.items),
    HostLookup::Stored(&hostname::SkillHost, &g_shared.skills),
    HostLookup::Stored(&hostname::FightEntryHost, &g_shared.entries),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors),
    HostLookup::Stored(&hostname::CursorPosHost, &g_shared.cursor),
    HostLookup::Stored(&hostname::FightValueHostA, &g_shared.valuesA),
    HostLookup::Stored(&hostname::FightValueHostB, &g_shared.valuesB),
    HostLookup::Stored(&hostname::TableByNameHost, &g_shared.tableHost),
};
// The draw hook is registered once for each of the two widgets. The row hooks are registered with
// 0 and therefore compare the widget id themselves.
const HookRegistration kHooks[] = {
    {kHookListRowPath, &OnRowPath, 0},     {kHookListRowLayout, &OnRowLayout, 0},
    {kHookCellDraw, &OnDraw, kListWidget}, {kHookCellDraw, &OnDraw, kDigitsWidget},
    {kHookCellTooltip, &OnTooltip, 0},     {kHookCellStateQuery, &OnCellState, 0},
};
const ScriptFunction kFunctions[] = {
    {&RefreshName, &ScriptRefresh},
    {&GetTotalName, &ScriptGetTotal},
};
// Ties each path to the index under which the drawing code finds the image, so a path and its
// index must be changed together.
const ImageSlot kImages[] = {
    {&DigitPath, &g_shared.images[kDigitImage]},
    {&MarkerAPath, &g_shared.images[kMarkerImageA]},
    {&MarkerBPath, &g_shared.images[kMarkerImageB]},
    {&CharacterHeadPath, &g_shared.images[kCharacterHeadImage]},
    {&EquipmentHeadPath, &g_shared.images[kEquipmentHeadImage]},
    {&EquipmentDetailPath, &g_shared.images[kEquipmentDetailImage]},
    {&CategoryHeadPath, &g_shared.images[kCategoryHeadImage]},
    {&CategoryDetailPath, &g_shared.images[kCategoryDetailImage]},
    {&EntriesHeadPath, &g_shared.images[kEntriesHeadImage]},
    {&EntryRowPath, &g_shared.images[kEntryRowImage]},
    {&EntryDetailPath, &g_shared.images[kEntryDetailImage]},
    {&CharacterDetailPath, &g_shared.images[kCharacterDetailImage]},
    {&GroupHeadPath, &g_shared.images[kGroupHeadImage]},
    {&MemberDetailPath, &g_shared.images[kMemberDetailImage]},
};

const ModuleStartup& Startup() {
  // Built on the first call and shared by start and stop, so that both work from the same lists.
  // It takes the addresses of the ui and render pointers because these are not yet filled when it
  // is built.
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kNone)
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.ui)
                                           .FunctionsFirst()
                                           .Functions(kFunctions)
                                           .Hooks(kHooks)
                                           .Images(&g_shared.render, kImages);
  return startup;
}

}  // namespace

int CFightingCapabilitySystem::OnModuleStart(const ModuleEvent&) {
  // Must come before the loop: it runs the lookups in kHosts, one of which sets the table host
  // that the loop uses.
  StartModule(*this, GetKernel(), Startup());
  for (int t = 0; t < kTableCount; ++t)
    g_shared.tables[t] = NamedTableOf(g_shared.tableHost, TableName(t));
  return 0;
}

int CFightingCapabilitySystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// Other listeners still see the event.
int CFightingCapabilitySystem::OnCapabilityTrigger(const ModuleEvent&) {
  // The score comes first, so that the rows are rebuilt after the stored part values have been
  // brought up to date.
  ComputeTotal();
  RebuildBreakdownRows();
  return 0;
}

namespace {

// The module while it is started: hooks and script functions do nothing before or after.
CFightingCapabilitySystem* Module() { return CFightingCapabilitySystem::Active(); }

int OnRowPath(void* record, IWidget* widget) {
  const HookRowPathRecord r(record);
  if (!r.valid()) return 0;
  // The count is zeroed before the widget test, so a call that is turned down leaves an empty path
  // in the record.
  r.set_count(0);
  CFightingCapabilitySystem* m = Module();
  if (m == nullptr || widget == nullptr || widget->GetWidgetId() != kListWidget) return 0;
  // BreakdownPath may write up to kMaxPathIds + 1 ids here. The count it returns limits the copy
  // into the record.
  int path[CFightingCapabilitySystem::kMaxPathIds + 1];
  const int n = m->BreakdownPath(r.rowId(), path);
  for (int i = 0; i < n; ++i) r.set_id(static_cast<size_t>(i), path[i]);
  r.set_count(n);
  return 1;
}

int OnRowLayout(void* record, IWidget* widget) {
  const HookRowLayoutRecord r(record);
  CFightingCapabilitySystem* m = Module();
  if (!r.valid() || m == nullptr || widget == nullptr || widget->GetWidgetId() != kListWidget)
    return 0;
  // The layout depends on the row id alone, while the children come from the module's current
  // breakdown.
  const RowLayout layout = LayoutOf(r.rowId());
  r.set_rect(layout.x, 0, layout.width, layout.height);
  // BreakdownChildren must not write more than eight ids.
  int children[8];
  const int n = m->BreakdownChildren(r.rowId(), children);
  r.set_childCount(n);
  for (int i = 0; i < n; ++i) r.set_child(static_cast<size_t>(i), children[i]);
  return 1;
}

int OnDraw(void* record, IWidget*) {
  // Both registered widgets arrive here; Draw gets the raw record. The return value is 0 whether
  // or not anything was drawn.
  if (CFightingCapabilitySystem* m = Module()) m->Draw(record);
  return 0;
}

int OnTooltip(void* record, IWidget*) {
  CFightingCapabilitySystem* m = Module();
  return m != nullptr ? m->Tooltip(record) : 0;
}

int OnCellState(void* record, IWidget*) {
  const HookCellRecord r(record);
  // The score cell gets no answer from this hook.
  if (!r.valid() || r.cell() == kScoreCell) return 0;
  // Only byte 25: the list leaves the other flags as the host set them.
  return AnswerCellState(record, kListWidget, CellStateAnswer{-1, -1, -1});
}

// The script functions.

int ScriptRefresh(lua_State* L) {
  const int n = LuaIntArg(L, 1);
  CFightingCapabilitySystem* m = Module();
  // Only the argument 1 causes a refresh; other values are ignored and the script gets no result.
  if (n == 1 && m != nullptr) {
    m->ComputeTotal();
    m->RebuildBreakdownRows();
  }
  return 0;
}

int ScriptGetTotal(lua_State* L) {
  CFightingCapabilitySystem* m = Module();
  // Each call recomputes the score and its stored details but does not rebuild the breakdown rows.
  // With no started module the script reads 0.
  const int total = m != nullptr ? m->ComputeTotal() : 0;
  // The scripts read the score's 32 bits as unsigned.
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(total)));
  // One value was pushed on the Lua stack, and Lua needs that count to hand it to the caller.
  return 1;
}

}  // namespace

namespace {

IConfigTable* TableOf(int table) { return g_shared.tables[table]; }

// A table that was not found acts like a missing row: both give null, and callers then add nothing
// for it.
const uint8_t* TableRow(int table, int index) {
  IConfigTable* t = TableOf(table);
  return t != nullptr ? t->GetRow(index) : nullptr;
}

// Looks a row up by the first `width` bytes of the little-endian key.
const uint8_t* TableRowByKey(int table, int32_t key, int width) {
  IConfigTable* t = TableOf(table);
  if (t == nullptr) return nullptr;
  // The width must be 1 to 4. Key 300 is stored as 44, 1, 0, 0, so a width of 2 looks up the bytes
  // 44, 1 and a width of 1 looks up 44 alone.
  uint8_t bytes[4];
  detail::StoreLittleEndian(bytes, static_cast<uint32_t>(key), 4);
  return t->LookupRow(bytes, width);
}

// The s32 at offset of a table row (the row is at least that long).
int32_t RowValue(const uint8_t* row, size_t offset) {
  // The view is sized from the offset itself, so it cannot detect a short row. Offset 1 reads
  // bytes 1 to 4. The row must not be null.
  return ByteView(row, offset + 4).S32(offset);
}

IItemContainer* ContainerOf(int id) { return gearloom::ContainerOf(VarrowOf(g_shared.items), id); }

}  // namespace

// Does the same work as a capability trigger, for callers that have no event to pass.
int CFightingCapabilitySystem::Refresh() {
  ComputeTotal();
  RebuildBreakdownRows();
  return 0;
}

// Recomputes all five parts and returns the new score, also kept in m_total. The part methods
// overwrite the stored details, so calling one of them alone changes what the breakdown can show.
int CFightingCapabilitySystem::ComputeTotal() {
  // Cleared here as well as in EquipmentPart, because that method returns before its own clearing
  // when there is no item host.
  for (int p = 0; p < kDetailPositions; ++p) m_positionValue[p] = 0;
  // EntryValue returns before it sets the power of a cell without an entry, so an old power would
  // otherwise remain.
  for (EntryDetail& d : m_entryDetail) d.power = 0;
  int sum = CharacterPart();
  sum = Add(sum, EquipmentPart());
  sum = Add(sum, CategoryPart());
  sum = Add(sum, EntriesPart());
  sum = Add(sum, Container30Part());
  m_total = sum;
  // Must follow the assignment to m_total, which it reads.
  SplitDigits();
  return m_total;
}

// The decimal digits without leading zeros; a negative score leaves one entry, score mod 10.
void CFightingCapabilitySystem::SplitDigits() {
  m_digitCount = 0;
  bool started = false;
  // Ten steps cover the largest 32-bit value. For 205 the first seven digits are skipped, then 2,
  // 0 and 5 are stored; the 0 is kept because a digit has already started.
  int divisor = 1000000000;
  for (int p = 0; p < 10; ++p, divisor /= 10) {
    const int d = (m_total / divisor) % 10;
    // The last position always starts the output, so a score of 0 still yields one digit. For -57
    // the earlier quotients are not positive, and the single entry is -7.
    if (!started && (d > 0 || p == 9)) started = true;
    if (started) m_digits[m_digitCount++] = d;
  }
}

int CFightingCapabilitySystem::CharacterPart() {
  // Reset first, so without a local player the level counts as 0 instead of keeping the previous
  // one.
  m_level = 0;
  if (IActor* player = LocalPlayerOf(g_shared.actors))
    m_level = player->GetActorAttr(kLevelAttribute, 0);
  // Integer division drops the remainder: 199 becomes 9. The divided figure is the one both stored
  // and added.
  m_valueA = g_shared.valuesA != nullptr ? g_shared.valuesA->GetFightValueA() / 20 : 0;
  m_valueB = g_shared.valuesB != nullptr ? g_shared.valuesB->GetFightValueB() : 0;
  return Add(Add(m_level, m_valueA), m_valueB);
}

int CFightingCapabilitySystem::EquipmentPart() {
  if (VarrowOf(g_shared.items) == nullptr) return 0;
  IItemContainer* worn = ContainerOf(kWornContainer);
  // Clearing comes before the test for the container, so a missing container leaves no old
  // position values behind.
  for (int& v : m_positionValue) v = 0;
  if (worn == nullptr) return 0;
  const int n = worn->CellCount();
  int sum = 0;
  // The cell index is also the index into m_positionValue, so cells from kPositions on are neither
  // stored nor counted.
  for (int i = 0; i < n && i < kPositions; ++i) {
    IItemObject* item = worn->GetItem(i);
    if (item == nullptr) continue;
    // Passing 1 includes the item's own table values and enhancement; passing -1 selects the
    // position range for worn items.
    m_positionValue[i] = ItemValue(item, 1, -1);
    sum = Add(sum, m_positionValue[i]);
  }
  return sum;
}

// Values one item as its own points plus those of its gems. A zero detail leaves out the item's
// own points, and a negative group means the item is worn rather than held by a group member. An
// item without an equip record or equip info is worth 0.
int CFightingCapabilitySystem::ItemValue(IItemObject* item, int detail, int group) {
  IItem* view = ViewOf(item);
  const uint8_t* recordBytes = EquipRecordOf(view);
  if (recordBytes == nullptr) return 0;
  const ItemStateView state(item->GetState());
  // A timed item whose time has run out is worth nothing, gems included.
  if (state.Present() && state.EquipTimed() && state.EquipSecondsLeft() <= 0) return 0;
  const uint8_t* info = view->GetEquipInfo();
  if (info == nullptr) return 0;

  int cond = view->GetCondition();
  // A template with -1 here is exempt from condition: the value 1 lets the item pass the cond > 0
  // tests below.
  if (ByteView(info, ItemTemplateView::kBytes).S32(ItemTemplateAt::kConditionFree) == -1) cond = 1;
  // A worn item's record runs to the end of its state.
  const EquipRecordView record(recordBytes, EquipRecordAt::kBytes);
  // Quality counts from 1 while table rows count from 0, so quality 1 reads row 0. Grade and level
  // are used as row indexes directly.
  const uint8_t* rowQ = TableRow(kGrade1Table, Sub(view->GetQuality(), 1));
  const uint8_t* rowG = TableRow(kGrade2Table, view->GetGrade());
  const uint8_t* rowB = TableRow(kByte9Table, record.Level());

  int sum = 0;
  // Positions are compared unsigned: a negative one is never valid.
  const auto position = static_cast<uint32_t>(view->GetEquipPos());
  // Worn items may have positions 0 to 16, a group member's items only 0 to 13.
  const bool validPosition = group < 0 ? position <= 16 : group < kGroupMembers && position <= 13;
  // With rows worth 10, 20 and 30 and an enhancement of 5 the item gets 65. A missing row drops
  // only its own share.
  if (detail != 0 && validPosition && cond > 0) {
    if (rowQ != nullptr) sum = Add(sum, RowValue(rowQ, 1));
    if (rowG != nullptr) sum = Add(sum, RowValue(rowG, 1));
    if (rowB != nullptr) sum = Add(sum, RowValue(rowB, 1));
    sum = Add(sum, record.Enhancement());
  }
  // Every socket entry inside the record counts; a count beyond them reads nothing more.
  for (int k = 0; k < record.SocketEntries(); ++k) {
    const SocketEntryView socket = record.Socket(k);
    const uint8_t* gem =
        g_shared.items != nullptr ? g_shared.items->GetTemplate(socket.GemTemplateId()) : nullptr;
    if (gem == nullptr) continue;
    // The gem's value depends on its template's level, not on its id.
    const uint8_t* rowJ = TableRow(kGemValueTable, ItemTemplateView(gem).Level());
    if (rowJ != nullptr && cond > 0) sum = Add(sum, RowValue(rowJ, 1));
  }
  return sum;
}

int CFightingCapabilitySystem::CategoryValue(int category) {
  const int value = AskCategory(category);
  // Kept for the detail row, which shows the values of the last recomputation.
  if (category >= 0 && category < kCategoryCount) m_categoryValue[category] = value;
  return value;
}

// Fetches the category's rows into its member array, sets each row's value and returns the
// category's points. An unlisted category or a missing skill host gives 0.
int CFightingCapabilitySystem::AskCategory(int category) {
  CategoryRow* rowsOf = nullptr;
  int capacity = 0;
  // Each capacity limits both the clearing and the loops below, so it must not exceed the length
  // of the array it is paired with.
  switch (category) {
    case 0:
      rowsOf = m_categoryRows0, capacity = 18;
      break;
    case 1:
      rowsOf = m_categoryRows1, capacity = 8;
      break;
    case 2:
      rowsOf = m_categoryRows2, capacity = 19;
      break;
    case 3:
      rowsOf = m_categoryRows3, capacity = 9;
      break;
    case 6:
      rowsOf = m_categoryRows6, capacity = 40;
      break;
    default:
      return 0;
  }
  if (g_shared.skills == nullptr) return 0;
  // Removes the rows of the previous fetch, so that a shorter result leaves no old ones after it.
  std::memset(rowsOf, 0, sizeof(CategoryRow) * static_cast<size_t>(capacity));
  int count = 0;
  const int n = g_shared.skills->GetRows(category, rowsOf, &count);
  // The host may report more rows than the array holds; only those inside it are read.
  const int rowsRead = n < capacity ? n : capacity;
  int result = 0;
  switch (category) {
    case 0:
      // The number of rows plus the sum of their keys.
      if (n <= 0) return n;
      // Three rows with keys 2, 5 and 1 give 3 + 8 = 11. The count used is the reported one, even
      // where fewer rows are read.
      result = n;
      for (int i = 0; i < rowsRead; ++i) {
        rowsOf[i].value = rowsOf[i].key;
        result = Add(result, rowsOf[i].key);
      }
      return result;
    case 1:
      // Values are filled in for display, but this category adds no points.
      for (int i = 0; i < rowsRead; ++i) rowsOf[i].value = rowsOf[i].key;
      return 0;
    case 2:
    case 3:
      for (int i = 0; i < rowsRead; ++i) {
        const bool two = category == 2;
        // The value directly follows the key in the table row: category 2 has a two-byte key and
        // its value at offset 2, category 3 a one-byte key and its value at offset 1.
        const uint8_t* row =
            TableRowByKey(two ? kCategory2Table : kCategory3Table, rowsOf[i].key, two ? 2 : 1);
        // A key that is not in the table keeps the value 0 from the clearing above.
        if (row == nullptr) continue;
        rowsOf[i].value = RowValue(row, two ? 2 : 1);
        result = Add(result, rowsOf[i].value);
      }
      return result;
    default:
      for (int i = 0; i < rowsRead; ++i) {
        rowsOf[i].value = rowsOf[i].key;
        result = Add(result, rowsOf[i].key);
      }
      return result;
  }
}

int CFightingCapabilitySystem::CategoryPart() {
  // CategoryValue also stores each result for the detail row. Category 1 is left out, which does
  // not change the sum because it yields 0.
  int sum = CategoryValue(6);
  sum = Add(sum, CategoryValue(3));
  sum = Add(sum, CategoryValue(2));
  return Add(sum, CategoryValue(0));
}

int CFightingCapabilitySystem::EntriesPart() {
  IItemContainer* entries = ContainerOf(kEntryContainer);
  if (entries == nullptr) return 0;
  // The container supplies only the number of cells; the entries themselves come from the entry
  // host under the same index.
  const int n = entries->CellCount();
  int sum = 0;
  int first, second, third;
  for (int i = 0; i < n; ++i) sum = Add(sum, EntryValue(i, &first, &second, &third));
  return sum;
}

// Values one fight entry and stores the shares of the first few for the detail rows. Callers may
// pass null for outputs they don't need: these are redirected to locals, so the code below writes
// without testing.
int CFightingCapabilitySystem::EntryValue(int index, int* first, int* second, int* third) {
  int unusedFirst, unusedSecond, unusedThird;
  if (first == nullptr) first = &unusedFirst;
  if (second == nullptr) second = &unusedSecond;
  if (third == nullptr) third = &unusedThird;
  *first = *second = *third = 0;
  IFightEntry* entry =
      g_shared.entries != nullptr ? g_shared.entries->GetFightEntry(index, 0) : nullptr;
  if (entry == nullptr) return 0;
  // Details are kept for the first five entries; the others are valued all the same.
  EntryDetail scratch{};
  // Later entries write into a scratch record, so the rest of the method needs no index checks.
  EntryDetail& d = index >= 0 && index < kEntryDetails ? m_entryDetail[index] : scratch;

  IFightPart* parts[IFightEntry::kMaxParts] = {};
  const int n = entry->GetParts(parts);
  const int id = entry->GetEntryId();
  const bool extra = ModOfId(id) >= 2;

  int result = 0;
  // The row index is the number of parts, plus one for an entry that counts as extra: 3 parts read
  // row 3, or row 4 with extra.
  if (const uint8_t* rowS = TableRow(kSubCountTable, Add(n, extra ? 1 : 0))) {
    d.subCountValue = RowValue(rowS, 1);
    result = d.subCountValue;
    *second = d.subCountValue;
  }
  // Each part's first level is free. Parts at levels 2, 4 and 5 give 11 - 3 = 8, and a nonzero id
  // that is not extra raises this to 9.
  int levels = Sub(entry->SumPartLevels(parts), n);
  if (id != 0 && !extra) levels = Add(levels, 1);
  *second = Add(*second, levels);
  result = Add(result, levels);
  d.levelValue = levels;

  // The four stats are summed into one number, which then selects a single range row.
  int e = entry->GetEntryStat(1);
  e = Add(e, entry->GetEntryStat(4));
  e = Add(e, entry->GetEntryStat(3));
  e = Add(e, entry->GetEntryStat(2));
  if (IConfigTable* ranges = TableOf(kRangeTable)) {
    // The first row whose range holds e, else the last one fetched.
    const uint8_t* chosen = nullptr;
    const int count = ranges->RowCount();
    for (int i = 0; i < count; ++i) {
      chosen = ranges->GetRow(i);
      const ByteView row(chosen, 12);
      // Both ends are inclusive. With ranges 0 to 99 and 100 to 199, a sum of 150 takes the second
      // row, and so does 500, because the loop ends with the last row still chosen.
      if (row.Present() && row.S32(0) <= e && e <= row.S32(4)) break;
    }
    // Null if the table is empty or its last fetched row was missing; nothing is added then.
    if (chosen != nullptr) {
      d.rangeValue = RowValue(chosen, 8);
      result = Add(result, d.rangeValue);
    }
  }
  if (const uint8_t* record = entry->GetEntryRecord()) {
    d.recordValue = RowValue(record, FightEntryRecordAt::kValue);
    result = Add(result, d.recordValue);
  }
  const int power = entry->GetEntryPower();
  *third = power;
  d.power = power;
  result = Add(result, power);

  // Attribute 122 counts from 1, so 1 reads row 0; attribute 121 is the row index itself.
  const uint8_t* r122 = TableRow(kAttr122Table, Sub(entry->GetEntryAttr(122), 1));
  const uint8_t* r121 = TableRow(kAttr121Table, entry->GetEntryAttr(121));
  if (r122 != nullptr) {
    d.attr122Value = RowValue(r122, 1);
    result = Add(result, d.attr122Value);
  }
  if (r121 != nullptr) {
    d.attr121Value = RowValue(r121, 1);
    result = Add(result, d.attr121Value);
  }

  const ByteView info(entry->GetEntryInfo(), FightEntryInfoAt::kBytes);
  // Without the info block there are no bonus bytes to read, so the sum so far is final.
  if (!info.Present()) return result;
  // At most the three bonus bytes there are, whatever the count says.
  const int bonusCount = info.U8(FightEntryInfoAt::kBonusCount);
  int bonus = 0;
  // A count of 2 reads only the first two bytes, so bytes 3, 1, 2 then give 2 instead of 10.
  for (size_t k = 0; k < std::size(kBonusWeight) && static_cast<int>(k) < bonusCount; ++k)
    bonus += info.U8(FightEntryInfoAt::kBonus + k) * kBonusWeight[k];
  d.bonusValue = bonus;
  return Add(result, bonus);
}

int CFightingCapabilitySystem::Container30Part() {
  if (VarrowOf(g_shared.items) == nullptr) return 0;
  // Reset before the container test, so members that have since left the group show zeros.
  // Container30Value relies on this, since it writes only the shares that apply.
  for (GroupMemberDetail& d : m_groupDetail) d = GroupMemberDetail{};
  IItemContainer* group = ContainerOf(kGroupContainer);
  if (group == nullptr) return 0;
  const int n = group->CellCount();
  int sum = 0;
  for (int i = 0; i < n && i < kGroupMembers; ++i) sum = Add(sum, Container30Value(i));
  return sum;
}

int CFightingCapabilitySystem::Container30Value(int index) {
  // Guards the index into m_groupDetail for callers other than the loop above.
  if (index < 0 || index >= kGroupMembers) return 0;
  IItemContainer* group = ContainerOf(kGroupContainer);
  IItemObject* member = ItemIn(group, index);
  const uint8_t* stateBytes = StateBytes(member);
  const uint8_t* templateBytes = TemplateBytes(member);
  // Both blocks are needed: the grade comes from the template, the other shares from the state.
  if (stateBytes == nullptr || templateBytes == nullptr) return 0;
  GroupMemberDetail& d = m_groupDetail[index];
  const ByteView state(stateBytes, ItemStateView::kBytes);

  int result = 0;
  const int8_t grade =
      ByteView(templateBytes, ItemTemplateView::kBytes).S8(ItemTemplateAt::kMemberGrade);
  // The byte is signed, so the lower bound keeps a negative grade from indexing before the array.
  if (grade >= 0 && grade <= 4) {
    d.gradeValue = kMemberGradeValue[grade];
    result = d.gradeValue;
  }
  const uint8_t memberLevel = state.U8(ItemStateAt::kMemberLevel);
  if (memberLevel > 0) {
    d.levelValue = memberLevel;
    result = Add(result, memberLevel);
  }
  const int32_t id = state.S32(ItemStateAt::kMemberId);
  if (id > 0) {
    d.idValue = ModOfId(id);
    result = Add(result, d.idValue);
  }
  const uint8_t sockets = state.U8(ItemStateAt::kMemberSocketCount);
  if (TableOf(kGroupSocketTable) != nullptr && sockets != 0) {
    int s = 0;
    // Only the socket ids inside the 257-byte state are read.
    for (size_t k = 0; k < sockets; ++k) {
      const size_t at = ItemStateAt::kMemberSocketIds + 4 * k;
      // The stored count may reach past the end of the state, so the loop stops at the first id
      // that does not fit whole.
      if (!state.Has(at, 4)) break;
      const uint8_t* row = TableRowByKey(kGroupSocketTable, state.S32(at), 4);
      if (row == nullptr) continue;
      // Takes the hundreds digit: 2345 % 1000 is 345, and 345 / 100 is 3, so this socket adds 3.
      // Digits outside 1 to 4 add nothing.
      const int h = RowValue(row, 0) % 1000 / 100;
      if (h >= 1 && h <= 4) s += h;
    }
    d.socketValue = s;
    result = Add(result, s);
  }
  return result;
}

}  // namespace gearloom
