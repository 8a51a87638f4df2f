// Equipment suits, the panel: the preview container and its copies, the dressed figure, the
// hooks of the tabs, the preview and the shortcut bar, and the script functions.
#include <climits>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "SuitsFixture.h"

namespace gearloom {
namespace suittest {
namespace {

using standin::ModelCall;

// Suit 1 lists a helm in the bag, boots that are worn and a ring of a template that is not
// equipment.
class SuitPanelTest : public SuitsTest {
 protected:
  // The suit lists four entries, but only the helm and the boots have a live item behind them.
  // Byte 40 is 9 in one and 5 in the other, so a test can tell which live state a preview copy has
  // taken.
  void SetUp() override {
    SuitsTest::SetUp();
    helm = &Put(kContainerBag, 3, kHelm, 1001, 0, standin::StateBuilder().Bound(1).Byte(40, 9));
    boots = &Put(kContainerWorn, 5, kBoots, 1003, 5, standin::StateBuilder().Byte(40, 5));
    Send(SuitList({{1,
                    "Court",
                    {ItemBytes(0, kHelm, 1001), ItemBytes(5, kBoots, 1003),
                     ItemBytes(7, kHerb, 1004), ItemBytes(17, kRing, 1005)}}}));
  }
  int Tooltip(int container, int cell, std::string* text) {
    return host.quorel.PlayTooltip(container, cell, text);
  }

  // Borrowed pointers to the live items, set in SetUp, so that a test can change a live state
  // after the copies are made.
  standin::ItemObject* helm = nullptr;
  standin::ItemObject* boots = nullptr;
};

TEST_F(SuitPanelTest, SelectingASuitShowsWhatItCanAndDressesTheFigure) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  EXPECT_EQ(suit().CurrentSuit(), 1);
  ASSERT_NE(PreviewAt(0), nullptr);
  ASSERT_NE(PreviewAt(5), nullptr);
  EXPECT_EQ(PreviewAt(7), nullptr);  // not equipment
  for (int cell : {1, 2, 3, 4, 6, 8, 16}) EXPECT_EQ(PreviewAt(cell), nullptr) << cell;
  EXPECT_EQ(PreviewAt(0)->GetGuid(), 1001u);
  EXPECT_EQ(PreviewAt(0)->kind, kKindEquipment);
  // The states came from the live items afterwards, each view refreshed.
  EXPECT_EQ(PreviewAt(0)->state[40], 9);
  EXPECT_EQ(PreviewAt(5)->state[40], 5);
  EXPECT_EQ(host.tessen.refreshed.size(), 2u);

  const std::vector<ModelCall>& m = Model();
  // An empty preview costs one body call and 17 part clears, 18 in all. With the helm and boots
  // shown there are two attach calls more, so the second run starts at 18 and has 20.
  ASSERT_EQ(m.size(), 18u + 20u);  // the list's refresh of the empty preview, then the select's
  const size_t at = 18;
  EXPECT_EQ(m[at].kind, ModelCall::kBody);
  EXPECT_EQ(m[at].a, 3);
  EXPECT_EQ(m[at].b, 7);
  // The 17 parts are cleared before anything is attached, so nothing shown earlier on them stays
  // on the figure.
  for (int part = 0; part < 17; ++part) {
    EXPECT_EQ(m[at + 1 + part].kind, ModelCall::kClearPart);
    EXPECT_EQ(m[at + 1 + part].a, part);
    EXPECT_EQ(m[at + 1 + part].b, 7);
  }
  EXPECT_EQ(m[at + 18].kind, ModelCall::kAttach);
  EXPECT_EQ(m[at + 18].a, kHelm);
  EXPECT_EQ(m[at + 19].a, kBoots);
  EXPECT_EQ(m[at + 19].b, 7);
  EXPECT_EQ(m[at + 19].c, 3);
}

TEST_F(SuitPanelTest, ACopyLoadedFromASuitHasABuiltState) {
  // With the live helm gone, the copy keeps the state built when the suit was loaded, which would
  // otherwise be overwritten by the live one.
  host.tessen.ContainerAt(kContainerBag)->ClearCell(3);  // no live item gives its state
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  ASSERT_NE(PreviewAt(0), nullptr);
  std::vector<uint8_t> state(257, 0);
  state[8] = 0;
  state[10] = kHelm & 0xFF;  // bytes 10..13: the template id
  state[11] = kHelm >> 8;
  state[14] = 1;
  state[15] = 1;
  EXPECT_EQ(PreviewAt(0)->state, state);
}

// Indexes 5, -1 and 9 are ignored as a whole: the selection stays on 0, nothing is sent and the
// preview stays empty.
TEST_F(SuitPanelTest, SelectAndEquipTakeOnlySuitIndexes) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(5) lua_EquipSuit_Select(-1) lua_EquipSuit_Equip(9)"), "");
  EXPECT_EQ(suit().CurrentSuit(), 0);
  EXPECT_TRUE(host.packets.sends.empty());
  EXPECT_EQ(Preview().HasItems(), 0);

