// The item host's records read through views, the charm grades and search, the stack lock
// rule and the display-copy protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CaseTrace.h"
#include "StandinHost.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"

namespace gearloom {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies literal bytes over part of an already sized buffer. Nothing here checks the range, so at
// plus the number of bytes must stay within b. Multi-byte values are spelled low byte first, as
// the records hold them: 0x39, 0x30 is 0x3039, which is 12345.
void Put(Bytes& b, size_t at, std::initializer_list<uint8_t> bytes) {
  std::memcpy(b.data() + at, bytes.begin(), bytes.size());
}

// Starts from a zeroed record and writes the fields by literal offset, so a shifted offset in the
// view shows as a wrong value. The view reads through its pointer at the time of the call: the
// name is overwritten after v is built, and v.Name() must see the new bytes.
TEST(ItemRecords, TemplateFieldsAtTheirOffsets) {
  Bytes t(ItemTemplateView::kBytes, 0);
  Put(t, 0, {0x39, 0x30, 0, 0});  // 12345
  // Eleven bytes are the ten characters and the NUL that ends the name inside its longer field.
  std::memcpy(t.data() + 4, "Jade Stone", 11);
  // The level is a signed 16-bit value: 0xFFF6 is 65526, and 65526 - 65536 = -10.
  Put(t, 558, {0xF6, 0xFF});  // -10
  Put(t, 572, {58, 0x6F, 0x00});
  Put(t, 774, {1});
  const ItemTemplateView v(t.data());
  EXPECT_EQ(v.TemplateId(), 12345);
  EXPECT_EQ(v.Name(), "Jade Stone");
  EXPECT_EQ(v.Level(), -10);
  EXPECT_EQ(v.Class(), kClassMaterialOrTool);
  EXPECT_EQ(v.Subtype(), kSubtypeStoneSplitTool);
  EXPECT_TRUE(v.Repairable());

  // A name without its NUL ends where the level begins.
  std::memset(t.data() + 4, 'x', 554);
  // The fill covers bytes 4 to 557, since 4 + 554 = 558 is where the level was written. With no
  // NUL in that span the field's width has to end the name; otherwise the level's bytes would be
  // read as text.
  EXPECT_EQ(v.Name().size(), 554u);
}

TEST(ItemRecords, StateAndItsEquipRecordAndSockets) {
  Bytes s(ItemStateView::kBytes, 0);
  Put(s, 8, {37});
  Put(s, 14, {0xFE});  // -2
  Put(s, 15, {1});
  Put(s, 182, {1, 0x3C, 0, 0, 0});
  // The equipment record from state byte 16: level, quality, enhancement, god-bless, sockets.
  Put(s, 16 + 9, {45, 3});
  Put(s, 16 + 56, {12});
  Put(s, 16 + 65, {2, 7, 1, 0x2C, 0x01, 8, 2, 0x10, 0x00});
  Put(s, 16 + 80, {3, 2});
  Put(s, 16 + 82, {0, 0x01, 0x02, 0x03, 0x04});
  Put(s, 16 + 82 + 28, {2, 0xAA, 0xBB, 0, 0});

  const ItemStateView v(s.data());
  EXPECT_EQ(v.BagCell(), 37);
  EXPECT_EQ(v.StackCount(), -2);
  EXPECT_TRUE(v.Bound());
  EXPECT_TRUE(v.EquipTimed());
  EXPECT_EQ(v.EquipSecondsLeft(), 60);

  const EquipRecordView e = v.Equip();
  EXPECT_EQ(e.Level(), 45);
  EXPECT_EQ(e.Quality(), 3);
  EXPECT_EQ(e.Enhancement(), 12);
  EXPECT_EQ(e.BlessCount(), 2);
  EXPECT_EQ(e.Bless(0).attribute, 7);
  EXPECT_EQ(e.Bless(0).type, 1);
  EXPECT_EQ(e.Bless(0).value, 300);
  EXPECT_EQ(e.Bless(1).value, 16);
  EXPECT_EQ(e.HoleCount(), 3);
  EXPECT_EQ(e.SocketCount(), 2);
  EXPECT_EQ(e.Socket(0).Hole(), 0);
  EXPECT_EQ(e.Socket(0).GemTemplateId(), 0x04030201);
  EXPECT_EQ(e.Socket(1).Hole(), 2);
  EXPECT_EQ(e.Socket(1).GemTemplateId(), 0xBBAA);
  // Five entries lie inside the record (82 + 5 x 28 = 222 of 241 bytes); a sixth does not.
  EXPECT_TRUE(e.Socket(4).Present());
  EXPECT_FALSE(e.Socket(5).Present());
  EXPECT_FALSE(e.Socket(-1).Present());
}

// The entries read are those the s8 count names, never more than lie whole inside the record.
TEST(ItemRecords, TheSocketEntriesReadFollowTheCountWithinTheRecord) {
  const struct {
    uint8_t count;
    size_t recordBytes;
    int entries;
  } kCases[] = {
      {2, 241, 2},
      {0, 241, 0},
      {5, 241, 5},
      {4, 241, 4},  // mended: the fourth and fifth entries were not read
      {6, 241, 5},
      {0x7F, 241, 5},
      {0xFF, 241, 0},            // -1
      {0x80, 241, 0},            // -128
      {5, 82 + 2 * 28 + 27, 2},  // a record cut inside its third entry
      {5, 40, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << int{c.count} << " in " << c.recordBytes);
    Bytes r(c.recordBytes, 0);
    if (c.recordBytes > 81) r[81] = c.count;
    EXPECT_EQ(EquipRecordView(r.data(), r.size()).SocketEntries(), c.entries);
  }
}

// The count is at state byte 22 and the four-byte attributes start right after it, at 23 and 27.
// The second is 0x20, 0x01 low byte first, so 0x120. An index below zero reads 0 instead of the
// bytes before the list.
TEST(ItemRecords, CardAttributesFollowTheirCount) {
  Bytes s(ItemStateView::kBytes, 0);
  Put(s, 22, {2, 0x10, 0, 0, 0, 0x20, 0x01, 0, 0});
  const ItemStateView v(s.data());
  EXPECT_EQ(v.CardAttrCount(), 2);
  EXPECT_EQ(v.CardAttr(0), 0x10);
  EXPECT_EQ(v.CardAttr(1), 0x120);
  EXPECT_EQ(v.CardAttr(-1), 0);
}

TEST(ItemRecords, FieldsOutsideTheRecordReadZero) {
  // The filler is 0xFF so that a read inside the record cannot give 0 by chance: StackCount() at
  // byte 14 gives -1, while the zeros expected below can come only from the bounds check.
  const Bytes shortRecord(20, 0xFF);
  const ItemStateView s(shortRecord.data(), shortRecord.size());
  EXPECT_EQ(s.StackCount(), -1);
  EXPECT_EQ(s.MaterialSecondsLeft(), 0);  // bytes 22..25 are past the end
  EXPECT_EQ(s.EquipTimed(), false);
  EXPECT_EQ(s.Equip().SocketCount(), 0);

  const ItemTemplateView none(nullptr);
  EXPECT_FALSE(none.Present());
  EXPECT_EQ(none.TemplateId(), 0);
  EXPECT_TRUE(none.Name().empty());
}

// A few names pinned to the bytes the host lays out; the tests above check the rest through
// literal offsets.
TEST(ItemRecords, NamedOffsetsAreTheHostsBytes) {
  static_assert(ItemTemplateAt::kRefinable == 771 && ItemTemplateAt::kEquipLevel == 794 &&
                    ItemTemplateAt::kRefinePriceBase == 854,
                "refine's template bytes");
  // State offsets of equipment fields are the record's own offsets plus 16: sockets at 16 + 82 =
  // 98, and the refine level at 16 + 9 = 25. These are compile-time checks, so a moved name stops
  // the build before a test runs.
  static_assert(ItemStateAt::kRefineLevel == 25 && ItemStateAt::kWorkLevel == 239 &&
                    ItemStateAt::kReserves == 43 && ItemStateAt::kSockets == 98,
                "state bytes");
  static_assert(EquipRecordAt::kSockets == 82 && SocketEntryAt::kBytes == 28, "socket entries");
  SUCCEED();
}

TEST(ItemRecords, CharmGrades) {
  struct Case {
    int subtype;
    int level;
    int grade;
  };
  // The levels sit on the edges of the bands. For socketing charms 1 and 3 give grade 1, 4 and 6
  // give 2, 7 and 9 give 3, while 0 and 10 fall outside and give 0. Refine charms change one level
  // earlier, at 3 and 6, and level 9 returns to grade 1.
  const Case cases[] = {
      {kSubtypeSocketCharm, 0, 0},    {kSubtypeSocketCharm, 1, 1},  {kSubtypeSocketCharm, 3, 1},
      {kSubtypeSocketCharm, 4, 2},    {kSubtypeSocketCharm, 6, 2},  {kSubtypeSocketCharm, 7, 3},
      {kSubtypeSocketCharm, 9, 3},    {kSubtypeSocketCharm, 10, 0}, {kSubtypeComposeCharm, 4, 4},
      {kSubtypeDecomposeCharm, 5, 4}, {kSubtypeRefineCharm, 2, 1},  {kSubtypeRefineCharm, 3, 2},
      {kSubtypeRefineCharm, 5, 2},    {kSubtypeRefineCharm, 6, 3},  {kSubtypeRefineCharm, 8, 3},
      {kSubtypeRefineCharm, 9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharmGrade(c.subtype, c.level), c.grade) << c.subtype << " level " << c.level;
  }
}

TEST(ItemRecords, AStackWhoseEveryUnitIsLockedIsRefused) {
  EXPECT_TRUE(StackFullyLocked(3, 3));
  EXPECT_FALSE(StackFullyLocked(3, 1));
  EXPECT_FALSE(StackFullyLocked(3, 0));
}

// The display-copy protocol and the charm search, on the stand-in's item host.
namespace withhost {

using standin::StateBuilder;
using standin::TemplateBuilder;

// A bag with a bound stack of three in cell 5 and a single unbound item in cell 9. The references
// are bound from host, so host has to stay the first member.
struct Bag {
  standin::Host host;
  standin::Tessen& tessen = host.tessen;
  standin::Container& bag = *host.tessen.ContainerAt(kContainerBag);
  standin::Container& grid = *host.tessen.ContainerAt(kContainerWorkGrid);
  Bag() {
    tessen.AddTemplate(TemplateBuilder(5001, kKindEquipment).Name("Iron Blade"));
    tessen.AddTemplate(TemplateBuilder(5002, kKindEquipment).Name("Oak Shield"));
    tessen.AddItem(kContainerBag, 5, 5001, StateBuilder().Bound(1), 3);
    tessen.AddItem(kContainerBag, 9, 5002, StateBuilder(), 1);
  }
};

TEST(DisplayCopy, ShownLinkedAndTheBagCellLockedUntilTakenOut) {
  Bag b;
  BagCellLock lock;
  IItemObject* copy = ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerBag, 5, lock);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetKind(), kKindDisplayCopy);
  EXPECT_EQ(copy->GetTemplateId(), 5001);
  EXPECT_EQ(b.grid.GetItem(0), copy);
  EXPECT_EQ(copy->GetView()->GetCell(), 5);
  // The copy reports its source's state, as requests built from it rely on.
  EXPECT_TRUE(ItemStateView(copy->GetState()).Bound());
  // The mark put on the bag cell is the stack's whole count, 3 here and 1 for the item in cell 9;
  // a mark of 0 means unlocked.
  EXPECT_EQ(b.bag.Mark(5), 3);
  EXPECT_EQ(lock.Cell(), 5);

