// The stand-in host's own behaviour that module tests rely on: byte-exact records from the
// builders, display copies that answer for their source, cell marks, charms, the cursor
// item, recorded messages, the clock and image draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandinHost.h"

namespace gearloom {
namespace {

using namespace standin;

// Checks the fake host that the module tests run on. Builders turn chained calls into raw byte
// blocks, and the first test reads these back at literal offsets. The item tests put such blocks
// into a Host's Tessen and compare what a display copy or a lookup reports with the item behind
// it. The later tests cover messages, the clock, images, module lookup and the switches for spare
// objects and recording. Each test after the first builds its own Host, so no state passes from
// one to the next.
template <class T>
T At(const uint8_t* p, size_t offset) {
  T v;
  // Copies the bytes because many fields sit at odd offsets, such as 573 or 183, where reading
  // through a cast pointer would be undefined. The caller must keep offset plus sizeof(T) inside
  // the block.
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

TEST(StandinItems, BuildersWriteTheNamedFieldsAtTheirOffsets) {
  const TemplateBuilder t =
      TemplateBuilder(20346030, 17).Name("Stone").Level(9).Class(58).Subtype(120).Repairable(1);
  const uint8_t* tb = t.Bytes().data();
  EXPECT_EQ(At<int32_t>(tb, 0), 20346030);
  EXPECT_STREQ(reinterpret_cast<const char*>(tb + 4), "Stone");
  EXPECT_EQ(At<int16_t>(tb, 558), 9);
  EXPECT_EQ(tb[572], 58);
  EXPECT_EQ(At<uint16_t>(tb, 573), 120);
  EXPECT_EQ(tb[774], 1);

  const EquipRecordBuilder record = EquipRecordBuilder()
                                        .Level(40)
                                        .Quality(3)
                                        .Enhancement(-2)
                                        .Bless(5, 1, 300)
                                        .Holes(2)
                                        .Socket(0, 777)
                                        .Socket(1, 778);
  StateBuilder sb;
  sb.Cell(12).Count(3).Bound(1).EquipTimer(1, 3600).Equip(record);
  const std::vector<uint8_t> s = sb.Bytes();
  // Must stop the test on failure: the reads below use fixed offsets up to 186 and would run past
  // a shorter vector.
  ASSERT_EQ(s.size(), 257u);
  EXPECT_EQ(std::vector<int>({s[8], s[14], s[15], s[182]}), std::vector<int>({12, 3, 1, 1}));
  // EquipTimer fills two fields: byte 182 takes its first argument and the four bytes from 183 its
  // second.
  EXPECT_EQ(At<int32_t>(s.data(), 183), 3600);
  const uint8_t* e = s.data() + 16;  // the record inside the state
  // Enhancement is a signed byte: -2 is stored as 0xFE and would read as 254 without the cast.
  // Bless(5, 1, 300) puts 5 in byte 66 and 300 in the word at 68, and leaves bytes 65 and 67 both
  // at 1.
  EXPECT_EQ(std::vector<int>({e[9], e[10], static_cast<int8_t>(e[56]), e[65], e[66], e[67]}),
            std::vector<int>({40, 3, -2, 1, 5, 1}));
  EXPECT_EQ(At<uint16_t>(e, 68), 300);
  // Socket records are 28 bytes apart, starting at 82. Each opens with its index, followed by the
  // template id: index 1 is at 82 + 28 = 110 and its id at 111.
  EXPECT_EQ(std::vector<int>({e[80], e[81], e[82], e[82 + 28]}), std::vector<int>({2, 2, 0, 1}));
  EXPECT_EQ(At<int32_t>(e, 83), 777);
  EXPECT_EQ(At<int32_t>(e, 83 + 28), 778);
}

TEST(StandinItems, DisplayCopyAnswersForItsSourceAndMarksLockCells) {
  Host host;
  Tessen& t = host.tessen;
  t.AddTemplate(TemplateBuilder(500, 2).Name("Blade"));
  t.SetContainerCode(kWorn, 30);
  ItemObject& source = t.AddItem(kBag, 17, 500, StateBuilder().Bound(1));

  IItemObject* copy = t.CreateItem(0, 500);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetKind(), 0);
  IItemContainer* grid = t.GetContainer(kWorkGrid);
  ASSERT_EQ(grid->PutItem(0, copy, 1), 0);
  // From here on the copy answers with its source's data: it lies in grid cell 0, yet GetCell
  // gives 17.
  copy->GetView()->SetSource(kBag, 17);

  EXPECT_EQ(copy->GetState()[15], 1);  // the source's bound flag
  EXPECT_EQ(copy->GetState()[8], 17);
  EXPECT_EQ(copy->GetView()->GetCell(), 17);
  EXPECT_EQ(copy->GetView()->GetContainerCode(), 1);
  EXPECT_EQ(copy->GetView()->GetSourceItem(), source.GetView());
  EXPECT_EQ(source.GetView()->GetSourceItem(), nullptr);
  // Only equipment views are equipment.
  EXPECT_NE(dynamic_cast<IEquipItem*>(source.GetView()), nullptr);
  // The template is of kind 2, but the copy itself is of kind 0, so the cast fails. Code that
  // needs the equipment interface has to go through GetSourceItem.
  EXPECT_EQ(dynamic_cast<IEquipItem*>(copy->GetView()), nullptr);

  Container& bag = *t.ContainerAt(kBag);
  bag.MarkCell(17, 1);
  EXPECT_EQ(bag.Mark(17), 1);
  bag.MarkCell(17, 0);
  EXPECT_EQ(bag.Mark(17), 0);
  // Mark keeps just the latest value, while markCalls keeps each call in order, the clearing one
  // included.
  EXPECT_EQ(bag.markCalls, (std::vector<std::pair<int, int>>{{17, 1}, {17, 0}}));
  EXPECT_EQ(grid->GetItem(200), nullptr);  // out of range
  EXPECT_EQ(grid->PutItem(200, copy, 1), -1);
}

TEST(StandinItems, WriteStateChangesTheBlockInPlaceAndIsRecorded) {
  Host host;
  Tessen& t = host.tessen;
  t.AddTemplate(TemplateBuilder(500, 2));
  ItemObject& source = t.AddItem(kBag, 17, 500, StateBuilder());
  const uint8_t* block = source.GetState();
  const uint8_t level[] = {7};
  EXPECT_EQ(source.WriteState(239, level, 1), 1);
  // The address has to stay the same, so that a pointer taken before the write, like block, sees
  // the new byte.
  EXPECT_EQ(source.GetState(), block);
  EXPECT_EQ(block[239], 7);
  // A linked display copy writes into its source.
  IItemObject* copy = t.CreateItem(0, 500);
  ASSERT_EQ(t.GetContainer(kWorkGrid)->PutItem(0, copy, 1), 0);
  copy->GetView()->SetSource(kBag, 17);
  const uint8_t two[] = {1, 2};
  EXPECT_EQ(copy->WriteState(43, two, 2), 1);
  EXPECT_EQ(std::vector<int>({block[43], block[44]}), std::vector<int>({1, 2}));
  // Nothing outside the 257 bytes, nothing from null or an empty write.
  EXPECT_EQ(source.WriteState(256, two, 2), 0);
  EXPECT_EQ(source.WriteState(-1, two, 1), 0);
  EXPECT_EQ(source.WriteState(0, nullptr, 1), 0);
  EXPECT_EQ(source.WriteState(0, two, 0), 0);
  // Two bytes at 256 would end one past the block. The write is refused whole, so even the byte
  // that would fit stays 0.
  EXPECT_EQ(block[256], 0);
  // The four refused writes leave no record, and the write made through the copy is listed under
  // its source.
  ASSERT_EQ(t.stateWrites.size(), 2u);
  EXPECT_EQ(t.stateWrites[0].item, &source);
  EXPECT_EQ(t.stateWrites[0].offset, 239);
  EXPECT_EQ(t.stateWrites[1].item, &source);
  EXPECT_EQ(t.stateWrites[1].bytes, std::vector<uint8_t>({1, 2}));
}

TEST(StandinItems, CharmsByBindingAndGradeAndTheCursorItem) {
  Host host;
  Tessen& t = host.tessen;
  t.AddTemplate(TemplateBuilder(900, 1).Class(58).Subtype(110).Level(2));
  t.AddTemplate(TemplateBuilder(901, 1).Class(58).Subtype(110).Level(3));
  t.AddItem(kBag, 4, 900, StateBuilder().Bound(1), 2);
  t.AddItem(kBag, 9, 900, StateBuilder(), 5);
  t.AddItem(kBag, 2, 901, StateBuilder(), 1);

  // Cell 2 comes earlier but holds grade 3, and cell 4 holds a bound charm, so the answer is cell
  // 9.
  EXPECT_EQ(t.FindCharm(1, 0, 110, 0, 2), 9);
  EXPECT_EQ(t.FindCharm(1, 0, 110, 1, 2), 4);
  EXPECT_EQ(t.FindCharm(1, 0, 110, 1, 3), -1);
  // A binding of 2 accepts bound and unbound alike, and stacks are summed rather than cells: 2 + 5
  // = 7.
  EXPECT_EQ(t.CountCharms(1, 0, 110, 2, 2), 7);
  EXPECT_EQ(t.CountItems(900), 7);

  // Container -1 with cell -1 stands for the cursor instead of a place in a container.
  ItemObject& held = t.AddItem(-1, -1, 901);
  EXPECT_EQ(t.varrow().GetCellItem(-1, 0, -1), &held);
  EXPECT_EQ(t.GetVarrow()->GetCellView(kBag, 0, 2), t.GetItemAt(kBag, 2)->GetView());
  held.traits.expired = true;
  held.traits.busy = 1;
  EXPECT_TRUE(t.IsExpired(&held, 0));
  EXPECT_EQ(t.IsBusy(&held), 1);
  EXPECT_FALSE(t.IsExpired(nullptr, 0));
}

TEST(StandinHosts, MessagesClockAndImageDraws) {
  Host host;
  host.oblen.ShowSystemMessage(20158, 0);
  host.oblen.ShowFormattedMessage(1, 20150, "%d", 42);
  // The two kinds of message go to separate lists, so 20150 does not appear here.
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20158});
  ASSERT_EQ(host.oblen.formatted.size(), 1u);
  EXPECT_EQ(host.oblen.formatted[0].text, "42");

