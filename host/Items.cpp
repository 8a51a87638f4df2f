/*
 * Plays the item host for tests out of plain data held in memory. The builders write named fields
 * into byte blocks; AddTemplate and AddItem take those blocks in, and the module then reads them
 * back as raw pointers through Tessen, the item objects and their views. Tessen owns the objects
 * and the containers, while cells hold plain pointers, so emptying a cell or releasing an object
 * frees nothing. Display copies (kind 0) keep only a container and cell number and look their
 * source up on each use. Templates have to be added before the items that use them, because
 * AddItem takes the kind from the template. Many calls are also logged in public lists for a test
 * to check afterwards.
 */
#include "Items.h"

#include <algorithm>
#include <cstring>

#include "common/ItemRecords.h"
#include "gearloom/host/ui.h"

namespace gearloom {
namespace standin {

TemplateBuilder::TemplateBuilder(int32_t id, int kind) : id(id), kind(kind) {
  // The id goes into the record's bytes as well as the member, which AddTemplate uses as the map
  // key. The kind stays outside the record and is read through GetTemplateKind.
  m_block.Put32(ItemTemplateAt::kId, static_cast<uint32_t>(id));
}

TemplateBuilder& TemplateBuilder::Name(const std::string& text) {
  // The member keeps the full text, and GetItemName answers from it. Only the copy in the record
  // is cut, so the two differ for a name longer than kLongest.
  name = text;
  // The name field ends before the level; it always keeps its NUL.
  constexpr size_t kLongest = ItemTemplateView::kNameBytes - 1;
  // A text of kLongest bytes or more fills the field up to its last byte, which then takes the
  // NUL. A shorter one gets its NUL right behind the text.
  const size_t n = text.size() < kLongest ? text.size() : kLongest;
  m_block.PutBytes(ItemTemplateAt::kName, text.data(), n);
  m_block.Put8(ItemTemplateAt::kName + n, 0);
  return *this;
}

TemplateBuilder& TemplateBuilder::Level(int16_t level) {
  m_block.Put16(ItemTemplateAt::kLevel, static_cast<uint16_t>(level));
  return *this;
}

TemplateBuilder& TemplateBuilder::Class(uint8_t cls) {
  m_block.Put8(ItemTemplateAt::kClass, cls);
  return *this;
}

TemplateBuilder& TemplateBuilder::Subtype(uint16_t subtype) {
  m_block.Put16(ItemTemplateAt::kSubtype, subtype);
  return *this;
}

TemplateBuilder& TemplateBuilder::Repairable(uint8_t repairable) {
  m_block.Put8(ItemTemplateAt::kRepairable, repairable);
  return *this;
}

TemplateBuilder& TemplateBuilder::EquipSort(uint8_t sort) {
  m_block.Put8(ItemTemplateAt::kEquipSort, sort);
  return *this;
}

TemplateBuilder& TemplateBuilder::Position(int8_t position) {
  m_block.Put8(ItemTemplateAt::kPosition, static_cast<uint8_t>(position));
  return *this;
}

TemplateBuilder& TemplateBuilder::ConditionFree(int32_t value) {
  m_block.Put32(ItemTemplateAt::kConditionFree, static_cast<uint32_t>(value));
  return *this;
}

TemplateBuilder& TemplateBuilder::CardKind(int16_t kind) {
  m_block.Put16(ItemTemplateAt::kCardKind, static_cast<uint16_t>(kind));
  return *this;
}

TemplateBuilder& TemplateBuilder::Decomposable(uint8_t decomposable) {
  m_block.Put8(ItemTemplateAt::kDecomposable, decomposable);
  return *this;
}

TemplateBuilder& TemplateBuilder::PreviewBase(int32_t base) {
  m_block.Put32(ItemTemplateAt::kPreviewBase, static_cast<uint32_t>(base));
  return *this;
}

TemplateBuilder& TemplateBuilder::MemberGrade(int8_t grade) {
  m_block.Put8(ItemTemplateAt::kMemberGrade, static_cast<uint8_t>(grade));
  return *this;
}

TemplateBuilder& TemplateBuilder::RefineSplit(uint8_t split) {
  m_block.Put8(ItemTemplateAt::kRefineSplit, split);
  return *this;
}

TemplateBuilder& TemplateBuilder::Refinable(uint8_t refinable) {
  m_block.Put8(ItemTemplateAt::kRefinable, refinable);
  return *this;
}

TemplateBuilder& TemplateBuilder::RefusalChoice(uint8_t choice) {
  m_block.Put8(ItemTemplateAt::kRefusalChoice, choice);
  return *this;
}

TemplateBuilder& TemplateBuilder::TimeLimited(uint8_t limited) {
  m_block.Put8(ItemTemplateAt::kTimeLimited, limited);
  return *this;
}

TemplateBuilder& TemplateBuilder::FeeFactor(int32_t factor) {
  m_block.Put32(ItemTemplateAt::kFeeFactor, static_cast<uint32_t>(factor));
  return *this;
}

TemplateBuilder& TemplateBuilder::EquipLevel(int16_t level) {
  m_block.Put16(ItemTemplateAt::kEquipLevel, static_cast<uint16_t>(level));
  return *this;
}

TemplateBuilder& TemplateBuilder::RefinePriceBase(int32_t price) {
  m_block.Put32(ItemTemplateAt::kRefinePriceBase, static_cast<uint32_t>(price));
  return *this;
}

TemplateBuilder& TemplateBuilder::SplitKey(uint8_t key) {
  m_block.Put8(ItemTemplateAt::kSplitKey, key);
  return *this;
}

TemplateBuilder& TemplateBuilder::BlessCharmKind(int16_t kind) {
  m_block.Put16(ItemTemplateAt::kBlessCharmKind, static_cast<uint16_t>(kind));
  return *this;
}

TemplateBuilder& TemplateBuilder::FashionValue(uint8_t value) {
  m_block.Put8(ItemTemplateAt::kFashionValue, value);
  return *this;
}

TemplateBuilder& TemplateBuilder::AcceptedPositions(const std::vector<int8_t>& positions) {
  // One byte per position, packed from the start of the field. No count or end mark is written
  // with them.
  for (size_t i = 0; i < positions.size(); ++i)
    m_block.Put8(ItemTemplateAt::kAcceptedPositions + i, static_cast<uint8_t>(positions[i]));
  return *this;
}

TemplateBuilder& TemplateBuilder::MemberName(const std::string& text) {
  m_block.PutBytes(ItemTemplateAt::kMemberName, text.data(), text.size());
  return *this;
}

TemplateBuilder& TemplateBuilder::GemName(const std::string& text) {
  m_block.PutBytes(ItemTemplateAt::kGemName, text.data(), text.size());
  m_block.Put8(ItemTemplateAt::kGemName + text.size(), 0);
  return *this;
}

TemplateBuilder& TemplateBuilder::Description(const std::string& text) {
  m_block.PutBytes(ItemTemplateAt::kDescription, text.data(), text.size());
  m_block.Put8(ItemTemplateAt::kDescription + text.size(), 0);
  return *this;
}

TemplateBuilder& TemplateBuilder::GemAttribute(int entry, uint8_t attribute, uint8_t type,
                                               uint16_t value) {
  // Entries lie back to back, so entry 2 starts two entry sizes after kGemAttrs. The entry number
  // is not checked here; callers keep it within 0 to 2.
  const size_t at =
      ItemTemplateAt::kGemAttrs + AttributeEntryAt::kBytes * static_cast<size_t>(entry);
  m_block.Put8(at + AttributeEntryAt::kAttribute, attribute);
  m_block.Put8(at + AttributeEntryAt::kType, type);
  m_block.Put16(at + AttributeEntryAt::kValue, value);
  return *this;
}

TemplateBuilder& TemplateBuilder::BlessRangeKeys(int32_t first, int32_t second) {
  m_block.Put32(ItemTemplateAt::kBlessRangeKeys, static_cast<uint32_t>(first));
  // The second key directly follows the first, four bytes on.
  m_block.Put32(ItemTemplateAt::kBlessRangeKeys + 4, static_cast<uint32_t>(second));
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Level(int8_t level) {
  m_block.Put8(EquipRecordAt::kLevel, static_cast<uint8_t>(level));
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Quality(uint8_t quality) {
  m_block.Put8(EquipRecordAt::kQuality, quality);
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Enhancement(int8_t level) {
  m_block.Put8(EquipRecordAt::kEnhancement, static_cast<uint8_t>(level));
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Bless(uint8_t attribute, uint8_t type, uint16_t value) {
  // m_bless is both the number of entries written and the index of the next one. A third call
  // returns here and leaves the entries and the count byte as they were.
  if (m_bless >= 2) return *this;
  const size_t at = EquipRecordAt::kBless + AttributeEntryAt::kBytes * m_bless;
  m_block.Put8(at + AttributeEntryAt::kAttribute, attribute);
  m_block.Put8(at + AttributeEntryAt::kType, type);
  m_block.Put16(at + AttributeEntryAt::kValue, value);
  m_block.Put8(EquipRecordAt::kBlessCount, ++m_bless);
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Holes(uint8_t holes) {
  m_block.Put8(EquipRecordAt::kHoleCount, holes);
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::Socket(int8_t hole, int32_t gemTemplate) {
  const size_t at = EquipRecordAt::kSockets + SocketEntryAt::kBytes * m_sockets;
  // The entry must fit whole before the end of the record. Otherwise the call changes nothing, and
  // the count byte keeps matching the entries written.
  if (at + SocketEntryAt::kBytes > kBytes) return *this;
  m_block.Put8(at + SocketEntryAt::kHole, static_cast<uint8_t>(hole));
  m_block.Put32(at + SocketEntryAt::kGemTemplateId, static_cast<uint32_t>(gemTemplate));
  m_block.Put8(EquipRecordAt::kSocketCount, ++m_sockets);
  return *this;
}

// Writes the count byte alone and leaves m_bless as it is. A later Bless call that adds an entry
// overwrites the byte with its own count, so a false count has to be set after the last Bless.
EquipRecordBuilder& EquipRecordBuilder::BlessCount(int8_t count) {
  m_block.Put8(EquipRecordAt::kBlessCount, static_cast<uint8_t>(count));
  return *this;
}

// As with BlessCount, this has to come after the last Socket call, which would otherwise put the
// true count back.
EquipRecordBuilder& EquipRecordBuilder::SocketCount(int8_t count) {
  m_block.Put8(EquipRecordAt::kSocketCount, static_cast<uint8_t>(count));
  return *this;
}

EquipRecordBuilder& EquipRecordBuilder::SkillWord(int32_t word) {
  m_block.Put32(EquipRecordAt::kSkillWord, static_cast<uint32_t>(word));
  return *this;
}

StateBuilder& StateBuilder::Cell(uint8_t cell) {
  m_block.Put8(ItemStateAt::kBagCell, cell);
  return *this;
}

StateBuilder& StateBuilder::Count(int8_t count) {
  m_block.Put8(ItemStateAt::kStackCount, static_cast<uint8_t>(count));
  return *this;
}

StateBuilder& StateBuilder::Bound(uint8_t bound) {
  m_block.Put8(ItemStateAt::kBound, bound);
  return *this;
}

StateBuilder& StateBuilder::MaterialTimer(uint8_t timed, int32_t secondsLeft) {
  m_block.Put8(ItemStateAt::kMaterialTimed, timed);
  m_block.Put32(ItemStateAt::kMaterialSecondsLeft, static_cast<uint32_t>(secondsLeft));
  return *this;
}

StateBuilder& StateBuilder::CardAttributes(const std::vector<uint32_t>& attributes) {
  // The count and the entries come from the same vector, so they agree unless Byte or Int changes
  // them later.
  m_block.Put8(ItemStateAt::kCardAttrCount, static_cast<uint8_t>(attributes.size()));
  for (size_t i = 0; i < attributes.size(); ++i)
    m_block.Put32(ItemStateAt::kCardAttrs + 4 * i, attributes[i]);
  return *this;
}

StateBuilder& StateBuilder::EquipTimer(uint8_t timed, int32_t secondsLeft) {
  m_block.Put8(ItemStateAt::kEquipTimed, timed);
  m_block.Put32(ItemStateAt::kEquipSecondsLeft, static_cast<uint32_t>(secondsLeft));
  return *this;
}

StateBuilder& StateBuilder::Equip(const EquipRecordBuilder& record) {
  // The record lands at kEquip, the same offset GetEquipRecord adds to the state when the module
  // asks for the record.
  m_block.Merge(ItemStateAt::kEquip, record.Block());
  return *this;
}

StateBuilder& StateBuilder::FeeQuality(int8_t quality) {
  m_block.Put8(ItemStateAt::kFeeQuality, static_cast<uint8_t>(quality));
  return *this;
}

StateBuilder& StateBuilder::WorkLevel(int8_t level) {
  m_block.Put8(ItemStateAt::kWorkLevel, static_cast<uint8_t>(level));
  return *this;
}

StateBuilder& StateBuilder::AskBound(uint8_t ask) {
  m_block.Put8(ItemStateAt::kAskBound, ask);
  return *this;
}

StateBuilder& StateBuilder::Rubbing(int8_t attribute, int32_t value) {
  m_block.Put8(ItemStateAt::kRubAttribute, static_cast<uint8_t>(attribute));
  m_block.Put32(ItemStateAt::kRubValue, static_cast<uint32_t>(value));
  return *this;
}

StateBuilder& StateBuilder::Reserve(int reserve, int32_t current, int32_t total, uint16_t perUse) {
  // Reserves are a plain array of ReserveAt::kBytes entries. The index is not checked here;
  // callers keep it within 0 to 3.
  const size_t at = ItemStateAt::kReserves + ReserveAt::kBytes * static_cast<size_t>(reserve);
  m_block.Put32(at + ReserveAt::kCurrent, static_cast<uint32_t>(current));
  m_block.Put32(at + ReserveAt::kTotal, static_cast<uint32_t>(total));
  m_block.Put16(at + ReserveAt::kPerUse, perUse);
  return *this;
}

StateBuilder& StateBuilder::Member(uint8_t level, int32_t id, const std::vector<int32_t>& sockets) {
  m_block.Put8(ItemStateAt::kMemberLevel, level);
  m_block.Put8(ItemStateAt::kMemberSocketCount, static_cast<uint8_t>(sockets.size()));
  for (size_t s = 0; s < sockets.size(); ++s)
    m_block.Put32(ItemStateAt::kMemberSocketIds + 4 * s, static_cast<uint32_t>(sockets[s]));
  m_block.Put32(ItemStateAt::kMemberId, static_cast<uint32_t>(id));
  return *this;
}

StateBuilder& StateBuilder::Hole(int8_t hole, int8_t state, int8_t attribute, uint16_t value) {
  // m_holes picks the next free entry and is raised only at the end, when it also becomes the
  // count byte. The `hole` argument is data stored in the entry and does not choose its place.
  const size_t at = ItemStateAt::kHoleEntries + HoleEntryAt::kBytes * m_holes;
  m_block.Put8(at + HoleEntryAt::kHole, static_cast<uint8_t>(hole));
  m_block.Put8(at + HoleEntryAt::kState, static_cast<uint8_t>(state));
  m_block.Put8(at + HoleEntryAt::kAttribute, static_cast<uint8_t>(attribute));
  m_block.Put16(at + HoleEntryAt::kValue, value);
  m_block.Put8(ItemStateAt::kHoleCount, ++m_holes);
  return *this;
}

// ---- items ----

ItemObject::ItemObject(Tessen& tessen, int kind, int templateId)
    : tessen(tessen), kind(kind), templateId(templateId), state(StateBuilder::kBytes, 0) {
  // The view type is fixed here for the object's whole life. Only kind 2 gets a view that is also
  // an IEquipItem, so an object must not be turned into kind 2 later; NewObject keeps to this.
  if (kind == 2)
    view = std::make_unique<EquipItemView>(*this);
  else
    view = std::make_unique<ItemView>(*this);
}

void ItemObject::Touch() {
  // Release calls Touch before it raises `releases`, so the first Release is not counted but a
  // second one is. For an unlinked item, Release, GetState, Release leaves callsAfterRelease at 2.
  // The object can still be called because Tessen::objects keeps it alive.
  if (releases > 0) ++tessen.callsAfterRelease;
}

const uint8_t* ItemObject::GetTemplate() {
  Touch();
  return tessen.GetTemplate(templateId);
}

// Fills the object's own bytes even for a linked copy, and adds nothing to stateWrites. Input
// longer than the state is cut; shorter input leaves the rest alone, so 16 bytes replace bytes 0
// to 15 and keep the others.
void ItemObject::LoadState(const uint8_t* bytes, int size) {
  Touch();
  if (bytes == nullptr || size <= 0) return;
  const size_t n =
      static_cast<size_t>(size) < state.size() ? static_cast<size_t>(size) : state.size();
  std::memcpy(state.data(), bytes, n);
}

ItemObject* ItemObject::Source() {
  // Only kind 0 can have a source, and a negative cell means no link. The cursor item, at
  // container -1 and cell -1, can therefore not be a source.
  if (kind != 0 || sourceCell < 0) return nullptr;
  // The lookup is repeated on each call, so a copy follows whatever lies in the source cell now.
  // Once that cell is empty the result is null and the copy falls back on its own state.
  IItemObject* source = tessen.GetItemAt(sourceContainer, sourceCell);
  // The cast holds because containers and the cursor store ItemObject pointers only.
  return static_cast<ItemObject*>(source);
}

const uint8_t* ItemObject::GetState() {
  Touch();
  ItemObject* source = Source();
  // Goes through the source's own GetState, so a copy of a copy reaches the item at the end of the
  // chain, and each object on the way is touched.
  if (source != nullptr) return source->GetState();
  return state.empty() ? nullptr : state.data();  // an item a test left without state
}

// Writes the whole range or nothing, and answers 1 or 0. A linked copy passes the call on, so its
// own bytes stay unchanged.
int ItemObject::WriteState(int offset, const uint8_t* bytes, int size) {
  Touch();
  ItemObject* source = Source();
  if (source != nullptr) return source->WriteState(offset, bytes, size);
  if (bytes == nullptr || offset < 0 || size <= 0) return 0;
  const size_t at = static_cast<size_t>(offset), n = static_cast<size_t>(size);
  // Testing `at` first keeps the subtraction from wrapping below zero. With 257 bytes and offset
  // 255, size 2 fits the 2 bytes left, while size 3 is refused.
  if (state.empty() || at > state.size() || n > state.size() - at) return 0;
  std::memcpy(state.data() + at, bytes, n);
  // For a write through a copy, `this` is already the source here, so the log names the object
  // whose bytes changed.
  tessen.stateWrites.push_back({this, offset, std::vector<uint8_t>(bytes, bytes + n)});
  return 1;
}

int ItemObject::GetProp(int n) {
  Touch();
  auto it = props.find(n);
  // A property that was never set reads as 0, and looking it up adds no entry to the map.
  const int set = it != props.end() ? it->second : 0;
  // Units locked by other means (set by the test or scenario) and one per linked copy.
  if (n == 4 && kind != 0 && tessen.copiesLockUnits) return set + tessen.LinkedCopies(*this);
  return set;
}

void ItemView::DrawItem(void* drawRecord, Param, Param, Param, Param, Param, Param, Param) {
  m_object.Touch();
  const HookDrawRecord r(drawRecord);
  // Logs the object's own place and not that of its source, unlike GetCell. An invalid draw record
  // is still logged, at 0, 0.
  m_object.tessen.itemDraws.push_back(
      {m_object.container, m_object.cell, r.valid() ? r.x() : 0, r.valid() ? r.y() : 0});
  Note(m_object.tessen.journal, JournalEntry::kItemDraw, m_object.tessen.itemDraws);
}

const char* ItemView::GetTooltip(void*, Param, Param) {
  m_object.Touch();
  // The pointer leads into the trait's string, so it holds only until a test changes that string.
  return m_object.traits.nullTooltip ? nullptr : m_object.traits.tooltip.c_str();
}

IItemObject* ItemView::GetItemObject() { return &m_object; }

void ItemView::GetNameTexts(char* first, int firstSize, char* second, int secondSize) {
  char* out[2] = {first, second};
  const int size[2] = {firstSize, secondSize};
  for (int i = 0; i < 2; ++i) {
    // Each buffer is handled by itself, so a null or empty first one does not stop the second from
    // being filled.
    if (out[i] == nullptr || size[i] <= 0) continue;
    const std::string& text = m_object.traits.nameTexts[i];
    if (m_object.traits.nameTextsFill) {
      // Repeats the text over the full buffer with no NUL: "ab" in 5 bytes gives "ababa". An empty
      // text gives a run of 'x', which also keeps the modulo from dividing by zero.
      for (int k = 0; k < size[i]; ++k) out[i][k] = text.empty() ? 'x' : text[k % text.size()];
      continue;
    }
    // One byte is held back for the NUL. "abcdef" in 4 bytes becomes "abc", and a buffer of 1 byte
    // gets only the NUL.
    const size_t n = text.size() < static_cast<size_t>(size[i] - 1) ? text.size() : size[i] - 1;
    std::memcpy(out[i], text.data(), n);
    out[i][n] = '\0';
  }
}

void ItemView::SetSource(int container, int cell) {
  m_object.Touch();
  // Only the numbers are stored. The source cell need not exist or be filled yet, and an object of
  // another kind than 0 ignores them.
  m_object.sourceContainer = container;
  m_object.sourceCell = cell;
}

IItem* ItemView::GetSourceItem() {
  m_object.Touch();
  ItemObject* source = m_object.Source();
  return source != nullptr ? source->GetView() : nullptr;
}

int ItemView::GetQuality() { return m_object.traits.quality; }
int ItemView::GetItemKind() {
  m_object.Touch();
  return m_object.tessen.GetTemplateKind(m_object.templateId);
}
int ItemView::GetEquipPos() { return m_object.traits.equipPos; }

int ItemView::GetContainerCode() {
  m_object.Touch();
  // The link alone decides, whether or not the source cell still holds an item. A linked copy goes
  // on reporting its source's place after that cell has been emptied, and GetCell uses the same
  // test.
  const bool copy = m_object.kind == 0 && m_object.sourceCell >= 0;
  return m_object.tessen.GetContainerCode(copy ? m_object.sourceContainer : m_object.container);
}

int ItemView::GetCell() {
  m_object.Touch();
  return m_object.kind == 0 && m_object.sourceCell >= 0 ? m_object.sourceCell : m_object.cell;
}

int ItemView::CheckWear(int, int) { return m_object.traits.mayWear; }
void ItemView::MarkOwned(int, int) { ++m_object.ownedMarks; }
bool ItemView::CanTakeGem() { return m_object.traits.canTakeGem; }
bool ItemView::CheckWearState() { return m_object.traits.wearState; }
int ItemView::GetGrade() { return m_object.traits.grade; }
int ItemView::GetRefineLevel() {
  m_object.Touch();
  return m_object.traits.refineLevel;
}
int ItemView::GetCondition() { return m_object.traits.condition; }
const uint8_t* ItemView::GetEquipInfo() { return m_object.GetTemplate(); }

const uint8_t* ItemView::GetEquipRecord() {
  // The record is the state from byte 16 on.
  const uint8_t* state = m_object.GetState();
  return state != nullptr ? state + ItemStateAt::kEquip : nullptr;
}

bool ItemView::IsLockable() { return m_object.traits.lockable; }
bool ItemView::CanSplit() { return m_object.traits.canSplit; }
bool ItemView::HasSplitFee() { return m_object.traits.splitFee; }
bool ItemView::IsRestricted() { return m_object.traits.restricted; }

// ---- containers ----

Container::Container(Tessen& tessen, int id, int count)
    : tessen(tessen), id(id), cells(count > 0 ? count : 0, nullptr), marks(cells.size(), 0) {}

int Container::HasItems() {
  for (ItemObject* item : cells)
    if (item != nullptr) return 1;
  return 0;
}

int Container::PutItemCount(int cell, IItemObject* item, int count, int one) {
  const int r = PutItem(cell, item, one);
  // The count is set only once the cell has been accepted, so a refused put leaves property 2 as
  // it was.
  if (r == 0 && item != nullptr) item->SetProp(2, count);
  return r;
}

// Stores the pointer and notes the new place in the object. The cell it lay in before is not
// emptied, so a move also needs ClearCell there; until then both cells hold it, and `container`
// and `cell` name the later one. A null item empties the cell without an entry in clearCalls.
int Container::PutItem(int cell, IItemObject* item, int) {
  ItemObject* object = static_cast<ItemObject*>(item);
  if (cell < 0 || cell >= CellCount()) {
    if (object != nullptr) ++object->refusedPuts;
    return -1;
  }
  cells[cell] = object;
  if (object != nullptr) {
    object->container = id;
    object->cell = cell;
  }
  return 0;
}

IItemObject* Container::GetItem(int cell) {
  return cell >= 0 && cell < CellCount() ? cells[cell] : nullptr;
}

void Container::ClearCell(int cell) {
  // Logged before the range check, so calls with a bad cell show up too. The removed object lives
  // on and keeps its old `container` and `cell` values; InAnyCell tells whether it still lies
  // somewhere.
  clearCalls.push_back(cell);
  if (cell >= 0 && cell < CellCount()) cells[cell] = nullptr;
}

void Container::ClearAll() {
  // Adds nothing to clearCalls and leaves the marks standing.
  for (ItemObject*& item : cells) item = nullptr;
}

// With 2 units in cell 3 and 4 units in cell 5, a maximum of 4 gives 3, 3, 5, 5 and answers 4. A
// null `found` only counts, still up to the maximum.
int Container::FindTemplateUnits(int, int templateId, int* found, int maximum) {
  int units = 0;
  for (int c = 0; c < CellCount() && units < maximum; ++c) {
    ItemObject* item = cells[c];
    if (item == nullptr || item->templateId != templateId) continue;
    // A cell occurs once per unit.
    for (int u = 0; u < item->GetProp(2) && units < maximum; ++u) {
      if (found != nullptr) found[units] = c;
      ++units;
    }
  }
  return units;
}

void Container::MarkCell(int cell, int mark) {
  // The log takes calls for cells out of range as well; only the stored mark needs a real cell.
  markCalls.emplace_back(cell, mark);
  Note(tessen.journal, JournalEntry::kCellMark, markCalls, id);
  if (cell >= 0 && cell < CellCount()) marks[cell] = mark;
}

int Container::ContainerCommand(int a, int b) {
  commands.emplace_back(a, b);
  Note(tessen.journal, JournalEntry::kContainerCommand, commands, id);
  return 0;
}

int Container::Mark(int cell) const {
  return cell >= 0 && cell < static_cast<int>(marks.size()) ? marks[cell] : 0;
}

// ---- Tessen and Varrow ----

Tessen::Tessen() : m_varrow(std::make_unique<Varrow>(*this)) {
  // The containers every dialog expects; tests add others with AddContainer.
  static const struct {
    int id;
    int cells;
  } kContainers[] = {
      {kBag, 120}, {kShortcutBar, 32}, {kWorn, 17}, {kWorkGrid, 16}, {8, 17},  {30, 17},  {19, 8},
      {94, 8},     {95, 16},           {67, 17},    {69, 5},         {109, 1}, {1810, 1}, {1513, 8},
      {1514, 8},   {1515, 8},          {1516, 8},   {1650, 8},       {1652, 8}};
  for (const auto& c : kContainers) AddContainer(c.id, c.cells);
  containerCodes[kBag] = 1;
}

// Defined here because the header only declares Varrow before Tessen, and the unique_ptr needs the
// complete type to delete it.
Tessen::~Tessen() = default;

IVarrow* Tessen::GetVarrow() { return m_varrow.get(); }

// Puts the object in `objects`, which owns it from then on. The reference stays good when that
// vector grows, because only the pointers move.
ItemObject& Tessen::NewObject(int kind, int templateId) {
  // A spare has the plain view: it stands for any kind but equipment.
  if (!m_spare.empty() && kind != 2) {
    objects.push_back(std::move(m_spare.back()));
    m_spare.pop_back();
    // A spare was made as kind 0 and not handed out before, so kind and template id are all that
    // has to be set.
    objects.back()->kind = kind;
    objects.back()->templateId = templateId;
  } else {
    objects.push_back(std::make_unique<ItemObject>(*this, kind, templateId));
  }
  return *objects.back();
}

void Tessen::MakeSpareObjects(size_t count) {
  // Spares made earlier count too, since each of them moves into `objects` when used. With 3
  // objects, 2 spares and a count of 5, there is room for 10.
  objects.reserve(objects.size() + m_spare.size() + count);
  created.reserve(created.size() + m_spare.size() + count);
  for (size_t i = 0; i < count; ++i) m_spare.push_back(std::make_unique<ItemObject>(*this, 0, 0));
}

IItemObject* Tessen::CreateItem(int kind, int templateId) {
  // A failed creation leaves no object and no entry in `created`. AddItem goes straight to
  // NewObject, so failCreate does not affect it and its items are not listed in `created`.
  if (failCreate) return nullptr;
  ItemObject& item = NewObject(kind, templateId);
  if (kind == 0 && copyUnits != 0) item.SetProp(2, copyUnits);
  created.push_back(&item);
  Note(journal, JournalEntry::kItemCreated, created);
  return &item;
}

IItemObject* Tessen::CreateFromTemplate(int templateId) {
  // An id without a template has kind 0, so this makes a display copy for it instead of failing.
  return CreateItem(GetTemplateKind(templateId), templateId);
}

int Tessen::GetTemplateKind(int templateId) {
  auto it = templates.find(templateId);
  return it != templates.end() ? it->second.kind : 0;
}

IItemObject* Tessen::GetItemAt(int container, int cell) {
  // Only this exact pair means the cursor. Container -1 with another cell goes through the
  // ordinary lookup.
  if (container == -1 && cell == -1) return cursorItem;
  Container* c = ContainerAt(container);
  return c != nullptr ? c->GetItem(cell) : nullptr;
}

const uint8_t* Tessen::GetTemplate(int templateId) {
  auto it = templates.find(templateId);
  return it != templates.end() ? it->second.Bytes().data() : nullptr;
}

const char* Tessen::GetAttrName(int attributeId) {
  auto it = attrNames.find(attributeId);
  return it != attrNames.end() ? it->second.c_str() : "";
}

IItemContainer* Tessen::GetContainer(int containerId) { return ContainerAt(containerId); }

const char* Tessen::GetItemName(int templateId) {
  auto it = templates.find(templateId);
  return it != templates.end() ? it->second.name.c_str() : "";
}

int Tessen::FillItemRefBytes(int* a, int*, int*) {
  // The first value goes in holding a container id and comes back as its ItemRef code.
  if (a != nullptr) *a = GetContainerCode(*a);
  return 0;
}

uint8_t Tessen::GetContainerCode(int containerId) {
  auto it = containerCodes.find(containerId);
  return it != containerCodes.end() ? it->second : 0;
}

void Tessen::RefreshItemView(IItem* view, Param) { refreshed.push_back(view); }

namespace {

// Appends value when the list has room.
void Append(HostIntList* list, int value) {
  // A full list drops the value silently. FindMaterials still counts those units, so its answer
  // can be 0 while the lists hold fewer cells than were used.
  if (list == nullptr || list->data == nullptr || list->size < 0 || list->size >= list->capacity)
    return;
  list->data[list->size++] = value;
}

}  // namespace

int Tessen::FindMaterials(int itemClass, int subtype, HostIntList* cells, HostIntList* counts,
                          int need, int mode, int) {
  // Logged before the search appends anything, so the sizes are those the caller passed in. A
  // missing list shows as -1.
  materialSearches.push_back({itemClass, subtype, need, mode, cells != nullptr ? cells->size : -1,
                              counts != nullptr ? counts->size : -1});
  Container* bag = ContainerAt(kBag);
  int found = 0;
  for (int c = 0; bag != nullptr && c < bag->CellCount() && found < need; ++c) {
    ItemObject* item = bag->cells[c];
    // Only kinds 1 and 17 count as materials, which also leaves out display copies and so avoids
    // counting their source twice.
    if (item == nullptr || (item->kind != 1 && item->kind != 17)) continue;
    const ItemTemplateView tpl(item->GetTemplate());
    if (!tpl.Present() || tpl.Class() != itemClass || tpl.Subtype() != subtype) continue;
    // Mode 1 passes over bound items; other modes take bound and unbound alike.
    if (mode == 1 && item->state[ItemStateAt::kBound] != 0) continue;
    // The last cell gives only what is still needed. For a need of 5, cells with 3 and 4 units add
    // counts of 3 and 2, and the answer is 0.
    const int units = std::min(item->GetProp(2), need - found);
    if (units <= 0) continue;
    Append(cells, c);
    Append(counts, units);
    found += units;
  }
  // On -1 the lists still hold the units that were found. A need of 0 or less succeeds without
  // looking at a cell.
  return found >= need ? 0 : -1;
}

int Tessen::FindScrollRefs(void* entries, int* count, int need, int subtype, int boundPreference) {
  // `count` carries the capacity in and the number written out. Without it the capacity is 0.
  const int capacity = count != nullptr ? *count : 0;
  scrollSearches.push_back({capacity, need, subtype, boundPreference});
  ByteWriter out(entries, 4 * static_cast<size_t>(capacity > 0 ? capacity : 0));
  int written = 0;
  for (uint32_t entry : scrollEntries) {
    // The writer refuses an entry past the capacity: with room for 2 and three entries set, the
    // third ends the loop and *count becomes 2.
    if (!out.Put32(4 * static_cast<size_t>(written), entry)) break;
    ++written;
  }
  if (count != nullptr) *count = written;
  // The answer is what the test set, whatever was written. The need, subtype and bound preference
  // are only logged and do not filter the entries.
  return scrollsFound ? 1 : 0;
}

namespace {

// A charm of the bag: template subtype and level (its grade), state's bound flag
// (2 = either).
bool IsCharm(Tessen& t, ItemObject* item, int subtype, int bound, int grade) {
  if (item == nullptr) return false;
  // Asking Tessen and not the item avoids Touch, so this check does not add to callsAfterRelease.
  const ItemTemplateView tpl(t.GetTemplate(item->templateId));
  if (!tpl.Present()) return false;
  const uint8_t itemBound = item->state[ItemStateAt::kBound];
  return tpl.Subtype() == subtype && tpl.Level() == grade && (bound == 2 || itemBound == bound);
}

}  // namespace

int Tessen::FindCharm(int, int, int subtype, int bound, int grade) {
  Container* bag = ContainerAt(kBag);
  for (int c = 0; bag != nullptr && c < bag->CellCount(); ++c)
    if (IsCharm(*this, bag->cells[c], subtype, bound, grade)) return c;
  return -1;
}

int Tessen::CountCharms(int, int, int subtype, int two, int grade) {
  Container* bag = ContainerAt(kBag);
  int n = 0;
  for (int c = 0; bag != nullptr && c < bag->CellCount(); ++c)
    if (IsCharm(*this, bag->cells[c], subtype, two, grade)) n += bag->cells[c]->GetProp(2);
  return n;
}

int Tessen::CountItems(int templateId) {
  Container* bag = ContainerAt(kBag);
  int n = 0;
  for (int c = 0; bag != nullptr && c < bag->CellCount(); ++c)
    if (bag->cells[c] != nullptr && bag->cells[c]->templateId == templateId)
      n += bag->cells[c]->GetProp(2);
  return n;
}

void Tessen::DrawCount(void* drawRecord, int count, uint32_t colour, Param) {
  const HookDrawRecord r(drawRecord);
  countDraws.push_back({r.valid() ? r.container() : 0, r.valid() ? r.cell() : 0, count, colour});
  Note(journal, JournalEntry::kCountDraw, countDraws);
}

bool Tessen::IsExpired(IItemObject* item, Param) {
  // A null item counts as not expired, just as IsBusy answers 0 for one.
  return item != nullptr && static_cast<ItemObject*>(item)->traits.expired;
}

int Tessen::IsBusy(IItemObject* item) {
  return item != nullptr ? static_cast<ItemObject*>(item)->traits.busy : 0;
}

int Tessen::LinkedCopies(const ItemObject& item) {
  int n = 0;
  for (const auto& c : m_containers)
    for (ItemObject* copy : c.second->cells)
      if (copy != nullptr && copy->kind == 0 && copy->Source() == &item) ++n;
  // Scans every container, so a copy counts only while it lies in a cell; one that has been
  // created but not placed locks nothing.
  return n;
}

void Tessen::AddTemplate(const TemplateBuilder& t) {
  // emplace keeps an entry that already exists, so the old one has to go first. Pointers given out
  // earlier by GetTemplate or GetItemName for this id are invalid after that.
  templates.erase(t.id);
  templates.emplace(t.id, t);
}

// Looks at container cells only, so an item that is only on the cursor gives false.
bool Tessen::InAnyCell(const ItemObject* item) const {
  for (const auto& c : m_containers)
    for (const ItemObject* in : c.second->cells)
      if (in == item) return true;
  return false;
}

Container& Tessen::AddContainer(int id, int cells) {
  auto& slot = m_containers[id];
  // An id already in use gets a new, empty container. The old one is destroyed along with its
  // marks and logs, and references to it become invalid, but its items stay alive in `objects`.
  slot = std::make_unique<Container>(*this, id, cells);
  return *slot;
}

Container* Tessen::ContainerAt(int id) {
  auto it = m_containers.find(id);
  return it != m_containers.end() ? it->second.get() : nullptr;
}

ItemObject& Tessen::AddItem(int container, int cell, int templateId, StateBuilder state,
                            int count) {
  const int kind = GetTemplateKind(templateId);
  // An unknown template gives kind 0, which would make the item a display copy, so it becomes kind
  // 1 instead.
  ItemObject& item = NewObject(kind != 0 ? kind : 1, templateId);
  // These overwrite whatever cell and count the caller's builder held. `state` is passed by value,
  // so that builder itself does not change and can be used for further items.
  state.Cell(static_cast<uint8_t>(cell)).Count(static_cast<int8_t>(count));
  item.LoadState(state.Bytes().data(), static_cast<int>(state.Bytes().size()));
  item.SetProp(2, count);
  // The cursor item keeps its default `container` 0 and `cell` -1, as PutItem is not called for
  // it. If the container is unknown or the cell out of range, the item still exists in `objects`
  // but lies in no cell.
  if (container == -1 && cell == -1) {
    cursorItem = &item;
  } else if (Container* c = ContainerAt(container)) {
    c->PutItem(cell, &item, 1);
  }
  return item;
}

IItemObject* Varrow::GetCellItem(int containerId, Param, int cell) {
  // Container -1 with cell -1 gives the cursor item here too, since Tessen does the lookup.
  return m_tessen.GetItemAt(containerId, cell);
}

IItem* Varrow::GetCellView(int containerId, Param, int cell) {
  IItemObject* item = m_tessen.GetItemAt(containerId, cell);
  return item != nullptr ? item->GetView() : nullptr;
}

}  // namespace standin
}  // namespace gearloom