  Send(SuitList({{4, "Four", {ItemBytes(0, kHelm, 1001)}}}));
  // The number is cut to 4, and equipping also selects the suit and fills the preview. The one
  // message names bag cell 3, position 0 and suit 4.
  ASSERT_EQ(Lua("lua_EquipSuit_Equip(4.7)"), "");
  EXPECT_EQ(suit().CurrentSuit(), 4);
  EXPECT_NE(PreviewAt(0), nullptr);
  EXPECT_EQ(Packets(6), (std::vector<Bytes>{{35, 1, 3, 0, 0, 4}}));
}

// The argument is cut to a whole number and only 1 switches on, so 1.9 does and 0.5 does not. The
// cases share one module: 2 and 0.5 each follow a case that switched on, which shows that the
// switch is really turned off and not merely left alone.
TEST_F(SuitPanelTest, BagPutIsOnOnlyForOne) {
  struct Case {
    const char* argument;
    int enabled;
  };
  for (const Case& c : {Case{"1.9", 1}, Case{"2", 0}, Case{"1", 1}, Case{"0.5", 0}, Case{"'x'", 0},
                        Case{"1e300", 0}}) {
    CASE_TRACE(c.argument);
    ASSERT_EQ(Lua(std::string("lua_EquipSuit_SetBagPut(") + c.argument + ")"), "");
    EXPECT_EQ(suit().IsBagPutEnabled(), c.enabled);
  }
}

TEST_F(SuitPanelTest, RotationSetsOrTurnsTheFigure) {
  struct Case {
    int mode;
    const char* degrees;
    int angle;
  };
  // Mode 0 sets the angle, mode 1 turns it, and mode 2 leaves it at 90. A turn gives (90 + degrees
  // + 360) % 360: 300 makes 750 % 360 = 30. The remainder keeps the sign of the sum, so -800 makes
  // -350. A set angle is not reduced to a circle, only held to the int range, hence INT_MAX for
  // 1e12.
  const Case cases[] = {
      {1, "300", 30},
      {0, "45", 45},
      {1, "-800", -350},
      {2, "0", 90},
      {1, "-90", 0},
      {1, "-451", -1},
      {0, "1e12", INT_MAX},
      // Sums past the int range are computed wider: (90 + INT_MAX + 360) % 360.
      {1, "2147483647", static_cast<int>((90LL + INT_MAX + 360) % 360)},
      {1, "-2147483648", static_cast<int>((90LL + INT_MIN + 360) % 360)},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.degrees);
    // Put back for each case, because a turn builds on the angle before it.
    suits::StateProbe::PreviewAngleOf(suit()) = 90;
    ASSERT_EQ(Lua("lua_EquipSuit_RotatePreview(" + std::to_string(c.mode) + ", " + c.degrees + ")"),
              "");
    EXPECT_EQ(suits::StateProbe::PreviewAngleOf(suit()), c.angle);
  }
}

// The preview could not show the ring (position 7, not equipment) nor the item at position 17:
// saving the suit keeps them, unless the preview now holds an item at that position.
TEST_F(SuitPanelTest, AStoreKeepsTheEntriesThePreviewCouldNotShow) {
  // Two entries are shown and two are set aside; the save joins them again to four. The reference
  // taken next stays on the suit's own record, so the later checks see each new save.
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1) lua_EquipSuit_Save()"), "");
  const suits::SuitRecord& s = suits::StateProbe::SuitsOf(suit())[1];
  EXPECT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.items.count(1004), 1u);
  EXPECT_EQ(s.items.count(1005), 1u);
  EXPECT_EQ(host.packets.sends.at(0).bytes[34], 4);

  // An item put at position 7 takes the ring's place; position 17 stays.
  Put(kContainerBag, 8, kRing, 2007, 7);
  // The new ring has position 7 as its own, so the drop is accepted and the kept entry 1004 loses
  // its place. Guids 1001, 1003, 1005 and 2007 are left, four again.
  ASSERT_EQ(host.quorel.PlayDrop(kContainerBag, 8, kContainerSuitPreview, 7), 1);
  ASSERT_EQ(Lua("lua_EquipSuit_Save()"), "");
  EXPECT_EQ(s.items.count(1004), 0u);
  EXPECT_EQ(s.items.count(2007), 1u);
  EXPECT_EQ(s.items.count(1005), 1u);
  EXPECT_EQ(s.items.size(), 4u);

  // A copy the host cannot make is kept the same way.
  host.tessen.failCreate = true;
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1) lua_EquipSuit_Save()"), "");
  EXPECT_EQ(s.items.size(), 4u);
}

