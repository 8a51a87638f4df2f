// Fighting capability: the score of five parts (character, equipment, skill categories,
// fighting entries, group members), its digits, and the character window's breakdown list
// with its drawing and tooltips.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gearloom/host/hosts.h"
#include "gearloom/modules/IFightingCapabilitySystem.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IImage;
class IConfigTable;
class CRenderHost;
class CTableByNameHost;

namespace capability {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/FightingCapabilitySystem.cpp";

inline constexpr int kWornContainer = 3;
inline constexpr int kEntryContainer = 8;
inline constexpr int kGroupContainer = 30;
inline constexpr int kPositions = 17;  // worn equipment positions
inline constexpr int kGroupMembers = 5;
inline constexpr int kEntryDetails = 5;      // entries whose ingredients are kept
inline constexpr int kMaxEntryRows = 9;      // row ids 310 to 390; 400 is the group heading
inline constexpr int kDetailPositions = 14;  // positions with a slot in row 110

inline constexpr int kListWidget = 1031;
inline constexpr int kDigitsWidget = 1230;
inline constexpr int kScoreCell = 10000;

// The eleven tables, in the order they are looked up.
enum Table : int {
  kGrade1Table,
  kGrade2Table,
  kByte9Table,
  kGemValueTable,
  kCategory2Table,
  kRangeTable,
  kAttr122Table,
  kSubCountTable,
  kAttr121Table,
  kCategory3Table,
  kGroupSocketTable,
  kTableCount
};

// The fourteen images, in the order they are loaded and released.
enum Image : int {
  kDigitImage,
  kMarkerImageA,
  kMarkerImageB,
  kCharacterHeadImage,
  kEquipmentHeadImage,
  kEquipmentDetailImage,
  kCategoryHeadImage,
  kCategoryDetailImage,
  kEntriesHeadImage,
  kEntryRowImage,
  kEntryDetailImage,
  kCharacterDetailImage,
  kGroupHeadImage,
  kMemberDetailImage,
  kImageCount
};

// A tooltip's grid cell {column, line}; {0, 0} is none.
struct TipCell {
  int column = 0;
  int line = 0;
  bool operator==(const TipCell& o) const { return column == o.column && line == o.line; }
};

// Kept beside the singleton.
struct Shared {
  // Hosts, found at ModuleStart.
  IQuorel* quorel = nullptr;
  CRenderHost* render = nullptr;
  ITessen* tessen = nullptr;
  CSkillHost* skills = nullptr;
  CFightEntryHost* entries = nullptr;
  CActorHost* actors = nullptr;
  CCursorPosHost* cursor = nullptr;
  CFightValueHostA* valuesA = nullptr;
  CFightValueHostB* valuesB = nullptr;
  CTableByNameHost* tablesByName = nullptr;
  // Loaded and fetched with them.
  IImage* images[kImageCount] = {};
  IConfigTable* tables[kTableCount] = {};

  // Outlive the module object: the cells the last tooltip of each kind answered.
  TipCell equipTipCell;
  int categoryTipCell = 0;  // 1 to 4
  TipCell entryTipCell;
};
extern Shared g_shared;

// The list widget's and the digits widget's paths, and the tables' names.
const char* ListWidgetPath();
const char* DigitsWidgetPath();
const char* TableName(int table);

struct StateProbe;

}  // namespace capability

// One row of the breakdown list.
struct BreakdownRow {
  static constexpr size_t kNameBytes = 16;
  int parentId = -1;
  int rowId = 0;
  int level = 0;  // 1 headings, entries and members; 2 detail rows
  char name[kNameBytes] = {};
  int value = 0;
  int index = 0;  // the entry's or member's cell for the rows under 300 and 400
};

struct EntryDetail {
  int power, attr122Value, attr121Value, rangeValue, subCountValue, levelValue, recordValue,
      bonusValue;
};

struct GroupMemberDetail {
  int gradeValue, levelValue, idValue, socketValue;
};

class CFightingCapabilitySystem final
    : public TModule<CFightingCapabilitySystem, IFightingCapabilitySystem> {
 public:
  static const EventMapEntry<CFightingCapabilitySystem> kEventMap[];
  // 7 part rows, 2 per entry row, the group heading and 2 per member.
  static constexpr int kMaxRows =
      7 + 2 * capability::kMaxEntryRows + 1 + 2 * capability::kGroupMembers;
  // A tooltip cache: the longest tooltip text and its terminating NUL fit.
  static constexpr size_t kTipBytes = 128;
  static constexpr int kMaxPathIds = 63;

  int ComputeTotal() override;
  int CharacterPart() override;
  int EquipmentPart() override;
  int CategoryValue(int category) override;
  int CategoryPart() override;
  int EntriesPart() override;
  int ItemValue(IItemObject* item, int detail, int group) override;
  int EntryValue(int index, int* first, int* second, int* third) override;
  int Refresh() override;

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  int OnCapabilityTrigger(const ModuleEvent& e);

  int Container30Part();
  int Container30Value(int index);

  // The breakdown list.
  void RebuildBreakdownRows();
  const BreakdownRow* FindBreakdownRow(int id) const;
  int BreakdownChildren(int id, int out[8]) const;
  // out holds kMaxPathIds + 1 ids: the row, its ancestors, then -1.
  int BreakdownPath(int id, int* out) const;

  // The hooks' work, reached through the singleton.
  void Draw(void* record);
  int Tooltip(void* record);

 private:
  friend struct capability::StateProbe;

  BreakdownRow m_rows[kMaxRows];
  int m_positionValue[capability::kPositions] = {};
  EntryDetail m_entryDetail[capability::kEntryDetails] = {};
  GroupMemberDetail m_groupDetail[capability::kGroupMembers] = {};
  int m_level = 0;
  int m_valueA = 0;
  int m_valueB = 0;
  int m_total = 0;
  int m_digits[10] = {};
  int m_digitCount = 0;
  CategoryRow m_categoryRows0[18] = {};
  CategoryRow m_categoryRows2[19] = {};
  CategoryRow m_categoryRows3[9] = {};
  CategoryRow m_categoryRows1[8] = {};
  CategoryRow m_categoryRows6[40] = {};
  char m_equipTipCache[kTipBytes] = {};
  char m_categoryTipCache[kTipBytes] = {};
  char m_entryTipCache[kTipBytes] = {};
  int m_entryRowCount = 0;
  // The skill host's category values as last asked (categories 0 to 6).
  static constexpr int kCategoryCount = 7;
  int m_categoryValue[kCategoryCount] = {};

  void SplitDigits();
  int AskCategory(int category);
  void AppendRow(int parentId, int rowId, int rowLevel, const char* name, size_t nameBytes,
                 int value, int index);
  void DrawScore(int x, int y, int w);
  void DrawDigitsWidget(int x, int y, int w);
  void DrawRow(const BreakdownRow& row, int x, int y, int w, int h, uint8_t flags);
  void DrawDetailRow(int index, int kind, int x, int y);

  int m_rowCount = 0;
  // The first row of each id, by id (every id the list makes is below kRowIdLimit), made
  // with the rows: the hooks find a row on every draw.
  static constexpr int kRowIdLimit = 500;
  int8_t m_rowOfId[kRowIdLimit] = {};
  void IndexBreakdownRows();
};

}  // namespace gearloom
