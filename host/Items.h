// The stand-in item host over plain data: "Tessen" and "Varrow", containers with cells,
// templates, states and equipment records as byte blocks made by small builders that name
// the fields, display copies that remember their source, cell marks, numbered properties,
// charms, currencies, expiry and busy items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuilder.h"
#include "HostModule.h"
#include "Journal.h"
#include "common/ItemRecords.h"
#include "gearloom/host/items.h"

namespace gearloom {
namespace standin {

// An ItemTemplate. `kind` is the host's own (GetTemplateKind), not a byte of the record.
class TemplateBuilder {
 public:
  // Room past the record's last field, for tests that write beyond it.
  static constexpr size_t kBytes = 2048;
  static_assert(kBytes >= ItemTemplateAt::kBytes, "the whole template fits");
  TemplateBuilder(int32_t id, int kind);
  TemplateBuilder& Name(const std::string& name);  // NUL-terminated
  TemplateBuilder& Level(int16_t level);           // card, gem or stone level
  TemplateBuilder& Class(uint8_t cls);             // 58 = material or tool
  TemplateBuilder& Subtype(uint16_t subtype);
  TemplateBuilder& Repairable(uint8_t repairable);
  TemplateBuilder& EquipSort(uint8_t sort);  // 6 = fashion
  TemplateBuilder& Position(int8_t position);
  TemplateBuilder& ConditionFree(int32_t value);  // -1 = the condition does not matter
  TemplateBuilder& CardKind(int16_t kind);
  TemplateBuilder& Decomposable(uint8_t decomposable);
  TemplateBuilder& PreviewBase(int32_t base);
  // The positions a gem goes into, from the first.
  TemplateBuilder& AcceptedPositions(const std::vector<int8_t>& positions);
  TemplateBuilder& MemberName(const std::string& name);
  // A gem's name and description as socketing shows them, NUL-terminated.
  TemplateBuilder& GemName(const std::string& name);
  TemplateBuilder& Description(const std::string& text);
  // Gem attribute entry 0 to 2.
  TemplateBuilder& GemAttribute(int entry, uint8_t attribute, uint8_t type, uint16_t value);
  TemplateBuilder& MemberGrade(int8_t grade);
  TemplateBuilder& RefineSplit(uint8_t split);
  TemplateBuilder& Refinable(uint8_t refinable);
  TemplateBuilder& RefusalChoice(uint8_t choice);
  TemplateBuilder& TimeLimited(uint8_t limited);
  TemplateBuilder& FeeFactor(int32_t factor);
  TemplateBuilder& EquipLevel(int16_t level);
  TemplateBuilder& RefinePriceBase(int32_t price);
  TemplateBuilder& SplitKey(uint8_t key);
  TemplateBuilder& BlessCharmKind(int16_t kind);
  TemplateBuilder& BlessRangeKeys(int32_t first, int32_t second);
  TemplateBuilder& FashionValue(uint8_t value);
  // Raw bytes, where a test writes past or beside the named fields.
  TemplateBuilder& Byte(size_t offset, uint8_t v) {
    m_block.Put8(offset, v);
    return *this;
  }
  TemplateBuilder& Word(size_t offset, uint16_t v) {
    m_block.Put16(offset, v);
    return *this;
  }
  TemplateBuilder& Int(size_t offset, uint32_t v) {
    m_block.Put32(offset, v);
    return *this;
  }

  int32_t id;
  int kind;
  std::string name;
  const std::vector<uint8_t>& Bytes() const { return m_block.Bytes(); }

 private:
  ByteBuilder m_block = ByteBuilder::Fixed(kBytes);
};

// An EquipRecord (up to five socket entries fit in a state).
class EquipRecordBuilder {
 public:
  static constexpr size_t kBytes = EquipRecordAt::kBytes;
  EquipRecordBuilder& Level(int8_t level);
  EquipRecordBuilder& Quality(uint8_t quality);
  EquipRecordBuilder& Enhancement(int8_t level);
  // The next god-bless attribute and the count, at most two.
  EquipRecordBuilder& Bless(uint8_t attribute, uint8_t type, uint16_t value);
  EquipRecordBuilder& Holes(uint8_t holes);
  // The next socket entry and the count, as many as fit.
  EquipRecordBuilder& Socket(int8_t hole, int32_t gemTemplate);
  EquipRecordBuilder& SkillWord(int32_t word);
  // The counts as written, past what the entries written make them (a record that lies).
  EquipRecordBuilder& BlessCount(int8_t count);
  EquipRecordBuilder& SocketCount(int8_t count);
  // A raw byte, where a test writes past or beside the named fields.
  EquipRecordBuilder& Byte(size_t offset, uint8_t v) {
    m_block.Put8(offset, v);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_block.Bytes(); }
  const ByteBuilder& Block() const { return m_block; }