// Mended: emptying the preview or copying the worn equipment left the kept entries to be added
// back on save, so the suit could never lose them.
TEST_F(SuitPanelTest, EmptyingThePreviewOrCopyingTheWornEquipmentForgetsTheKeptEntries) {
  const struct {
    const char* name;
    const char* after;
    std::vector<uint64_t> guids;
  } cases[] = {
      {"emptied", "lua_EquipSuit_ClearPreview()", {}},
      {"the worn equipment copied", "lua_EquipSuit_CopyWorn()", {1003}},
  };
  for (const auto& c : cases) {
    CASE_TRACE(c.name);
    // Selecting sets entries aside anew in each pass. In the second one the suit holds just 1004
    // and 1005, neither of which can be shown, so without the forgetting they would be saved next
    // to the copied boots.
    ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
    ASSERT_EQ(Lua(c.after), "");
    ASSERT_EQ(Lua("lua_EquipSuit_Save()"), "");
    std::vector<uint64_t> guids;
    for (const auto& entry : suits::StateProbe::SuitsOf(suit())[1].items)
      guids.push_back(entry.first);
    EXPECT_EQ(guids, c.guids);
    // The suit as saved: the next load keeps nothing more.
    Send(SuitList({{1, "Court", {ItemBytes(7, kHerb, 1004), ItemBytes(17, kRing, 1005)}}}));
  }
}

TEST_F(SuitPanelTest, AStoreRebuildsTheSuitFromThePreviewAndMarksOwnedItems) {
  ASSERT_EQ(Lua("lua_EquipSuit_CopyWorn()"), "");
  ASSERT_NE(PreviewAt(5), nullptr);
  EXPECT_EQ(PreviewAt(5)->state[40], 5);  // the worn item's own state
  // The current suit is changed through the probe because selecting it would load suit 3 into the
  // preview and replace the copied boots.
  suits::StateProbe::CurrentSuitOf(suit()) = 3;
  ASSERT_EQ(Lua("lua_EquipSuit_Save()"), "");
  const suits::SuitRecord& s = suits::StateProbe::SuitsOf(suit())[3];
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items.at(1003).position, 5);
  EXPECT_EQ(s.items.at(1003).templateId, kBoots);
  EXPECT_EQ(PreviewAt(5)->ownedMarks, 1);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[1].items.size(), 4u);  // nothing else changed

  // An emptied preview is stored as an empty suit. There is then nothing to put on, so each of the
  // two saves leaves one message 34 and there is no message 35.
  ASSERT_EQ(Lua("lua_EquipSuit_ClearPreview() lua_EquipSuit_SaveAndEquip()"), "");
  EXPECT_TRUE(s.items.empty());
  EXPECT_EQ(Packets(1), (std::vector<Bytes>{{34}, {34}}));
}

TEST_F(SuitPanelTest, APutTakesABagEquipmentOnlyToItsOwnPosition) {
  standin::ItemObject& mail =
      Put(kContainerBag, 4, kMail, 1002, 3, standin::StateBuilder().Bound(0).Byte(40, 1));
  // The mail belongs at position 3. A drop on cell 5 is still answered with 1, but no copy is
  // made.
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 4, kContainerSuitPreview, 5), 1);
  EXPECT_EQ(host.itemLocks.checks, std::vector<int>{4});  // asked first
  EXPECT_EQ(PreviewAt(5), nullptr);

  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  ASSERT_NE(PreviewAt(0), nullptr);
  // Now cell 0 is the mail's own position, so the mail replaces the helm shown there.
  mail.traits.equipPos = 0;
  mail.state[15] = 2;
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 4, kContainerSuitPreview, 0), 1);
  standin::ItemObject* copy = PreviewAt(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetGuid(), 1002u);
  EXPECT_EQ(copy->templateId, kMail);
  EXPECT_EQ(copy->state[8], 0);
  EXPECT_EQ(copy->state[10] | copy->state[11] << 8, kMail);  // the template id, as loading does
  EXPECT_EQ(copy->state[14], 1);
  EXPECT_EQ(copy->state[15], 2);  // the live item's bound byte
  // Byte 40 is 1 in the live item but 0 in the copy: the state is built anew with the bound byte
  // carried over, not copied whole.
  EXPECT_EQ(copy->state[40], 0);
  // Positions are dressed in rising order, so the boots at 5 come after the mail at 0.
  EXPECT_EQ(Model().back().a, kBoots);  // dressed again

  // Not equipment, or not to be worn: not even the lock is asked.
  Put(kContainerBag, 6, kHerb, 1006);
  Put(kContainerBag, 7, kHelm, 1007).traits.mayWear = 0;
  host.itemLocks.checks.clear();
  host.quorel.PlayDrop(kContainerBag, 6, kContainerSuitPreview, 0);
  host.quorel.PlayDrop(kContainerBag, 7, kContainerSuitPreview, 0);
  EXPECT_TRUE(host.itemLocks.checks.empty());
}