  host.clock.now = 0xFFFFFFF0u;
  host.clock.Advance(0x20);
  // The clock is 32 bits wide and wraps: 0xFFFFFFF0 + 0x20 keeps just the low 0x10.
  EXPECT_EQ(host.clock.GetTime(), 0x10u);

  host.render.AddImage("a.gsa", 40, 30, 6);
  // With this off, a path that was not given to AddImage yields null, as b.gsa does below.
  host.render.loadUnknown = false;
  IImage* image = Korvath::Ablorin(&host.render, "a.gsa", 0, 0, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::vector<int>({image->GetWidth(), image->GetHeight(), image->FrameCount()}),
            std::vector<int>({40, 30, 6}));
  EXPECT_EQ(Korvath::Ablorin(&host.render, "b.gsa", 0, 0, 0), nullptr);
  EXPECT_EQ(Korvath::Ablorin(nullptr, "a.gsa", 0, 0, 0), nullptr);
  image->DrawFrameEx(5, 6, 2, 16, -1);
  ASSERT_EQ(host.render.draws.size(), 1u);
  EXPECT_EQ(host.render.draws[0].frame, 2);
  EXPECT_EQ(host.render.draws[0].flags, 16);
}

TEST(StandinHosts, LeftOutHostIsNotFound) {
  Host host;
  // Shows that the name is registered at first, so the null after Leave cannot come from a wrong
  // name.
  EXPECT_NE(host.core.manager.FindModule("Varrow"), nullptr);
  host.Leave("Varrow");
  EXPECT_EQ(host.core.manager.FindModule("Varrow"), nullptr);
}