 private:
  ByteBuilder m_block = ByteBuilder::Fixed(kBytes);
  uint8_t m_bless = 0;
  uint8_t m_sockets = 0;
};

// An ItemState (257 bytes).
class StateBuilder {
 public:
  static constexpr size_t kBytes = ItemStateAt::kBytes;
  StateBuilder& Cell(uint8_t cell);
  StateBuilder& Count(int8_t count);
  StateBuilder& Bound(uint8_t bound);
  StateBuilder& MaterialTimer(uint8_t timed, int32_t secondsLeft);
  // The attribute count and the attributes of a card.
  StateBuilder& CardAttributes(const std::vector<uint32_t>& attributes);
  StateBuilder& EquipTimer(uint8_t timed, int32_t secondsLeft);
  // Only the record's written fields, so the timers stay as set.
  StateBuilder& Equip(const EquipRecordBuilder& record);
  StateBuilder& FeeQuality(int8_t quality);
  StateBuilder& WorkLevel(int8_t level);
  StateBuilder& AskBound(uint8_t ask);
  // The attribute and value a rubbing item carries.
  StateBuilder& Rubbing(int8_t attribute, int32_t value);
  // Reserve 0 to 3 of a reservoir (HP, MP, pet HP, pet MP).
  StateBuilder& Reserve(int reserve, int32_t current, int32_t total, uint16_t perUse);
  // A group member's level, id and socket ids (their count with them).
  StateBuilder& Member(uint8_t level, int32_t id, const std::vector<int32_t>& sockets = {});
  // The next hole entry of a fashion and the count.
  StateBuilder& Hole(int8_t hole, int8_t state, int8_t attribute, uint16_t value);
  // Raw bytes, where a test writes past or beside the named fields.
  StateBuilder& Byte(size_t offset, uint8_t v) {
    m_block.Put8(offset, v);
    return *this;
  }
  StateBuilder& Int(size_t offset, uint32_t v) {
    m_block.Put32(offset, v);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_block.Bytes(); }

 private:
  ByteBuilder m_block = ByteBuilder::Fixed(kBytes);
  uint8_t m_holes = 0;
};

class Tessen;
class ItemObject;

// An item's view; equipment views are also IEquipItem.
class ItemView : public IItem {
 public:
  explicit ItemView(ItemObject& object) : m_object(object) {}
  virtual ~ItemView() = default;

  void DrawItem(void* drawRecord, Param, Param, Param, Param, Param, Param, Param) override;
  const char* GetTooltip(void* record, Param, Param) override;
  IItemObject* GetItemObject() override;
  void GetNameTexts(char* first, int firstSize, char* second, int secondSize) override;
  void SetSource(int container, int cell) override;
  IItem* GetSourceItem() override;
  int GetQuality() override;
  int GetItemKind() override;
  int GetEquipPos() override;
  int GetContainerCode() override;
  int GetCell() override;
  int CheckWear(int a, int b) override;
  void MarkOwned(int a, int b) override;
  bool CanTakeGem() override;
  bool CheckWearState() override;
  int GetGrade() override;
  int GetRefineLevel() override;
  int GetCondition() override;
  const uint8_t* GetEquipInfo() override;
  const uint8_t* GetEquipRecord() override;
  bool IsLockable() override;
  bool CanSplit() override;
  bool HasSplitFee() override;
  bool IsRestricted() override;

 protected:
  ItemObject& m_object;
};

class EquipItemView final : public ItemView, public IEquipItem {
 public:
  using ItemView::ItemView;
  int GetRefineLevel() override { return ItemView::GetRefineLevel(); }
  const uint8_t* GetEquipRecord() override { return ItemView::GetEquipRecord(); }
};

// What a test sets on an item beyond its bytes; the view answers from here.
struct ItemTraits {
  bool expired = false;
  int busy = 0;
  int quality = 0;
  int grade = 0;
  int refineLevel = 0;
  int condition = 0;
  int equipPos = 0;
  int mayWear = 1;
  bool canTakeGem = true;
  bool wearState = true;
  bool lockable = true;
  bool canSplit = true;
  bool splitFee = false;
  bool restricted = false;
  std::string tooltip;
  bool nullTooltip = false;  // GetTooltip answers null
  std::string nameTexts[2];
  bool nameTextsFill = false;  // GetNameTexts fills the whole buffer, with no terminator
};

struct ItemDraw {
  int container;
  int cell;
  int32_t x;
  int32_t y;
};

class ItemObject final : public IItemObject {
 public:
  ItemObject(Tessen& tessen, int kind, int templateId);