TEST_F(SuitPanelTest, TheDropTable) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  struct Case {
    int from, fromCell, to, toCell, result;
    bool removed;  // preview cell 0 emptied
    int unbound;   // suit whose binding is dropped, -1 none
  };
  const Case cases[] = {
      {67, 0, 67, 3, 1, false, -1}, {67, 0, 1001, 0, 1, true, -1}, {67, 0, 1, 40, 1, true, -1},
      {69, 1, 2, 7, 0, false, 2},   {69, 1, 3, 7, 1, false, -1},   {69, 1, 2, 8, 0, false, -1},
      {1, 50, 2, 7, 0, false, 2},   {2, 7, 2, 8, 0, false, -1},    {3, 0, 7, 0, 0, false, -1},
  };
  for (const Case& c : cases) {
    CASE_TRACE(std::to_string(c.from) + " > " + std::to_string(c.to));
    // Selected again for each case, since a case may have emptied preview cell 0.
    ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
    // Suits 2 and 3 share slot 7 on purpose. A tab or bag item dropped on that slot frees only
    // suit 2, and suit 3 keeps its binding; a drop on slot 8, where no suit is bound, frees none.
    suit().BindShortcut(7, 2);
    suit().BindShortcut(7, 3);
    EXPECT_EQ(host.quorel.PlayDrop(c.from, c.fromCell, c.to, c.toCell), c.result);
    EXPECT_EQ(PreviewAt(0) == nullptr, c.removed);
    EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[2].shortcut, c.unbound == 2 ? -1 : 7);
    EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[3].shortcut, 7);
    EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[1].shortcut, -1);  // the drop binds nothing
  }
}

// A use of a shortcut slot is answered with 0 even when it has a suit, and a use of a tab with 1
// even when the tab is out of range. A bag cell gives 1 only with bag-put on and equipment in the
// cell.
TEST_F(SuitPanelTest, TheUseTable) {
  suit().BindShortcut(9, 1);
  Put(kContainerBag, 4, kMail, 1002, 2);
  Put(kContainerBag, 6, kHerb, 1006);
  struct Case {
    const char* what;
    int bagPut, container, cell, result;
  };
  const Case cases[] = {
      {"shortcut slot of a suit", 0, 2, 9, 0}, {"free shortcut slot", 0, 2, 10, 0},
      {"preview cell", 0, 67, 0, 1},           {"tab", 0, 69, 2, 1},
      {"tab out of range", 0, 69, 5, 1},       {"bag, bag-put off", 0, 1, 4, 0},
      {"bag equipment", 1, 1, 4, 1},           {"bag, not equipment", 1, 1, 6, 0},
      {"empty bag cell", 1, 1, 7, 0},          {"worn", 1, 3, 5, 0},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    ASSERT_EQ(Lua("lua_EquipSuit_SetBagPut(" + std::to_string(c.bagPut) + ")"), "");
    EXPECT_EQ(host.quorel.PlayCellUse(c.container, c.cell), c.result);
  }
}

TEST_F(SuitPanelTest, UsingABoundShortcutPutsTheSuitOn) {
  Put(kContainerBag, 4, kMail, 1002, 2);
  // Helm and mail are in the bag and the boots are already worn, so three entries lead to two
  // messages.
  Send(SuitList(
      {{2,
        "Two",
        {ItemBytes(0, kHelm, 1001), ItemBytes(2, kMail, 1002), ItemBytes(5, kBoots, 1003)}}}));
  suit().BindShortcut(9, 2);
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerShortcuts, 9), 0);
  EXPECT_EQ(suit().CurrentSuit(), 2);
  EXPECT_NE(PreviewAt(2), nullptr);
  std::vector<Bytes> sent = Packets(6);
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<Bytes>{{35, 1, 3, 0, 0, 2}, {35, 1, 4, 0, 2, 2}}));
  EXPECT_EQ(suit().ActivateShortcut(10), 1);  // unbound: nothing
  EXPECT_EQ(host.packets.sends.size(), 2u);
}

// Stopped, the module sends nothing when other host code asks it to put a suit on or to send
// its pending put.
TEST_F(SuitPanelTest, AStoppedModuleSendsNothingForItsOperations) {
  Put(kContainerBag, 4, kMail, 1002, 2);
  Send(SuitList({{2, "Two", {ItemBytes(2, kMail, 1002)}}}));
  suit().BindShortcut(9, 2);
  standin::SendEvent(module, ModuleStop.event, ModuleStop.sub);
  // Counted after the stop, so that only what the two calls below might send is measured.
  const size_t packets = host.packets.sends.size();
  EXPECT_EQ(suit().ActivateShortcut(9), 1);
  EXPECT_EQ(suit().SendPendingPut(), 0);
  EXPECT_EQ(host.packets.sends.size(), packets);
  EXPECT_TRUE(host.requests.requests.empty());
}