// What a benchmark switches on to keep the stand-in's allocations out of its count.
TEST(StandinHosts, SpareObjectsAndUnrecordedUIEvents) {
  Host host;
  Tessen& t = host.tessen;
  t.AddTemplate(TemplateBuilder(500, 2));
  t.MakeSpareObjects(2);
  const size_t made = t.objects.size();
  IItemObject* copy = t.CreateItem(0, 500);
  // Template 600 was never added, yet the object carries the kind and id asked for.
  IItemObject* unit = t.CreateItem(17, 600);
  IItemObject* equipment = t.CreateItem(2, 500);  // equipment needs a view of its own
  EXPECT_EQ(std::vector<int>({copy->GetKind(), copy->GetTemplateId(), unit->GetKind(),
                              unit->GetTemplateId(), equipment->GetKind()}),
            std::vector<int>({0, 500, 17, 600, 2}));
  EXPECT_EQ(dynamic_cast<IEquipItem*>(copy->GetView()), nullptr);
  EXPECT_NE(dynamic_cast<IEquipItem*>(equipment->GetView()), nullptr);
  // The count was taken after the spares were made and still grows by one per CreateItem, so a
  // spare counts once it is handed out.
  EXPECT_EQ(t.objects.size(), made + 3);
  EXPECT_EQ(t.created, (std::vector<ItemObject*>{static_cast<ItemObject*>(copy),
                                                 static_cast<ItemObject*>(unit),
                                                 static_cast<ItemObject*>(equipment)}));
  EXPECT_NE(copy, unit);

  Widget& widget = host.quorel.AddWidget("Dlg.Button");
  int handled = 0;
  host.quorel.onUIEvent = [&handled](const UIEvent&) { ++handled; };
  // Recording off also silences the onUIEvent callback, while widget lookups go on working.
  host.quorel.recording = false;
  host.quorel.FireUIEvent(63, "%d", 1);
  EXPECT_EQ(host.quorel.FindWidget("Dlg.Button"), &widget);  // still found
  // Turning it on again replays nothing: the event fired with 1 is lost, and just the one with 2
  // shows up below.
  host.quorel.recording = true;
  EXPECT_TRUE(host.quorel.events.empty());
  EXPECT_TRUE(host.quorel.widgetLookups.empty());
  EXPECT_EQ(handled, 0);
  host.quorel.FireUIEvent(63, "%d", 2);
  EXPECT_EQ(host.quorel.FindWidget("Dlg.Button"), &widget);
  EXPECT_EQ(host.quorel.TextsOf(63), std::vector<std::string>{"2"});
  EXPECT_EQ(host.quorel.widgetLookups, std::vector<std::string>{"Dlg.Button"});
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace gearloom