  // Another item in the same grid cell: the first bag cell is released before the next lock.
  ASSERT_NE(ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerBag, 9, lock), nullptr);
  // The order matters: the lock object remembers one cell, so if 9 were locked before 5 was
  // released, nothing would remember that cell 5 still has to be unlocked.
  EXPECT_EQ(b.bag.markCalls, (std::vector<std::pair<int, int>>{{5, 3}, {5, 0}, {9, 1}}));

  TakeOutCopy(&b.grid, 0, &b.bag, &lock);
  EXPECT_EQ(b.grid.GetItem(0), nullptr);
  EXPECT_EQ(b.bag.Mark(9), 0);
  EXPECT_EQ(lock.Cell(), -1);
  // Released, the same bag item can be taken again; a second take-out marks nothing more.
  EXPECT_NE(ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerBag, 9, lock), nullptr);
  EXPECT_EQ(b.bag.Mark(9), 1);
  TakeOutCopy(&b.grid, 0, &b.bag, &lock);
  // The number of calls is compared, not the mark: a repeated unlock would leave the mark at 0 and
  // pass unnoticed.
  const size_t calls = b.bag.markCalls.size();
  TakeOutCopy(&b.grid, 0, &b.bag, &lock);
  EXPECT_EQ(b.bag.markCalls.size(), calls);
}