// The save goes out before the equip message, so both are checked by their place in the list. The
// saved count is 4, two copies shown and two entries set aside. Only the helm leads to a message
// 35: the boots are worn, and the other two are not in the bag.
TEST_F(SuitPanelTest, UsingATabSavesThePreviewIntoThatSuitAndPutsItOn) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerSuitTabs, 1), 1);
  ASSERT_EQ(host.packets.sends.size(), 2u);
  EXPECT_EQ(Packets(2)[0], (Bytes{34, 1}));
  EXPECT_EQ(host.packets.sends[0].bytes[34], 4);  // nothing of the suit lost
  EXPECT_EQ(Packets(6)[1], (Bytes{35, 1, 3, 0, 0, 1}));
}

TEST_F(SuitPanelTest, ClickingATabSelectsItAndRestoresTheCursor) {
  EXPECT_EQ(host.quorel.PlayCellClick(kContainerSuitTabs, 1), 1);
  EXPECT_EQ(suit().CurrentSuit(), 1);
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
  // A tab number past the last suit is answered with 1 as well, but selects nothing and leaves the
  // cursor alone. A click on a preview cell is answered with 0.
  EXPECT_EQ(host.quorel.PlayCellClick(kContainerSuitTabs, 5), 1);
  EXPECT_EQ(host.quorel.PlayCellClick(kContainerSuitPreview, 0), 0);
  EXPECT_EQ(host.quorel.cursorCalls.size(), 1u);
  EXPECT_EQ(suit().CurrentSuit(), 1);
}

TEST_F(SuitPanelTest, TabsMayBeDraggedOut) {
  const standin::CellState tab = host.quorel.PlayCellState(kContainerSuitTabs, 0);
  EXPECT_EQ(tab.result, 1);
  EXPECT_EQ(tab.flag24, 0);
  EXPECT_EQ(tab.flag25 + tab.flag26 + tab.flag28, 3);
  const standin::CellState other = host.quorel.PlayCellState(kContainerSuitPreview, 0);
  EXPECT_EQ(other.result, 0);
  EXPECT_EQ(other.flag25 + other.flag26 + other.flag28, 0);
}

TEST_F(SuitPanelTest, ARectangleAtTheEndsOfTheIntRangeDrawsWithoutOverflow) {
  Send(SuitList({{2, "Court", {}}}));
  host.render.texts.clear();
  EXPECT_EQ(host.quorel.PlayDraw(kContainerSuitTabs, 2, {INT32_MAX, INT32_MAX, INT32_MAX, 36}), 0);
  ASSERT_EQ(host.render.texts.size(), 1u);
  // Worked out wide, then wrapped to 32 bits: x + (w - 24) / 2 - 2 and y + h - 17.
  const int64_t x = INT32_MAX + (int64_t{INT32_MAX} - 24) / 2 - 2;
  // The name's width is counted as 24, four letters at 6 each. The wide sum is 3221225456, which
  // does not fit an int and wraps to -1073741840.
  EXPECT_EQ(host.render.texts[0].x, static_cast<int>(static_cast<uint32_t>(x)));
  EXPECT_EQ(host.render.texts[0].y,
            static_cast<int>(static_cast<uint32_t>(int64_t{INT32_MAX} + 36 - 17)));

  // Mended: the avatar's centre, bottom and platform offsets overflowed in int.
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  host.actors.modelCalls.clear();
  standin::Widget& widget =
      host.quorel.AddWidget("avatar", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX});
  EXPECT_EQ(host.quorel.PlayWidgetFrameDraw(39, &widget), 1);
  // Twice INT32_MAX is 4294967294, which wraps to -2 as 32 bits, so the platform's y is expected
  // at -2 - 27 = -29.
  const auto wrap = [](int64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); };
  const int64_t cx = int64_t{INT32_MAX} + INT32_MAX / 2, bottom = int64_t{INT32_MAX} * 2;
  ASSERT_EQ(Model().at(1).kind, ModelCall::kPosition);
  // The position passes through a float, which cannot hold every int of this size, so the expected
  // value takes the same way and gets the same rounding.
  EXPECT_EQ(Model()[1].a, static_cast<int>(static_cast<float>(wrap(cx))));
  EXPECT_EQ(Model()[1].b, static_cast<int>(static_cast<float>(wrap(bottom))));
  EXPECT_EQ(host.entities.platform.draws,
            (std::vector<std::pair<int, int>>{{wrap(cx - 27), wrap(bottom - 27)}}));
}