  void Release() override {
    Touch();
    ++releases;
  }
  int GetTemplateId() override { return Touch(), templateId; }
  int GetKind() override { return Touch(), kind; }
  const uint8_t* GetTemplate() override;
  void LoadState(const uint8_t* state, int size) override;
  const uint8_t* GetState() override;  // a linked display copy reports its source's
  IItem* GetView() override { return Touch(), view.get(); }
  void SetProp(int n, int value) override {
    Touch();
    props[n] = value;
  }
  int GetProp(int n) override;
  void SetGuid(uint32_t low, uint32_t high) override {
    Touch();
    guid = static_cast<uint64_t>(high) << 32 | low;
  }
  uint64_t GetGuid() override { return Touch(), guid; }
  int WriteState(int offset, const uint8_t* bytes, int size) override;
  // A call of the module's on the object (or its view): counted by Tessen once it is released.
  void Touch();

  // The object a display copy links to, or null.
  ItemObject* Source();

  Tessen& tessen;
  int kind;
  int templateId;
  std::vector<uint8_t> state;  // 257 bytes
  std::map<int, int> props;
  uint64_t guid = 0;
  ItemTraits traits;
  std::unique_ptr<ItemView> view;
  // Where it lies (set by PutItem) and, for a display copy, what it copies.
  int container = 0;
  int cell = -1;
  int sourceContainer = 0;
  int sourceCell = -1;
  int releases = 0;
  int ownedMarks = 0;
  int refusedPuts = 0;  // PutItem calls that refused it (a cell out of the container's range)
};

class Container final : public IItemContainer {
 public:
  Container(Tessen& tessen, int id, int cells);

  int GetContainerId() override { return id; }
  int CellCount() override { return static_cast<int>(cells.size()); }
  int HasItems() override;
  int PutItemCount(int cell, IItemObject* item, int count, int one) override;
  int PutItem(int cell, IItemObject* item, int one) override;
  IItemObject* GetItem(int cell) override;
  int HasItem(int cell) override { return GetItem(cell) != nullptr; }
  void ClearCell(int cell) override;
  void RemoveItem(int cell) override { ClearCell(cell); }
  void ClearAll() override;
  int FindTemplateUnits(int one, int templateId, int* cells, int maximum) override;
  void MarkCell(int cell, int mark) override;
  int ContainerCommand(int a, int b) override;

  int Mark(int cell) const;  // 0 when unmarked or out of range

  Tessen& tessen;
  int id;
  std::vector<ItemObject*> cells;
  std::vector<int> marks;
  std::vector<std::pair<int, int>> markCalls;  // every MarkCell (cell, mark)
  std::vector<int> clearCalls;                 // every ClearCell (cell)
  std::vector<std::pair<int, int>> commands;
};

class Varrow;

class Tessen final : public HostModule<ITessen> {
 public:
  Tessen();
  ~Tessen();

  // ITessen
  IVarrow* GetVarrow() override;
  IItemObject* CreateItem(int kind, int templateId) override;
  IItemObject* CreateFromTemplate(int templateId) override;
  int GetTemplateKind(int templateId) override;
  IItemObject* GetItemAt(int container, int cell) override;
  const uint8_t* GetTemplate(int templateId) override;
  const char* GetAttrName(int attributeId) override;
  IItemContainer* GetContainer(int containerId) override;
  const char* GetItemName(int templateId) override;
  int FillItemRefBytes(int* a, int* b, int* c) override;
  uint8_t GetContainerCode(int containerId) override;
  void RefreshItemView(IItem* view, Param zero) override;
  int FindMaterials(int itemClass, int subtype, HostIntList* cells, HostIntList* counts, int need,
                    int mode, int one) override;
  int FindScrollRefs(void* entries, int* count, int need, int subtype,
                     int boundPreference) override;
  int FindCharm(int a, int b, int subtype, int bound, int grade) override;
  int CountCharms(int a, int b, int subtype, int two, int grade) override;
  int CountItems(int templateId) override;
  void DrawCount(void* drawRecord, int count, uint32_t colour, Param zero) override;
  int64_t GetGold() override { return gold; }
  int64_t GetMoney() override { return money; }
  int64_t GetSecondMoney() override { return secondMoney; }
  bool IsExpired(IItemObject* item, Param zero) override;
  void CancelItemUse() override { ++itemUseCancels; }
  int IsBusy(IItemObject* item) override;