TEST(DisplayCopy, RefusedWithoutABagSourceOrAnItem) {
  Bag b;
  BagCellLock lock;
  EXPECT_EQ(ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerWorn, 5, lock), nullptr);
  EXPECT_EQ(ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerBag, 6, lock), nullptr);
  EXPECT_EQ(ShowDisplayCopy(nullptr, &b.grid, 0, kContainerBag, 5), nullptr);
  EXPECT_EQ(ShowDisplayCopy(&b.tessen, nullptr, 0, kContainerBag, 5), nullptr);
  // A cell the grid would refuse: no copy is made, so none is left unreleased.
  for (int cell : {-14, -1, 16, 1 << 30}) {
    CASE_TRACE(cell);
    EXPECT_EQ(ShowLockedCopy(&b.tessen, &b.grid, cell, kContainerBag, 5, lock), nullptr);
    EXPECT_EQ(ShowDisplayCopy(&b.tessen, &b.grid, cell, kContainerBag, 5), nullptr);
  }
  EXPECT_TRUE(b.tessen.created.empty());
  EXPECT_EQ(b.grid.HasItems(), 0);
  b.tessen.failCreate = true;
  EXPECT_EQ(ShowLockedCopy(&b.tessen, &b.grid, 0, kContainerBag, 5, lock), nullptr);
  EXPECT_TRUE(b.bag.markCalls.empty());
  EXPECT_EQ(b.grid.GetItem(0), nullptr);
  // Without a lock only the copy is shown.
  b.tessen.failCreate = false;
  EXPECT_NE(ShowDisplayCopy(&b.tessen, &b.grid, 1, kContainerBag, 5), nullptr);
  EXPECT_TRUE(b.bag.markCalls.empty());
}