TEST_F(SuitPanelTest, TabLabelsAndTooltipsByNameLength) {
  struct Case {
    size_t length;
    bool label;   // the name is drawn
    bool number;  // the number is drawn instead
    bool named;   // the tooltip names it
  };
  // At length 17 the label is still drawn but the tooltip leaves the name out. At 20 not even the
  // label is drawn, and neither is the number, which stands in only for an empty name.
  const Case cases[] = {
      {0, false, true, false},   {16, true, false, true}, {17, true, false, false},
      {20, false, false, false}, {3, true, false, true},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.length);
    const std::string name(c.length, 'n');
    Send(SuitList({{2, name, {}}}));
    host.render.texts.clear();
    EXPECT_EQ(host.quorel.PlayDraw(kContainerSuitTabs, 2, {100, 200, 40, 36}), 0);
    ASSERT_EQ(host.render.texts.size(), c.label || c.number ? 1u : 0u);
    if (c.label || c.number) {
      const standin::TextDraw& t = host.render.texts[0];
      // The centring counts at most four letters of 6 each. In a cell 40 wide, three letters give
      // 100 + 11 - 2 = 109, four or more give 106, and the number, with n at 0, gives 100 + 20 - 2
      // - 3 = 115.
      const int n = c.length < 4 ? static_cast<int>(c.length) : 4;
      EXPECT_EQ(t.text, c.number ? "3" : name);
      EXPECT_EQ(t.x, 100 + (40 - 6 * n) / 2 - 2 - (c.number ? 3 : 0));
      EXPECT_EQ(t.y, 200 + 36 - 17);
      EXPECT_EQ(t.w, 24);
      EXPECT_EQ(t.h, 12);
      EXPECT_EQ(t.size, 12);
      EXPECT_EQ(t.colour, 0xFFFFFFFFu);
      EXPECT_EQ(t.align, 4);
    }
    std::string text;
    EXPECT_EQ(Tooltip(kContainerSuitTabs, 2, &text), 1);
    EXPECT_EQ(text, c.named ? "Suit 3: " + name + "\nUse to put on suit 3"
                            : std::string("Suit 3\nUse to put on suit 3"));
  }
}

TEST_F(SuitPanelTest, ShortcutSlotsShowTheirSuit) {
  suit().BindShortcut(9, 1);
  std::string text;
  EXPECT_EQ(Tooltip(kContainerShortcuts, 9, &text), 1);
  EXPECT_EQ(text, "Suit 2: Court\nUse to put on suit 2");
  EXPECT_EQ(Tooltip(kContainerShortcuts, 10, &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Tooltip(kContainerSuitTabs, 5, &text), 0);
  EXPECT_EQ(Tooltip(kContainerBag, 3, &text), 0);

  EXPECT_EQ(host.quorel.PlayDraw(kContainerShortcuts, 9, {200, 500, 36, 36}), 0);
  EXPECT_EQ(host.quorel.PlayDraw(kContainerShortcuts, 10, {200, 500, 36, 36}), 0);
  // Slot 10 is unbound and slot 40 is out of range, so of the three draws only slot 9 adds a text
  // and an image.
  EXPECT_EQ(host.quorel.PlayDraw(kContainerShortcuts, 40, {200, 500, 36, 36}), 0);
  ASSERT_EQ(host.render.texts.size(), 1u);
  EXPECT_EQ(host.render.texts[0].text, "Court");
  ASSERT_EQ(host.render.draws.size(), 1u);
  EXPECT_TRUE(host.effects.uiEffects[0]->draws.empty());  // the mark is the tabs' only
}

TEST_F(SuitPanelTest, TheTabDrawGeometry) {
  // The image has to be known to the host before the module starts, because start is when the
  // module loads it; hence the restart.
  host.render.AddImage("res/uires/equipsuit/SuitTab.gsa", 30, 20, 1);
  host.BringDown(module);
  module = host.BringUp(CreateEquipSuit, "EquipSuit");
  host.viewRect.rect[0] = 15;
  host.viewRect.rect[1] = 25;
  suits::StateProbe::CurrentSuitOf(suit()) = 1;
  EXPECT_EQ(host.quorel.PlayDraw(kContainerSuitTabs, 1, {100, 200, 41, 37}), 0);
  ASSERT_EQ(host.render.draws.size(), 1u);
  // With a cell 41 by 37 and an image 30 by 20 this gives x = 100 + 5 - 2 = 103 and, below, y =
  // 200 + 8 = 208.
  EXPECT_EQ(host.render.draws[0].x, 100 + (41 - 30) / 2 - 2);
  EXPECT_EQ(host.render.draws[0].y, 200 + (37 - 20) / 2);
  EXPECT_EQ(host.render.draws[0].flags, static_cast<int>(0xFFFFFFFF));
  // The restart made a second effect while the first is still in the list, so the last one belongs
  // to the running module.
  const standin::Effect& mark = *host.effects.uiEffects.back();
  // The view rectangle's origin, 15 and 25, is added to the cell's, which puts the mark at 114 and
  // 225.
  EXPECT_EQ(mark.draws, (std::vector<std::pair<int, int>>{{100 + 15 - 1, 200 + 25}}));
  // Only the current suit's tab is marked; a narrow cell divides toward zero.
  EXPECT_EQ(host.quorel.PlayDraw(kContainerSuitTabs, 2, {0, 0, 10, 10}), 0);
  EXPECT_EQ(mark.draws.size(), 1u);
  EXPECT_EQ(host.render.draws[1].x, (10 - 30) / 2 - 2);
  // Without the view rectangle no mark is drawn.
  host.viewRect.hasView = false;
  EXPECT_EQ(host.quorel.PlayDraw(kContainerSuitTabs, 1, {100, 200, 41, 37}), 0);
  EXPECT_EQ(mark.draws.size(), 1u);
  EXPECT_EQ(suit().SetSelectionEffectParam(6), 1);
  EXPECT_EQ(mark.params, std::vector<int>{6});
}

TEST_F(SuitPanelTest, ThePreviewTooltipShowsTheLiveItemsState) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  PreviewAt(0)->traits.tooltip = "Iron Helm %s %n";
  // Changed after the copy was made. The tooltip brings the copy up to the live state, as the
  // check on byte 41 shows.
  helm->state[41] = 77;
  std::string text;
  EXPECT_EQ(Tooltip(kContainerSuitPreview, 0, &text), 1);
  EXPECT_EQ(text, "Iron Helm %s %n");  // a text, never a format
  EXPECT_EQ(PreviewAt(0)->state[41], 77);
  EXPECT_EQ(Tooltip(kContainerSuitPreview, 1, &text), 0);

  // A view without a text gives an empty tooltip.
  PreviewAt(0)->traits.nullTooltip = true;
  text = "x";
  EXPECT_EQ(Tooltip(kContainerSuitPreview, 0, &text), 1);
  EXPECT_EQ(text, "");
}

