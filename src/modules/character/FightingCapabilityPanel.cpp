// The capability panel: the breakdown list, the drawing of its rows and of the score digits,
// and the tooltips of the detail rows.
#include <cstring>
#include <string_view>

#include "common/ByteRecord.h"
#include "common/DecimalText.h"
#include "common/Descramble.h"
#include "common/FightRecords.h"
#include "common/HostCalls.h"
#include "common/ItemRecords.h"
#include "common/ScriptText.h"
#include "common/UIHooks.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/ui.h"
#include "modules/character/CapabilityRules.h"
#include "modules/character/FightingCapabilitySystem.h"

namespace gearloom {

using namespace capability;

namespace {

// The last byte of a row's name stays free for its terminator, so a name holds at most this many
// bytes.
constexpr size_t kMaxName = BreakdownRow::kNameBytes - 1;

constexpr int kDigitGap = 15;
constexpr uint32_t kNumberColour = 0xff000000;
constexpr uint32_t kEntryColour = 0xff874e15;
constexpr int kAlignCentre = 6;
constexpr int kAlignLeft = 4;
constexpr int kFontSize = 12;
// Bit of the draw record's flags that marks a level 1 row as open; DrawRow picks the marker image
// by it.
constexpr uint8_t kOpenFlag = 0x10;

// The widget properties holding a row's screen origin and the digits widget's number.
constexpr int kPropertyRowX = 224;
constexpr int kPropertyRowY = 225;
constexpr int kPropertyNumber = 304;

// The grid slot of equipment positions 0 to 13 in row 110: column slot % 2, line slot / 2.
constexpr int kLayoutSlot[kDetailPositions] = {4, 6, 0, 2, 8, 10, 13, 1, 3, 9, 11, 12, 7, 5};
constexpr int kSummedPosition = 11;  // also shows positions 14 to 16

// What DrawDetailRow prints. The first three kinds have a single row and ignore the index; the
// last two read the detail record at that index.
enum DetailKind : int { kCharacterDetail, kEquipmentDetail, kCategoryDetail, kEntry, kMember };

// Ids carry the row's place: 310, 320 up to 390 are entry rows, and the detail row of each is its
// id plus 1, so 311 lies under 310. Members use the same scheme from 410. The group headings 300
// and 400 fall outside all four tests.
bool IsEntryRow(int id) { return id >= 310 && id <= 390 && id % 10 == 0; }
bool IsEntryDetailRow(int id) { return id >= 301 && id <= 399 && id % 10 != 0; }
bool IsMemberRow(int id) { return id >= 410 && id <= 490 && id % 10 == 0; }
bool IsMemberDetailRow(int id) { return id >= 401 && id <= 499 && id % 10 != 0; }

// The slot may be empty, so callers test the result for null. The index itself is not checked
// here.
IImage* ImageOf(int image) { return g_shared.images[image]; }

void DrawFrame(int image, int x, int y, int frame) {
  if (IImage* i = ImageOf(image)) i->DrawFrame(x, y, frame);
}

// Uses the render host without a test; DrawDetailRow, the caller, returns early when there is
// none.
void DrawNumber(int x, int y, int value) {
  char text[kDecimalTextBytes];
  g_shared.render->DrawText(x, y, 30, 12, DecimalText(value, text), kFontSize, 0, kNumberColour,
                            kAlignCentre);
}

// Digit sprites 15 pixels apart, centred in the width; a digit without its frame keeps its gap.
void DrawDigits(const int* digitList, int n, int x, int y, int w) {
  IImage* image = ImageOf(kDigitImage);
  if (image == nullptr) return;
  // With w = 200 and three digits the free space is 200 - 45 = 155, half of it 77, so the first
  // digit starts at x + 74 and the others follow at x + 89 and x + 104.
  const int x0 = Sub(Add(Sub(w, kDigitGap * n) / 2, x), 3);
  for (int k = 0; k < n; ++k) {
    const int d = digitList[k];
    if (d >= 0 && d < image->FrameCount()) image->DrawFrame(Add(x0, kDigitGap * k), y, d);
  }
}

// A stored tooltip text; the texts are shown as they are, never used as formats. Each fits a
// tooltip cache whole.
#define GL_TIP(text)                                                                     \
  ([]() -> const char* {                                                                 \
    static_assert(sizeof(text) <= CFightingCapabilitySystem::kTipBytes, "tip too long"); \
    return GL_STORED(text);                                                              \
  }())

const char* CharacterTip(int i) {
  switch (i) {
    case 1:
      return GL_TIP("Level: the character's level counts in full.");
    case 2:
      return GL_TIP("Training: one point for every 20 training points.");
    case 3:
      return GL_TIP("Titles: the title bonus counts in full.");
    default:
      return nullptr;
  }
}
// One text serves every cell of the equipment grid, whichever position the cell shows.
const char* EquipmentTip() {
  return GL_TIP("Worn equipment: 100% of quality, grade, level, enhancement and gems.");
}
// Cells count across and then down: 1 and 2 are the upper line, 3 and 4 the lower. This must match
// the places where DrawDetailRow puts the category values: 0 and 2 above, 3 and 6 below.
const char* CategoryTip(int i) {
  switch (i) {
    case 1:
      return GL_TIP("Skills: one point per skill and one per skill level.");
    case 2:
      return GL_TIP("Talents: each talent by its table value.");
    case 3:
      return GL_TIP("Marks: each mark by its table value.");
    case 4:
      return GL_TIP("Passive skills: their levels count in full.");
    default:
      return nullptr;
  }
}
const char* EntryTip(int i) {
  switch (i) {
    case 1:
      return GL_TIP("Power: the companion's own power.");
    case 2:
      return GL_TIP("Growth: attributes, ranks, record and bonus.");
    case 3:
      return GL_TIP("Parts: the number of parts and their levels.");
    default:
      return nullptr;
  }
}
// The order is that of the four numbers of a member's detail row: grade, level, rank, sockets.
// Reordering the drawing means reordering these cases too.
const char* MemberTip(int i) {
  switch (i) {
    case 1:
      return GL_TIP("Grade: the member's grade.");
    case 2:
      return GL_TIP("Level: the member's level.");
    case 3:
      return GL_TIP("Rank: the member's rank within its series.");
    case 4:
      return GL_TIP("Sockets: the grades of the member's socketed stones.");
    default:
      return nullptr;
  }
}

// The line 1 to 3 (or 4) whose band of dy holds the cursor: 5 to 15, 25 to 35, ...; 0 outside.
int BandLine(int dy, int lines) {
  for (int line = 1; line <= lines; ++line) {
    const int top = 5 + 20 * (line - 1);
    if (dy >= top && dy <= top + 10) return line;
  }
  return 0;
}

// The text of a hovered cell through its cache: the cache again while the cell is the same
// and the cache holds a text, else the new text (or none) copied into the cleared cache.
const char* ThroughCache(char* cache, bool sameCell, const char* text) {
  // The bounded length keeps the scan inside the cache. A cache without a terminator counts as
  // holding no text and is filled again.
  const size_t held = strnlen(cache, CFightingCapabilitySystem::kTipBytes);
  if (sameCell && held >= 1 && held < CFightingCapabilitySystem::kTipBytes) return cache;
  // Clearing the whole cache first also supplies the terminator, since the copy below takes at
  // most kTipBytes - 1 bytes.
  std::memset(cache, 0, CFightingCapabilitySystem::kTipBytes);
  if (text != nullptr)
    std::memcpy(cache, text, strnlen(text, CFightingCapabilitySystem::kTipBytes - 1));
  // The result is the cache itself and not null, so a cell without a text is answered with an
  // empty string. The pointer's content changes with the next cell.
  return cache;
}

}  // namespace

// ---- the breakdown list ----

void CFightingCapabilitySystem::AppendRow(int parentId, int rowId, int rowLevel, const char* name,
                                          size_t nameBytes, int value, int index) {
  // A full list drops further rows without a sign to the caller.
  if (m_rowCount >= kMaxRows) return;
  BreakdownRow& row = m_rows[m_rowCount++];
  // Rows are reused from one rebuild to the next, so the old content, above all the tail of a
  // longer name, has to go before the new name is copied in.
  row = BreakdownRow{};
  row.parentId = parentId;
  row.rowId = rowId;
  row.level = rowLevel;
  // Cut to 15 bytes, never inside a double-byte character: the byte after the cut tells
  // whether the last one kept begins a character.
  char text[kMaxName + 2] = {};
  // The name need not be terminated; nameBytes limits the copy. One byte more than can be kept is
  // taken, as the cut below looks at it.
  if (name != nullptr && nameBytes > 0)
    std::memcpy(text, name, nameBytes < kMaxName + 1 ? nameBytes : kMaxName + 1);
  std::memcpy(row.name, text, GbkCut(text, kMaxName));
  row.value = value;
  row.index = index;
}

void CFightingCapabilitySystem::RebuildBreakdownRows() {
  // The list is rebuilt from the start, parents ahead of their children. Rows are drawn and looked
  // up by id, so the ids given here must agree with the tests in DrawRow and Tooltip.
  m_rowCount = 0;
  // Each part is computed anew as its row is made.
  AppendRow(-1, 1, 1, "", 0, CharacterPart(), 0);
  // Detail rows carry no name and the value 0: their numbers come from the members that
  // DrawDetailRow reads.
  AppendRow(1, 10, 2, "", 0, 0, 0);
  AppendRow(-1, 100, 1, "", 0, EquipmentPart(), 0);
  AppendRow(100, 110, 2, "", 0, 0, 0);
  AppendRow(-1, 200, 1, "", 0, CategoryPart(), 0);
  AppendRow(200, 210, 2, "", 0, 0, 0);
  AppendRow(-1, 300, 1, "", 0, EntriesPart(), 0);

  IVarrow* varrow = VarrowOf(g_shared.items);
  if (IItemContainer* entries =
          varrow != nullptr ? varrow->GetContainer(kEntryContainer, 0) : nullptr) {
    const int n = entries->CellCount();
    m_entryRowCount = 0;
    // Nine entry rows at most: a tenth would take the group heading's id. Every entry still
    // counts in the entries heading's value.
    for (int i = 0; i < n && m_entryRowCount < kMaxEntryRows; ++i) {
      IFightEntry* entry =
          g_shared.entries != nullptr ? g_shared.entries->GetFightEntry(i, 0) : nullptr;
      // An empty cell uses up no id. With cells 0 and 2 filled the rows are 310 and 320, while
      // their indexes stay 0 and 2, because the detail records are looked up by cell.
      if (entry == nullptr) continue;
      const int id = 310 + 10 * m_entryRowCount;
      const std::string_view name =
          ByteView(entry->GetEntryInfo(), FightEntryInfoAt::kBytes)
              .Text(FightEntryInfoAt::kName, FightEntryInfoAt::kNameBytes);
      AppendRow(300, id, 1, name.data(), name.size(), EntryValue(i, nullptr, nullptr, nullptr), i);
      // The detail row takes the same cell index as its parent, which is how DrawRow finds the
      // entry's numbers.
      AppendRow(id, id + 1, 2, "", 0, 0, i);
      ++m_entryRowCount;
    }
  }

  AppendRow(-1, 400, 1, "", 0, Container30Part(), 0);
  if (IItemContainer* group =
          g_shared.items != nullptr ? g_shared.items->GetContainer(kGroupContainer) : nullptr) {
    const int n = group->CellCount();
    // Advances only for a filled cell, so member ids have no gaps even where the container has;
    // the cell number travels in the row's index.
    int next = 410;
    for (int i = 0; i < n && i < kGroupMembers; ++i) {
      IItemObject* member = group->GetItem(i);
      if (member == nullptr) continue;
      const std::string_view name =
          ByteView(member->GetTemplate(), ItemTemplateView::kBytes)
              .Text(ItemTemplateAt::kMemberName, ItemTemplateView::kBytes);
      AppendRow(400, next, 1, name.data(), name.size(), Container30Value(i), i);
      AppendRow(next, next + 1, 2, "", 0, 0, i);
      next += 10;
    }
  }
  // Has to follow the last AppendRow: until then the id index still describes the previous list.
  IndexBreakdownRows();
}

void CFightingCapabilitySystem::IndexBreakdownRows() {
  static_assert(kMaxRows < 128, "a row's index fits the id index");
  // Filling with bytes of -1 sets each one-byte element to -1, the mark for an id without a row.
  std::memset(m_rowOfId, -1, sizeof m_rowOfId);
  for (int i = 0; i < m_rowCount; ++i) {
    const int id = m_rows[i].rowId;
    // The first row with an id wins, as it does in the linear search of FindBreakdownRow. Ids
    // outside the limit are left out here and found by that search.
    if (id >= 0 && id < kRowIdLimit && m_rowOfId[id] < 0) m_rowOfId[id] = static_cast<int8_t>(i);
  }
}

// The pointer leads into the row array, so it is good only until the next rebuild; null means
// there is no such row.
const BreakdownRow* CFightingCapabilitySystem::FindBreakdownRow(int id) const {
  if (id >= 0 && id < kRowIdLimit) {
    const int i = m_rowOfId[id];
    // The test against the row count rejects an index entry left from a longer list.
    return i >= 0 && i < m_rowCount ? &m_rows[i] : nullptr;
  }
  for (int i = 0; i < m_rowCount; ++i)
    if (m_rows[i].rowId == id) return &m_rows[i];
  return nullptr;
}

// Gives the direct children only, in list order, and stops at the eight that out can hold. The
// parent id -1 gives the group headings 1, 100, 200, 300 and 400.
int CFightingCapabilitySystem::BreakdownChildren(int id, int out[8]) const {
  int n = 0;
  for (int i = 0; i < m_rowCount && n < 8; ++i)
    if (m_rows[i].parentId == id) out[n++] = m_rows[i].rowId;
  return n;
}

// Lists the id, its parents upward and a closing -1, and returns the count with that -1 included.
// For 311 this is 311, 310, 300, -1 and the result 4; an unknown id gives just -1 and the result
// 1. The caller's array needs room for kMaxPathIds + 1 values.
int CFightingCapabilitySystem::BreakdownPath(int id, int* out) const {
  int n = 0;
  if (const BreakdownRow* row = FindBreakdownRow(id)) {
    out[n++] = id;
    // The cap also ends a chain that loops.
    while (row != nullptr && row->parentId != -1 && n < kMaxPathIds) {
      out[n++] = row->parentId;
      row = FindBreakdownRow(row->parentId);
    }
  }
  out[n++] = -1;
  return n;
}

// ---- drawing ----

void CFightingCapabilitySystem::Draw(void* record) {
  const HookDrawRecord r(record);
  if (!r.valid()) return;
  // The score is a cell of the list widget too, so it is tested before the cell number is taken
  // for a row id.
  if (r.container() == kListWidget && r.cell() == kScoreCell) {
    DrawScore(r.x(), r.y(), r.width());
  } else if (r.container() == kDigitsWidget) {
    DrawDigitsWidget(r.x(), r.y(), r.width());
  } else if (r.container() == kListWidget) {
    if (const BreakdownRow* row = FindBreakdownRow(r.cell()))
      DrawRow(*row, r.x(), r.y(), r.width(), r.height(), r.flags());
  }
}

void CFightingCapabilitySystem::DrawScore(int x, int y, int w) {
  // Ten digits do not fit the frame; a negative score is not shown.
  if (m_digitCount >= 10 || m_total < 0) return;
  DrawDigits(m_digits, m_digitCount, x, y, w);
}

void CFightingCapabilitySystem::DrawDigitsWidget(int x, int y, int w) {
  IWidget* widget = g_shared.ui != nullptr ? g_shared.ui->FindWidget(DigitsWidgetPath()) : nullptr;
  if (widget == nullptr) return;
  WidgetProperty p;
  p.property = kPropertyNumber;
  p.index = 0;
  widget->GetProperty(p);
  int v = 0;
  // A property that is no number, does not fit an int or is negative draws nothing.
  if (!TruncatedInt(p.value, &v) || v < 0) return;
  // Ten places are enough for the largest 32-bit int, 2147483647.
  int reversed[10];
  int n = 0;
  // The digits come out last first: 305 gives 5, 0, 3 and is turned round below. Testing at the
  // end lets a value of 0 still produce one digit.
  do {
    reversed[n++] = v % 10;
    v /= 10;
  } while (v > 0);
  int shown[10];
  for (int k = 0; k < n; ++k) shown[k] = reversed[n - 1 - k];
  DrawDigits(shown, n, x, y, w);
}

void CFightingCapabilitySystem::DrawRow(const BreakdownRow& row, int x, int y, int w, int h,
                                        uint8_t flags) {
  char text[kDecimalTextBytes];
  DecimalText(row.value, text);
  CRenderHost* render = g_shared.render;
  const int id = row.rowId;
  // Stays -1 for a row that is no group heading; those are told apart by id further down.
  int heading = -1;
  switch (id) {
    case 1:
      heading = kCharacterHeadImage;
      break;
    case 100:
      heading = kEquipmentHeadImage;
      break;
    case 200:
      heading = kCategoryHeadImage;
      break;
    case 300:
      heading = kEntriesHeadImage;
      break;
    case 400:
      heading = kGroupHeadImage;
      break;
    default:
      break;
  }
  if (heading != -1) {
    DrawFrame(heading, Add(x, 30), Add(y, 6), 0);
    if (render != nullptr)
      render->DrawText(Add(x, 107), Add(y, 9), 120, 12, text, kFontSize, 0, kNumberColour,
                       kAlignCentre);
  } else if (id == 10 || id == 110 || id == 210) {
    const int image = id == 10    ? kCharacterDetailImage
                      : id == 110 ? kEquipmentDetailImage
                                  : kCategoryDetailImage;
    DrawFrame(image, Add(x, 47), y, 0);
    DrawDetailRow(0,
                  id == 10    ? kCharacterDetail
                  : id == 110 ? kEquipmentDetail
                              : kCategoryDetail,
                  x, y);
  } else if (IsEntryRow(id) || IsMemberRow(id)) {
    // Entry rows show their texts only while their row image is loaded.
    if (render != nullptr && (IsMemberRow(id) || ImageOf(kEntryRowImage) != nullptr)) {
      render->DrawText(Add(x, 35), y, w, h, row.name, kFontSize, 0, kEntryColour, kAlignLeft);
      render->DrawText(Add(x, 148), y, w, h, text, kFontSize, 0, kEntryColour, kAlignLeft);
    }
  } else if (IsEntryDetailRow(id)) {
    DrawFrame(kEntryDetailImage, Add(x, 30), y, 0);
    DrawDetailRow(row.index, kEntry, x, y);
  } else if (IsMemberDetailRow(id)) {
    DrawFrame(kMemberDetailImage, Add(x, 30), y, 0);
    DrawDetailRow(row.index, kMember, x, y);
  }
  if (row.level == 1) {
    // An open row whose own marker image is not loaded falls back to the marker of a closed one.
    const bool open = (flags & kOpenFlag) != 0 && ImageOf(kMarkerImageA) != nullptr;
    DrawFrame(open ? kMarkerImageA : kMarkerImageB, Add(x, 5), Add(y, 6), 1);
  }
}

void CFightingCapabilitySystem::DrawDetailRow(int index, int kind, int x, int y) {
  // This one test covers each DrawNumber call below.
  if (g_shared.render == nullptr) return;
  switch (kind) {
    case kCharacterDetail:
      DrawNumber(Add(x, 157), Add(y, 4), m_level);
      DrawNumber(Add(x, 157), Add(y, 25), m_valueA);
      DrawNumber(Add(x, 157), Add(y, 46), m_valueB);
      return;
    case kEquipmentDetail:
      for (int p = 0; p < kDetailPositions; ++p) {
        const int s = kLayoutSlot[p];
        int value = m_positionValue[p];
        if (p == kSummedPosition)
          value =
              Add(Add(Add(value, m_positionValue[14]), m_positionValue[15]), m_positionValue[16]);
        DrawNumber(Add(x, 80 + 117 * (s % 2)), Add(y, 4 + 20 * (s / 2)), value);
      }
      return;
    case kCategoryDetail:
      // The values of the recomputation that made the row: they change only on its triggers.
      DrawNumber(Add(x, 95), Add(y, 3), m_categoryValue[0]);
      DrawNumber(Add(x, 95), Add(y, 24), m_categoryValue[3]);
      DrawNumber(Add(x, 187), Add(y, 3), m_categoryValue[2]);
      DrawNumber(Add(x, 187), Add(y, 24), m_categoryValue[6]);
      return;
    case kEntry: {
      // Only the first five entries have their ingredients kept.
      if (index < 0 || index >= kEntryDetails) return;
      const EntryDetail& d = m_entryDetail[index];
      DrawNumber(Add(x, 95), Add(y, 3), d.power);
      // Five stored values are shown as one growth number, and the part count and part levels as
      // one number below it.
      int growth = Add(d.attr122Value, d.attr121Value);
      growth = Add(Add(Add(growth, d.rangeValue), d.recordValue), d.bonusValue);
      DrawNumber(Add(x, 95), Add(y, 24), growth);
      DrawNumber(Add(x, 95), Add(y, 45), Add(d.subCountValue, d.levelValue));
      return;
    }
    case kMember: {
      // The index is the member's cell in the group container, so it is checked against the array
      // before use.
      if (index < 0 || index >= kGroupMembers) return;
      const GroupMemberDetail& d = m_groupDetail[index];
      DrawNumber(Add(x, 100), Add(y, 4), d.gradeValue);
      DrawNumber(Add(x, 100), Add(y, 24), d.levelValue);
      DrawNumber(Add(x, 100), Add(y, 44), d.idValue);
      DrawNumber(Add(x, 100), Add(y, 64), d.socketValue);
      return;
    }
    default:
      return;
  }
}

// ---- tooltips ----

int CFightingCapabilitySystem::Tooltip(void* record) {
  const HookCellRecord r(record);
  if (!r.valid() || r.container() != kListWidget) return 0;
  // Emptied first, so a row or a spot without a tip leaves no earlier text in the record.
  r.text()[0] = '\0';
  const int id = r.cell();
  // The remainder gives the row's number within its group: 311 % 300 / 10 = 1 is accepted, 361
  // gives 6 and 301 gives 0, and both are refused.
  const bool entryDetailRow = IsEntryDetailRow(id) && id % 300 / 10 >= 1 && id % 300 / 10 <= 5;
  const bool memberDetailRow = IsMemberDetailRow(id) && id % 400 / 10 >= 1 && id % 400 / 10 <= 5;
  if (id == 10 || id == 110 || id == 210 || entryDetailRow || memberDetailRow) {
    IWidget* list = g_shared.ui != nullptr ? g_shared.ui->FindWidget(ListWidgetPath()) : nullptr;
    if (list == nullptr) return 0;
    // The row's origin inside the list, from the widget's values for the row.
    WidgetProperty px;
    px.property = kPropertyRowX;
    px.index = id;
    list->GetProperty(px);
    WidgetProperty py;
    py.property = kPropertyRowY;
    py.index = id;
    list->GetProperty(py);
    WidgetRect rect;
    list->GetWidgetRect(&rect);
    int rowX = 0, rowY = 0;
    // A value that is no number or outside the int range gives no text.
    if (TruncatedInt(px.value - rect.x, &rowX) && TruncatedInt(py.value - rect.y, &rowY)) {
      // The cursor's offset inside the row. The hit areas below are in these units, so they have
      // to move along with the places used in DrawDetailRow.
      const int dx = Sub(r.x(), rowX);
      const int dy = Sub(r.y(), rowY);
      const char* text = nullptr;
      if (id == 10) {
        text = CharacterTip(BandLine(dy, 3));
      } else if (id == 110) {
        const int column = dx > 40 && dx < 120 ? 1 : dx > 150 && dx < 230 ? 2 : 0;
        int line = 0;
        for (int l = 1; l <= 7 && line == 0; ++l)
          if (dy > 22 * (l - 1) - 8 && dy < 22 * (l - 1) + 12) line = l;
        const TipCell cell = column != 0 && line != 0 ? TipCell{column, line} : TipCell{};
        if (cell.column != 0)
          text = ThroughCache(m_equipTipCache, cell == g_shared.equipTipCell, EquipmentTip());
        // Stored after the comparison, which needs the cell of the previous call. Leaving the grid
        // stores the empty cell, so coming back builds the text anew.
        g_shared.equipTipCell = cell;
      } else if (id == 210) {
        const int column = dx >= 40 && dx <= 122 ? 1 : dx >= 132 && dx <= 214 ? 2 : 0;
        const int line = dy >= 5 && dy <= 25 ? 1 : dy >= 28 && dy <= 48 ? 2 : 0;
        const int cell = column != 0 && line != 0 ? (line - 1) * 2 + column : 0;
        if (cell != 0)
          text =
              ThroughCache(m_categoryTipCache, cell == g_shared.categoryTipCell, CategoryTip(cell));
        g_shared.categoryTipCell = cell;
      } else if (entryDetailRow) {
        const int column = dx > 30 && dx < 96 ? 1 : dx > 100 && dx < 170 ? 2 : 0;
        int line = 0;
        for (int l = 1; l <= 6 && line == 0; ++l)
          if (dy > 22 * l - 20 && dy < 22 * l) line = l;
        const TipCell cell = column != 0 && line != 0 ? TipCell{column, line} : TipCell{};
        if (cell.column != 0)
          text = ThroughCache(m_entryTipCache, cell == g_shared.entryTipCell,
                              column == 1 ? EntryTip(line) : nullptr);
        g_shared.entryTipCell = cell;
      } else {
        text = MemberTip(BandLine(dy, 4));
      }
      if (text != nullptr) AnswerTooltip(record, text);
    }
  }
  // The record's position is replaced by the cursor's. This must come last, because the offsets
  // above are worked out from the position the record came with.
  if (g_shared.cursor != nullptr) {
    int cx = 0, cy = 0;
    g_shared.cursor->GetCursorPos(&cx, &cy);
    r.set_x(cx);
    r.set_y(cy);
  }
  // Reached for each cell of the list widget, with or without a text, unless a detail row's list
  // widget was not found.
  return 1;
}

}  // namespace gearloom