TEST(DisplayCopy, AStackWhoseEveryUnitIsLockedIsNotTaken) {
  Bag b;
  IItemObject* stack = b.tessen.GetItemAt(kContainerBag, 5);
  const int locked[][2] = {{0, 1}, {2, 1}, {3, 0}};  // property 4, takeable
  for (const auto& c : locked) {
    stack->SetProp(kPropLockedUnits, c[0]);
    EXPECT_EQ(ItemTakeable(stack), c[1] == 1) << c[0] << " of 3 locked";
  }
  EXPECT_FALSE(ItemTakeable(nullptr));
}

TEST(CharmSearch, UnboundFirstThenBoundAtTheGradeOfTheLevel) {
  Bag b;
  // Socketing charms of grade 0 (a level-10 gem) and refine charms of grade 1 (level 9).
  b.tessen.AddTemplate(TemplateBuilder(7100, kKindConsumable)
                           .Class(kClassMaterialOrTool)
                           .Subtype(kSubtypeSocketCharm)
                           .Level(0));
  b.tessen.AddTemplate(TemplateBuilder(7200, kKindConsumable)
                           .Class(kClassMaterialOrTool)
                           .Subtype(kSubtypeRefineCharm)
                           .Level(1));
  b.tessen.AddItem(kContainerBag, 20, 7100, StateBuilder().Bound(1), 2);
  // The search takes a grade, so the level is turned into one first: a level-10 gem gives 0 and a
  // level-9 refine gives 1, which match the Level() of the two templates above.
  const int socketGrade = CharmGrade(kSubtypeSocketCharm, 10);
  const int refineGrade = CharmGrade(kSubtypeRefineCharm, 9);
  EXPECT_EQ(FindCharmCell(&b.tessen, kSubtypeSocketCharm, socketGrade), 20);  // only bound
  b.tessen.AddItem(kContainerBag, 30, 7100, StateBuilder(), 1);
  // Cell 30 wins although the bound stack in cell 20 comes first in the bag, so binding is weighed
  // before position. The count below ignores binding: 2 + 1 = 3.
  EXPECT_EQ(FindCharmCell(&b.tessen, kSubtypeSocketCharm, socketGrade), 30);  // unbound first
  EXPECT_EQ(CountCharmsOf(&b.tessen, kSubtypeSocketCharm, socketGrade), 3);
  EXPECT_EQ(FindCharmCell(&b.tessen, kSubtypeRefineCharm, refineGrade), -1);
  b.tessen.AddItem(kContainerBag, 40, 7200, StateBuilder(), 1);
  EXPECT_EQ(FindCharmCell(&b.tessen, kSubtypeRefineCharm, refineGrade), 40);
  // The grade must match exactly. The bag holds socketing charms of grade 0 and a refine charm of
  // grade 1, and neither stands in for a socketing charm of grade 1.
  EXPECT_EQ(FindCharmCell(&b.tessen, kSubtypeSocketCharm, 1), -1);
  EXPECT_EQ(FindCharmCell(nullptr, kSubtypeSocketCharm, 0), -1);
  EXPECT_EQ(CountCharmsOf(nullptr, kSubtypeSocketCharm, 0), 0);
}

}  // namespace withhost

}  // namespace
}  // namespace gearloom