TEST_F(SuitPanelTest, TheSynchronisationTakesStatesFromTheBagAndTheWornEquipment) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  helm->state[50] = 1;
  boots->state[50] = 2;
  // Selecting has already refreshed the views once; clearing the list leaves just what the call
  // below does, in cell order.
  host.tessen.refreshed.clear();
  suit().SyncPreviewStates();
  EXPECT_EQ(PreviewAt(0)->state[50], 1);
  EXPECT_EQ(PreviewAt(5)->state[50], 2);
  EXPECT_EQ(host.tessen.refreshed,
            (std::vector<IItem*>{PreviewAt(0)->GetView(), PreviewAt(5)->GetView()}));
}

TEST_F(SuitPanelTest, TheAvatarIsDrawnAtTheWidgetAndPutBack) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1) lua_EquipSuit_RotatePreview(0, 45)"), "");
  standin::Actor& actor = *host.actors.actors.at(suits::StateProbe::PreviewOf(suit()).actorId);
  // Values the draw itself would not choose. It moves and turns the model for the widget and then
  // has to put exactly these back.
  actor.model.x = 11;
  actor.model.y = 12;
  actor.model.angle = 13;
  host.actors.modelCalls.clear();
  standin::Widget& widget = host.quorel.AddWidget("avatar", {100, 40, 121, 200});
  EXPECT_EQ(host.quorel.PlayWidgetFrameDraw(39, &widget), 1);
  const std::vector<ModelCall>& m = Model();
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0].kind, ModelCall::kFlag);
  EXPECT_EQ(m[0].a, 0);
  EXPECT_EQ(m[1].kind, ModelCall::kPosition);
  // The figure stands at the middle of the widget's lower edge: 100 + 121 / 2 = 160 and 40 + 200 =
  // 240. The platform is drawn 27 less in both, at 133 and 213.
  EXPECT_EQ(m[1].a, 160);
  EXPECT_EQ(m[1].b, 240);
  EXPECT_EQ(m[2].kind, ModelCall::kAngle);
  EXPECT_EQ(m[2].angle, 45.0f);
  EXPECT_EQ(m[3].kind, ModelCall::kDraw);
  EXPECT_EQ((std::vector<int>{m[3].a, m[3].b, m[3].c, m[3].d}), (std::vector<int>{0, -1, 1, 0}));
  EXPECT_EQ(m[3].angle, 45.0f);
  EXPECT_EQ(m[4].kind, ModelCall::kPosition);
  EXPECT_EQ(m[4].a, 11);
  EXPECT_EQ(m[4].b, 12);
  EXPECT_EQ(m[5].kind, ModelCall::kAngle);
  EXPECT_EQ(m[5].angle, 13.0f);
  EXPECT_EQ(m[6].kind, ModelCall::kFlag);
  EXPECT_EQ(m[6].a, 1);
  EXPECT_EQ(host.entities.platform.draws, (std::vector<std::pair<int, int>>{{133, 213}}));

  // Another widget, no record, another game state, no widget.
  host.actors.modelCalls.clear();
  EXPECT_EQ(host.quorel.Fire(kHookWidgetFrameDraw, 39, nullptr, &widget), 0);
  // In another game state the hook still answers 1 but leaves the model alone.
  host.core.manager.stateName = "Loading";
  EXPECT_EQ(host.quorel.PlayWidgetFrameDraw(39, &widget), 1);
  EXPECT_TRUE(Model().empty());
  host.core.manager.stateName = "Playing";
  host.entities.hasSprite = false;
  // With no widget the rectangle is all zero and the figure is still drawn there. The platform is
  // left out because its sprite is absent, so its count stays at 1.
  EXPECT_EQ(host.quorel.PlayWidgetFrameDraw(39, nullptr), 1);
  EXPECT_EQ(Model().at(1).a, 0);  // the all-zero rectangle
  EXPECT_EQ(host.entities.platform.draws.size(), 1u);
}