  // Set-up.
  void AddTemplate(const TemplateBuilder& t);
  Container& AddContainer(int id, int cells);
  Container* ContainerAt(int id);
  // Whether some container's cell holds the object now.
  bool InAnyCell(const ItemObject* item) const;
  // A new item of the template's kind in a cell, with its state (cell byte and count set
  // from the arguments) and property 2 = count.
  ItemObject& AddItem(int container, int cell, int templateId, StateBuilder state = {},
                      int count = 1);
  void SetContainerCode(int container, uint8_t code) { containerCodes[container] = code; }
  // Makes `count` objects ahead, which CreateItem hands out (a display copy or any kind but
  // equipment) before it makes new ones, and room for them in `objects` and `created`: a
  // benchmark counting a module's allocations keeps the host's own out of its count.
  void MakeSpareObjects(size_t count);
  Varrow& varrow() { return *m_varrow; }

  std::map<int, TemplateBuilder> templates;
  std::map<int, std::string> attrNames;
  std::map<int, uint8_t> containerCodes;             // ItemRef codes; the bag is 1, unknown ids 0
  std::vector<std::unique_ptr<ItemObject>> objects;  // every object, owned here
  std::vector<ItemObject*> created;                  // by CreateItem / CreateFromTemplate, in order
  ItemObject* cursorItem = nullptr;                  // Varrow's container -1, cell -1
  int64_t gold = 0;
  int64_t money = 0;
  int64_t secondMoney = 0;
  int itemUseCancels = 0;
  std::vector<ItemDraw> itemDraws;
  struct CountDraw {
    int container;
    int cell;
    int count;
    uint32_t colour;
  };
  std::vector<CountDraw> countDraws;
  std::vector<IItem*> refreshed;
  bool failCreate = false;    // CreateItem and CreateFromTemplate answer null
  int callsAfterRelease = 0;  // calls on an object (or its view) after its Release
  // Every WriteState that changed a state, in order: the object written and what it got.
  struct StateWrite {
    ItemObject* item;
    int offset;
    std::vector<uint8_t> bytes;
  };
  std::vector<StateWrite> stateWrites;
  // Property 4 of an item also counts the display copies in the containers linked to it, as
  // the client's copies lock a unit each (off: property 4 is only what was set).
  bool copiesLockUnits = false;
  Journal* journal = nullptr;  // also the containers' and the item views'
  int LinkedCopies(const ItemObject& item);
  int copyUnits = 0;  // the stack count (property 2) CreateItem gives a display copy
  // FindScrollRefs writes these 4-byte entries (as many as the capacity allows), reports how
  // many, and answers scrollsFound; every search is recorded.
  std::vector<uint32_t> scrollEntries;
  bool scrollsFound = false;
  struct ScrollSearch {
    int capacity, need, subtype, boundPreference;
  };
  std::vector<ScrollSearch> scrollSearches;
  // FindMaterials: every search, with the sizes of the lists it was handed.
  struct MaterialSearch {
    int itemClass, subtype, need, mode, cellsGiven, countsGiven;
  };
  std::vector<MaterialSearch> materialSearches;

 private:
  ItemObject& NewObject(int kind, int templateId);
  std::map<int, std::unique_ptr<Container>> m_containers;
  std::unique_ptr<Varrow> m_varrow;
  std::vector<std::unique_ptr<ItemObject>> m_spare;
};

class Varrow final : public HostModule<IVarrow> {
 public:
  explicit Varrow(Tessen& tessen) : m_tessen(tessen) {}
  IItemContainer* GetContainer(int containerId, Param) override {
    return m_tessen.GetContainer(containerId);
  }
  IItemObject* GetCellItem(int containerId, Param, int cell) override;
  IItem* GetCellView(int containerId, Param, int cell) override;

 private:
  Tessen& m_tessen;
};

// Container ids of the item model.
inline constexpr int kBag = 1;
inline constexpr int kShortcutBar = 2;
inline constexpr int kWorn = 3;
inline constexpr int kWorkGrid = 7;

}  // namespace standin
}  // namespace gearloom