TEST_F(SuitPanelTest, AnotherWidgetNumberOrNoFigureDrawsNothing) {
  standin::Widget& widget = host.quorel.AddWidget("avatar", {0, 0, 10, 10});
  // The record holds widget number 40, low byte first, while the hook is registered for 39. The
  // callback is called directly so that this record reaches it and the module's own check is
  // tested.
  uint8_t record[4] = {40, 0, 0, 0};
  const auto& hooks = host.quorel.hooks;
  UIHook draw = nullptr;
  for (const auto& h : hooks)
    if (h.kind == kHookWidgetFrameDraw) draw = h.callback;
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw(record, &widget), 0);
  // Makes the module forget its figure, so that even the right widget number, 39, has nothing to
  // draw.
  standin::SendEvent(module, suits::ServerMessage3.event, suits::ServerMessage3.sub);
  EXPECT_EQ(host.quorel.PlayWidgetFrameDraw(39, &widget), 0);
}

// Without an actor from the host nothing is called on one; the next refresh asks again.
TEST_F(SuitPanelTest, AFigureTheHostCannotMakeIsAskedForAgain) {
  // The list sent in SetUp already made a figure; it has to be forgotten before a failed creation
  // can be tried.
  standin::SendEvent(module, suits::ActorEvent103.event, suits::ActorEvent103.sub);
  host.actors.failCreate = true;
  host.actors.modelCalls.clear();
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  EXPECT_EQ(host.actors.creates.size(), 2u);
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actor, nullptr);
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).model, nullptr);
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actorId, 0);
  EXPECT_TRUE(Model().empty());

  host.actors.failCreate = false;
  suit().RefreshPreviewModel();
  ASSERT_EQ(host.actors.creates.size(), 3u);
  const auto& made = host.actors.creates.back();
  EXPECT_EQ((std::vector<int>{made.kind, made.type, made.a, made.b, made.zero}),
            (std::vector<int>{2, 1001, 3, 7, 0}));
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actorId, made.id);
  ASSERT_NE(suits::StateProbe::PreviewOf(suit()).model, nullptr);
  // One body call, 17 clears and two attach calls: the new figure is dressed in the same refresh
  // that makes it.
  EXPECT_EQ(Model().size(), 1u + 17u + 2u);
}

TEST_F(SuitPanelTest, AFigureWithoutAModelIsReported) {
  standin::SendEvent(module, suits::ServerMessage3.event, suits::ServerMessage3.sub);
  host.actors.createWithoutModel = true;
  suit().RefreshPreviewModel();  // made, but without a model: nothing dressed
  EXPECT_TRUE(host.core.logger.lines.empty());
  // The first refresh creates the actor and the second finds it already there; only the second
  // writes the line.
  suit().RefreshPreviewModel();  // found again without a model
  ASSERT_EQ(host.core.logger.lines.size(), 1u);
  EXPECT_EQ(host.core.logger.lines[0].text,
            "Assert File:GameLogic/Gearloom/EquipSuitSystem.cpp Line:1485");
}

TEST_F(SuitPanelTest, ThePreviewVariantSetsTheFiguresFirstLooks) {
  suit().RefreshPreviewModel();
  standin::Actor& actor = *host.actors.actors.at(suits::StateProbe::PreviewOf(suit()).actorId);
  // Only the low byte is used, read as signed: 0x1FF becomes 0xFF, which is -1, 0x105 becomes 5
  // and 0x80 becomes -128.
  for (const auto& c : {std::pair<int, int>{0x1FF, -1}, {0x105, 5}, {0x80, -128}}) {
    CASE_TRACE(c.first);
    host.actors.modelCalls.clear();
    dynamic_cast<IEquipSuitSystem*>(module)->SetPreviewVariant(c.first);
    EXPECT_EQ(actor.appearanceA, c.second);
    EXPECT_FALSE(Model().empty());  // dressed again
  }
}

// Released with a suit in the preview, the module takes its copies out of the container.
TEST_F(SuitPanelTest, ReleasedWithASuitShownItEmptiesThePreview) {
  ASSERT_EQ(Lua("lua_EquipSuit_Select(1)"), "");
  ASSERT_NE(Preview().HasItems(), 0);
  // The container belongs to the host and outlives the module, so copies left in it would stay
  // behind.
  BringDownModule();
  EXPECT_EQ(Preview().HasItems(), 0);
}

}  // namespace
}  // namespace suittest
}  // namespace gearloom
