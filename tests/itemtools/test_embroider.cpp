// Fashion embroidery: start-up, the modes, placements with their item tests, holes, the
// remaining-time text, materials, the tools with their cursors, and the cell animation.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "EmbroiderFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace testing {
namespace {

using namespace embroider;

class EmbroiderTest : public EmbroiderFixture {};

// Reported once at the start when a needed host is missing; the text below it is for an animation
// image that could not be loaded.
const char kLine115[] = "Assert File:GameLogic/Gearloom/EquipEmbroider.cpp Line:115";
const char kLine289[] = "Assert File:GameLogic/Gearloom/EquipEmbroider.cpp Line:289";

std::vector<std::string> LogTexts(const standin::Host& h) {
  std::vector<std::string> texts;
  for (const standin::Logger::Line& line : h.core.logger.lines) texts.push_back(line.text);
  return texts;
}

TEST_F(EmbroiderTest, StartRegistersSevenHooksThenTwentyOneFunctionsAndLoadsTheImage) {
  // Hooks and functions are filtered by this id, so the lists hold just what this module
  // registered, in the order it did so.
  const int id = module->GetId();
  std::vector<std::vector<int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks)
    if (h.moduleId == id) hooks.push_back({h.kind, h.filter});
  EXPECT_EQ(hooks, (std::vector<std::vector<int>>{
                       {16, 0}, {15, 0}, {13, 0}, {10, 7}, {17, 7}, {1, 0}, {33, 0}}));
  // Checks the third registration, of kind 13. The index counts over the host's full list, so it
  // relies on no hook having been registered before this module's.
  EXPECT_EQ(host.quorel.hooks[2].callback, &DefaultUIHook);
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions)
    if (r.moduleId == id) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lua_EquipEmbroider_ToggleStatus",
                                             "lua_EquipEmbroider_ClearUISlot",
                                             "lua_EquipEmbroider_ReleaseFashion",
                                             "lua_EquipEmbroider_GetHoleInfo",
                                             "lua_EquipEmbroider_SetMode",
                                             "lua_EquipEmbroider_Split",
                                             "lua_EquipEmbroider_GetOpenHoleCost",
                                             "lua_EquipEmbroider_OpenHole",
                                             "lua_EquipEmbroider_Embroider",
                                             "lua_EquipEmbroider_ReleaseSecond",
                                             "lua_EquipEmbroider_ClearHole",
                                             "lua_EquipEmbroider_CutHole",
                                             "lua_EquipEmbroider_Rub",
                                             "lua_EquipEmbroider_HasFashion",
                                             "lua_EquipEmbroider_ReEmbroider",
                                             "lua_EquipEmbroider_ResetPending",
                                             "lua_EquipEmbroider_GetPendingResult",
                                             "lua_EquipEmbroider_ConfirmReEmbroider",
                                             "lua_EquipEmbroider_SetAnimFrames",
                                             "lua_EquipEmbroider_IsSecondBound",
                                             "lua_EquipEmbroider_IsFashionBound"}));
  EXPECT_EQ(host.render.loads, std::vector<std::string>{kImagePath});
  // The shared pointer must be the very image the host handed out for the path.
  EXPECT_EQ(embroider::g_shared.animImage, host.render.Loaded(kImagePath));
  EXPECT_TRUE(host.core.logger.lines.empty());
  EXPECT_FALSE(m->IsOpen());

  // Stopped with a fashion and a tool placed: both bag cells are given back.
  AddFashion(2);
  AddTool(3, kClearToolId, 2);
  // Applying the tool opens the dialog with both cells in use, so the stop below has something to
  // give back.
  ASSERT_EQ(ApplyTool(3, 2), 1);
  ASSERT_EQ(bag->Mark(2), 1);
  IItemContainer* grid = host.tessen.GetContainer(kContainerWorkGrid);
  ASSERT_NE(grid->HasItems(), 0);
  // Forgets the state calls of the opening; the Leave:49 expected at the end then comes from the
  // stop.
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  EXPECT_EQ(bag->Mark(2), 0);
  EXPECT_EQ(bag->Mark(3), 0);
  // The dialog it had open is closed: no copy stays in the grid, the player's state is left.
  EXPECT_EQ(grid->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:49"});
}

// The animation is held for the class: a second live module uses the image the first one
// loaded, and the last one to stop releases it, once.
TEST_F(EmbroiderTest, TheClassImageIsLoadedOnceAndReleasedOnce) {
  // A second module under another name, alive together with the fixture's. The list of loads keeps
  // its one entry, because the image is already held.
  IModule* second = host.BringUp(&CreateEquipEmbroider, "EquipEmbroiderToo");
  EXPECT_EQ(host.render.loads, std::vector<std::string>{kImagePath});
  EXPECT_EQ(host.render.LiveImages(), 1u);
  // The module that loaded the image goes first, so the image must not belong to its loader; the
  // second module still draws with it.
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(host.render.LiveImages(), 1u);
  EXPECT_EQ(embroider::g_shared.animImage, host.render.Loaded(kImagePath));
  host.BringDown(second);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  ASSERT_EQ(host.render.images.size(), 1u);
  // The counter on the image itself would show 2 if both modules had released it.
  EXPECT_EQ(host.render.images[0]->releases, 1);
}

TEST(EmbroiderStart, AMissingHostIsReportedOnceAndWardelNotAtAll) {
  struct Case {
    const char* left;  // a host FindModule does not answer for, or null
    bool failImage;
    std::vector<std::string> lines;
    // Whether the seven hooks and 21 script functions are expected. It is false just for the host
    // they are registered with; the other missing hosts are reported, or passed over, and
    // registration goes on.
    bool registered;
  };
  const Case cases[] = {
      {hostname::kTessen, false, {kLine115}, true},
      {hostname::kTipHostText, false, {kLine115}, true},
      {hostname::kClockHostText, false, {kLine115}, true},
      {hostname::kWardel, false, {}, true},
      {hostname::kQuorel, false, {kLine115}, false},
      // Without the render host nothing is loaded, so there is no image to miss.
      {hostname::kRenderHostText, false, {kLine115}, true},
      {nullptr, true, {kLine289}, true},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.left != nullptr ? c.left : "image");
    standin::Host h;
    if (c.left != nullptr) h.Leave(c.left);
    // Set before the start, because the image is loaded while the module comes up.
    h.render.failLoad = c.failImage;
    IModule* module = h.BringUp(&CreateEquipEmbroider, "EquipEmbroider");
    EXPECT_EQ(LogTexts(h), c.lines);
    EXPECT_EQ(h.quorel.HookCountOf(module->GetId()), c.registered ? 7u : 0u);
    EXPECT_EQ(h.quorel.luaFunctions.size(), c.registered ? 21u : 0u);
    h.BringDown(module);
  }
}

TEST_F(EmbroiderTest, TheThreeServicesOpenTheirModesAndSetModeIsSilent) {
  const int services[] = {105, 106, 107};
  for (int i = 0; i < 3; ++i) {
    CASE_TRACE(services[i]);
    EXPECT_EQ(Send(NpcServiceChosen, 0, services[i]), 1);
    // The services follow one another like the modes: 105 is mode 0, 106 mode 1 and 107 mode 2.
    // Event 490 carries that mode and a 1.
    EXPECT_EQ(m->DialogState().mode, i);
    EXPECT_EQ(Texts(490).back(), std::to_string(i) + ",1");
  }
  // 108 and 104 lie just outside the range on either side; they are not taken, and the mode stays
  // at 2 from the last service.
  EXPECT_EQ(Send(NpcServiceChosen, 0, 108), 0);
  EXPECT_EQ(Send(NpcServiceChosen, 0, 104), 0);
  EXPECT_EQ(m->DialogState().mode, 2);
  EXPECT_TRUE(m->IsOpen());

  // Remembered here and compared after the loop: setting the mode from a script raises no event,
  // unlike opening through a service.
  const size_t events = host.quorel.events.size();
  const struct {
    const char* call;
    int mode;
  } calls[] = {{"lua_EquipEmbroider_SetMode(5)", 5},     {"lua_EquipEmbroider_SetMode(6)", 5},
               {"lua_EquipEmbroider_SetMode(-2)", 5},    {"lua_EquipEmbroider_SetMode(-1)", -1},
               {"lua_EquipEmbroider_SetMode(0, 1)", -1}, {"lua_EquipEmbroider_SetMode(3)", 3}};
  // 5, -1 and 3 are accepted, while 6 and -2 leave the mode as it was. The call with two arguments
  // is ignored too: the mode stays at -1 instead of becoming 0.
  for (const auto& c : calls) {
    CASE_TRACE(c.call);
    ASSERT_EQ(Lua(c.call), "");
    EXPECT_EQ(m->DialogState().mode, c.mode);
  }
  EXPECT_EQ(host.quorel.events.size(), events);
}

TEST_F(EmbroiderTest, EachModePlacesAFashionAndRefusesOtherItemsWithItsMessages) {
  struct Case {
    int service;
    // Each mode has its own message numbers for an equipment that is no fashion and for a fashion
    // whose time has run out, and its own event for a placement.
    int notFashion;
    int expired;
    int event;
  };
  const Case cases[] = {
      {105, 55175, 55176, 492}, {106, 55177, 55178, 493}, {107, 55180, 55181, 494}};
  for (const Case& c : cases) {
    CASE_TRACE(c.service);
    standin::Host& h = host;
    AddFashion(10);
    h.tessen.AddItem(kContainerBag, 11, kCoat);
    AddFashion(12, {}, 0, kTimedFashion, 0);  // time-limited with no second left
    // No state: refused without a message.
    standin::ItemObject& stateless = AddFashion(13);
    stateless.state.clear();
    h.oblen.messages.clear();
    Open(c.service);
    // The hooks return 1 even when the item is refused, so a refusal shows only in the messages,
    // the fashion cell left at -1 and the missing event. The third item has no state and adds no
    // message, so two numbers are expected from three attempts.
    EXPECT_EQ(h.quorel.PlayCellUse(kContainerBag, 11), 1);
    EXPECT_EQ(h.quorel.PlayDrop(kContainerBag, 12, kContainerWorkGrid, 0), 1);
    EXPECT_EQ(h.quorel.PlayCellUse(kContainerBag, 13), 1);
    EXPECT_EQ(Messages(), (std::vector<int>{c.notFashion, c.expired}));
    EXPECT_EQ(m->DialogState().fashionCell.Cell(), -1);
    EXPECT_TRUE(Texts(c.event).empty());

    EXPECT_EQ(h.quorel.PlayDrop(kContainerBag, 10, kContainerWorkGrid, 0), 1);
    EXPECT_EQ(m->DialogState().fashionCell.Cell(), 10);
    EXPECT_EQ(bag->Mark(10), 1);
    // The fashion itself stays in bag cell 10, now marked; the grid holds a copy that points back
    // to that cell.
    EXPECT_EQ(CopySource(0), 10);
    EXPECT_EQ(Texts(c.event).size(), 1u);
    // A drop elsewhere, or from another container, is not the dialog's.
    EXPECT_EQ(h.quorel.PlayDrop(kContainerBag, 10, kContainerWorkGrid, 1), 0);
    EXPECT_EQ(h.quorel.PlayDrop(kContainerShortcuts, 0, kContainerWorkGrid, 0), 0);
    // Releasing the fashion takes the mark off its bag cell, so the next case starts with nothing
    // placed.
    ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion()"), "");
    EXPECT_EQ(bag->Mark(10), 0);
    host.quorel.events.clear();
  }
  // The tool modes place nothing by drop or use.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(3)"), "");
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 10, kContainerWorkGrid, 0), 0);
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 10), 0);
}

TEST_F(EmbroiderTest, SplitPlacementShowsTheBoundMarkerAndTheFashionsTime) {
  AddFashion(20, {}, 1);
  AddFashion(21, {}, 0, kTimedFashion, 3600);
  // A busy fashion, which the last placement of this test has to refuse.
  AddFashion(22).traits.busy = 1;
  Open(105);
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 20), 1);
  // Cell 6 shows the bound marker, one template for a bound fashion and the one numbered just
  // below it for an unbound one.
  EXPECT_EQ(GridTemplate(6), 20719011);
  // The text starts with the template's fashion value, 7 here, and ends with the remaining time,
  // which is empty for a fashion without a time limit.
  EXPECT_EQ(Texts(492).back(), "7,3,''");
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_IsFashionBound()"), "1");

  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 21), 1);
  EXPECT_EQ(GridTemplate(6), 20719010);
  EXPECT_EQ(Texts(492).back(), "200,2,'1 hours'");
  EXPECT_EQ(bag->Mark(20), 0);  // the earlier fashion was released
  EXPECT_EQ(bag->Mark(21), 1);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_IsFashionBound()"), "0");

  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 22), 1);
  EXPECT_EQ(Messages(), std::vector<int>{55186});
  // The refusal comes before the placed fashion is released, so cell 21 stays in the dialog.
  EXPECT_EQ(m->DialogState().fashionCell.Cell(), 21);
}

TEST_F(EmbroiderTest, TheRemainingTimeRoundsUpToItsUnit) {
  // The unit is chosen first and the count then rounded up: 3601 seconds are 2 hours, but 3599 are
  // below an hour and become 60 minutes. Hours and days start exactly at 3600 and 86400, minutes
  // only above 60, so 60 stays 60 seconds. The largest 32-bit value gives 24855.1 days, shown as
  // 24856, without overflowing on the way.
  const struct {
    int32_t seconds;
    const char* text;
  } cases[] = {{90000, "2 days"},    {86400, "1 days"},         {86401, "2 days"},
               {86399, "24 hours"},  {3600, "1 hours"},         {3601, "2 hours"},
               {3599, "60 minutes"}, {61, "2 minutes"},         {60, "60 seconds"},
               {1, "1 seconds"},     {2147483647, "24856 days"}};
  Open(105);
  // One bag cell per case, 30 to 40; each placement takes the place of the one before.
  int cell = 30;
  for (const auto& c : cases) {
    CASE_TRACE(c.seconds);
    AddFashion(cell, {}, 0, kTimedFashion, c.seconds);
    ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, cell++), 1);
    EXPECT_EQ(Texts(492).back(), std::string("200,2,'") + c.text + "'");
  }
}

TEST_F(EmbroiderTest, HolesShowTheirAttributesAndTheScriptsReadThem) {
  // The fields LuaValue reads from the returned table, in this order: state, attribute and value
  // of the hole.
  const char* keys[] = {"nHoleStat", "nAttr", "nValue"};
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(0)", keys, 3), "nil");  // nothing placed
  // Hole 2 embroidered with 62, hole 0 with an attribute no cell shows, hole 1 opened.
  AddFashion(5, {{2, 2, 62, 700}, {0, 2, 99, 5}, {1, 1, 0, 0}});
  Open(106);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 5), 1);
  // Hole n is shown in grid cell n + 1, so hole 2 with attribute 62 fills cell 3. Cells 1 and 2
  // stay empty: attribute 99 has no display item, and hole 1 is opened but not embroidered.
  EXPECT_EQ(GridTemplate(3), 20721017);
  EXPECT_EQ(GridTemplate(1), 0);
  EXPECT_EQ(GridTemplate(2), 0);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(2)", keys, 3), "{2,62,700}");
  // The script gets the hole as it is stored, even though its grid cell shows nothing.
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(0)", keys, 3), "{2,99,5}");
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(1)", keys, 3), "{1,0,0}");
  // An index outside 0 to 2 and a missing argument both give nil, not a table of zeros.
  for (const char* call :
       {"lua_EquipEmbroider_GetHoleInfo(3)", "lua_EquipEmbroider_GetHoleInfo(-1)",
        "lua_EquipEmbroider_GetHoleInfo()"}) {
    CASE_TRACE(call);
    EXPECT_EQ(LuaValue(call, keys, 3), "nil");
  }

  // An entry with hole index 3 ends the reading; what came before it stays.
  AddFashion(6, {{1, 2, 5, 40}, {3, 2, 6, 1}, {0, 2, 21, 9}});
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 6), 1);
  EXPECT_EQ(GridTemplate(2), 20721014);
  EXPECT_EQ(GridTemplate(1), 0);
  EXPECT_EQ(GridTemplate(3), 0);  // the earlier fashion's hole is gone
  // The entry for hole 0 stands after the one with index 3 and is not read, so the hole is {0,0,0}
  // rather than {2,21,9}.
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(0)", keys, 3), "{0,0,0}");

  // No entries: three zero holes.
  AddFashion(7);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 7), 1);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetHoleInfo(1)", keys, 3), "{0,0,0}");
  // The cost depends on the hole, 1 for hole 0 and 6 for hole 2; a hole that does not exist has no
  // cost and gives nil.
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetOpenHoleCost(2)"), "6");
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetOpenHoleCost(0)"), "1");
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetOpenHoleCost(3)"), "nil");
}

TEST_F(EmbroiderTest, MaterialsCountBoundFirstAndExpiredOnesOnlyWhenAsked) {
  AddTool(3, kThreadId, 4);
  AddTool(9, kThreadId, 2, 1);
  AddTool(11, kThreadId, 5, 2, 1, 0);  // bound (2 counts as bound), expired
  AddTool(12, kThreadId, 1, 0, 1, 60);
  AddTool(13, kClearToolId, 3);
  AddTool(14, kHerb, 9);
  Materials found;
  ASSERT_TRUE(CollectMaterials(embroider::kEmbroideryMaterial, &found, true));
  // Bound threads are 2 in cell 9 and 5 expired ones in cell 11, together 7; unbound ones are 4 in
  // cell 3 and 1 in cell 12, together 5. The clear tools and the herb are another material and do
  // not count.
  EXPECT_EQ(found.bound.total, 7);
  EXPECT_EQ(found.unbound.total, 5);
  // Bound material goes first: cell 9 is named although cell 3, with unbound threads, comes
  // earlier in the bag.
  EXPECT_EQ(found.FirstCell(), 9);
  // The last argument says whether expired stacks count. Without them the 5 of cell 11 drop out,
  // while cell 12 with 60 seconds left stays in.
  ASSERT_TRUE(CollectMaterials(embroider::kEmbroideryMaterial, &found, false));
  EXPECT_EQ(found.bound.total, 2);
  EXPECT_EQ(found.bound.items, 1);
  EXPECT_EQ(found.unbound.total, 5);
  EXPECT_EQ(found.unbound.firstCell, 3);
  EXPECT_FALSE(CollectMaterials(5, &found, true));

  // Mode 2 shows the totals in cells 4 and 5, and again when the bag changes.
  AddFashion(40);
  PlaceForEmbroider(40);
  EXPECT_EQ(GridTemplate(4), 20720010);
  EXPECT_EQ(GridTemplate(5), 20722010);
  // 7 bound and 5 unbound threads make 12, so the number shown includes the expired stack.
  EXPECT_EQ(m->DialogState().embroideryMaterialTotal, 12);
  EXPECT_EQ(m->DialogState().clearToolTotal, 3);
  EXPECT_EQ(Texts(494), std::vector<std::string>{"1"});
  bag->ClearCell(13);
  // The totals are not read from the bag at each draw; this event makes the module count again,
  // and the total of 3 falls to 0.
  EXPECT_EQ(Send(InventoryChanged), 0);
  EXPECT_EQ(m->DialogState().clearToolTotal, 0);
  EXPECT_EQ(GridTemplate(5), 20722010);  // one display item, drawn with count 0
}

TEST_F(EmbroiderTest, PickingAToolSetsItsCursorUntilThePickIsCancelled) {
  AddTool(1, kClearToolId);
  // The herb is passed as the picked item for all three tools: class and subtype are taken from
  // the event's parameters, not from the item.
  standin::ItemObject& herb = AddTool(2, kHerb);
  int32_t from[2] = {kContainerBag, 1};
  const struct {
    int subtype;
    int tool;
    const char* cursor;
  } cases[] = {
      {213, 0, "ArmEmbroidNeedle"}, {214, 1, "ArmEmbroidScissors"}, {212, 2, "ArmEmbroidRubbing"}};
  for (const auto& c : cases) {
    CASE_TRACE(c.subtype);
    EXPECT_EQ(Send(ItemPicked, reinterpret_cast<Param>(&herb), reinterpret_cast<Param>(from), 58,
                   c.subtype),
              1);
    EXPECT_EQ(m->ToolCursor(), c.tool);
    EXPECT_EQ(host.quorel.cursorCalls.back(), std::string("Set:") + c.cursor);
    // Starts at 0, so the 1 below has to come from the hook.
    uint8_t supplied = 0;
    EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 1);
    EXPECT_EQ(supplied, 1);
    EXPECT_EQ(host.quorel.hookCursor, c.cursor);
  }
  // Another class, subtype or container takes nothing.
  EXPECT_EQ(
      Send(ItemPicked, reinterpret_cast<Param>(&herb), reinterpret_cast<Param>(from), 57, 213), 0);
  EXPECT_EQ(
      Send(ItemPicked, reinterpret_cast<Param>(&herb), reinterpret_cast<Param>(from), 58, 210), 0);
  // The same class and subtype as an accepted pick, but from the shortcut bar instead of the bag.
  from[0] = kContainerShortcuts;
  EXPECT_EQ(
      Send(ItemPicked, reinterpret_cast<Param>(&herb), reinterpret_cast<Param>(from), 58, 213), 0);
  // The refused picks leave the last tool, 2, in place. Tools are 0 to 2, and 3 stands for none,
  // as the cancel below shows.
  EXPECT_EQ(m->ToolCursor(), 2);
  EXPECT_EQ(Send(PickCancelled), 0);
  EXPECT_EQ(m->ToolCursor(), 3);
  uint8_t supplied = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 0);
  EXPECT_EQ(supplied, 0);
}

using EmbroiderToolTest = EmbroiderFixture;

TEST_F(EmbroiderToolTest, TheClearToolOpensModeThreeOnAFashionThatHasNotRunOut) {
  AddTool(1, kClearToolId, 2);
  AddFashion(2, {{0, 2, 18, 30}});
  AddFashion(3, {}, 0, kTimedFashion, 0);
  host.tessen.AddItem(kContainerBag, 4, kCoat);
  // ApplyTool picks first and then uses, so a refused use leaves the tool picked. The coat gives
  // the first message below and the expired fashion the second.
  EXPECT_EQ(ApplyTool(1, 4), 0);
  EXPECT_EQ(ApplyTool(1, 3), 0);
  EXPECT_EQ(Messages(), (std::vector<int>{55170, 55169}));
  EXPECT_EQ(m->ToolCursor(), 0);  // still in hand
  EXPECT_EQ(host.tessen.itemUseCancels, 0);

  EXPECT_EQ(ApplyTool(1, 2), 1);
  EXPECT_EQ(m->DialogState().mode, 3);
  EXPECT_EQ(m->ToolCursor(), 3);
  // An accepted use ends the item use at the host exactly once; the refusals above did not end it.
  EXPECT_EQ(host.tessen.itemUseCancels, 1);
  EXPECT_EQ(Texts(490), std::vector<std::string>{"3,1"});
  EXPECT_EQ(Texts(495), std::vector<std::string>{""});
  EXPECT_EQ(m->DialogState().fashionCell.Cell(), 2);
  EXPECT_EQ(m->DialogState().secondCell.Cell(), 1);
  EXPECT_EQ(bag->Mark(2), 1);
  EXPECT_EQ(bag->Mark(1), 2);
  EXPECT_EQ(CopySource(0), 2);
  // Hole 0 with attribute 18 is shown in cell 1, by the same rule of hole plus one as in the other
  // modes.
  EXPECT_EQ(GridTemplate(1), 20721011);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_IsSecondBound()"), "0");

  // With the dialog open a tool does nothing and stays in hand.
  EXPECT_EQ(ApplyTool(1, 2), 0);
  // ApplyTool picked the tool again, which set the cursor back to 0; the use was then refused
  // because the dialog was open.
  EXPECT_EQ(m->ToolCursor(), 0);
}

TEST_F(EmbroiderToolTest, TheCutToolTakesAnExpiredFashionAndTheRubbingItemShowsItsAttribute) {
  AddTool(1, kCutToolId, 1, 1);
  AddFashion(3, {}, 0, kTimedFashion, 0);
  // This fashion has no second left. The clear tool and the rubbing item refuse such a fashion,
  // the cut tool accepts it.
  EXPECT_EQ(ApplyTool(1, 3), 1);
  EXPECT_EQ(m->DialogState().mode, 4);
  EXPECT_EQ(Texts(496), std::vector<std::string>{""});
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_IsSecondBound()"), "1");
  // Ends the dialog, because a tool applied while it is open does nothing.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");

  // A rubbing item may not bring an attribute a hole already has.
  AddRubbing(5, 5, 300);
  AddFashion(6, {{0, 1, 0, 0}, {1, 2, 5, 10}});
  AddFashion(7, {{1, 1, 5, 10}});  // the same attribute, not embroidered
  AddFashion(8, {}, 0, kTimedFashion, 0);
  host.tessen.AddItem(kContainerBag, 9, kCoat);
  // Hole 1 of this fashion is embroidered, state 2, with attribute 5, the same as the rubbing
  // item's. In cell 7 the same attribute stands in a hole of state 1, which does not count, so
  // that use is accepted.
  EXPECT_EQ(ApplyTool(5, 6), 0);
  EXPECT_EQ(ApplyTool(5, 8), 0);
  EXPECT_EQ(ApplyTool(5, 9), 0);
  // In the order of the uses: attribute already there, time run out, not a fashion.
  EXPECT_EQ(Messages(), (std::vector<int>{55174, 55173, 55172}));
  EXPECT_EQ(m->ToolCursor(), 2);
  EXPECT_EQ(ApplyTool(5, 7), 1);
  EXPECT_EQ(m->DialogState().mode, 5);
  EXPECT_EQ(Texts(497), std::vector<std::string>{"5,300"});
  // The rubbing item is shown in grid cell 4 as a copy of bag cell 5.
  EXPECT_EQ(CopySource(4), 5);
  EXPECT_EQ(m->DialogState().secondCell.Cell(), 5);
  EXPECT_EQ(bag->Mark(1), 0);  // the cut tool's cell was given back
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");

  // An attribute outside the display table is shown as -1, -1.
  AddRubbing(10, 99, 4);
  EXPECT_EQ(ApplyTool(10, 7), 1);
  // The use itself still succeeds; only the displayed attribute and value are replaced, so the 4
  // is not shown either.
  EXPECT_EQ(Texts(497).back(), "-1,-1");
}

// The draw hook over cells 4 and 5 in mode 2: the item, its count, the frame over it.
class EmbroiderDrawTest : public EmbroiderFixture {
 protected:
  // The threads are in the bag before the fashion is placed, since the placement counts them. Cell
  // 4 then stands for 4 threads and cell 5 for 0 clear tools.
  void SetUp() override {
    EmbroiderFixture::SetUp();
    AddTool(3, kThreadId, 4);
    AddFashion(40);
    PlaceForEmbroider(40);
  }
  int Draw(int cell, WidgetRect rect = {100, 60, 33, 21}) {
    return host.quorel.PlayDraw(kContainerWorkGrid, cell, rect);
  }
  // The frames drawn since the last call.
  std::vector<int> Frames() {
    std::vector<int> frames;
    for (const standin::ImageDraw& d : host.render.draws) frames.push_back(d.frame);
    // Emptied on each call, so the next result starts with the draws made after this one.
    host.render.draws.clear();
    return frames;
  }
};

TEST_F(EmbroiderDrawTest, CountsAreWhiteOrRedAndTheFrameIsAnchoredAtTheCellsHalfSize) {
  // Cell 4 starts at frame 2; -1 means no animation for cell 5.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetAnimFrames(2, -1)"), "");
  EXPECT_EQ(Draw(4), 1);
  EXPECT_EQ(Draw(5), 1);
  ASSERT_EQ(host.tessen.countDraws.size(), 2u);
  EXPECT_EQ(host.tessen.countDraws[0].count, 4);
  // Opaque white for a count above zero; the 0 of cell 5 is drawn in opaque red.
  EXPECT_EQ(host.tessen.countDraws[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(host.tessen.countDraws[1].count, 0);
  EXPECT_EQ(host.tessen.countDraws[1].colour, 0xFFFF0000u);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
  ASSERT_EQ(host.render.draws.size(), 1u);  // cell 5 has no animation
  const standin::ImageDraw& d = host.render.draws[0];
  EXPECT_EQ(d.kind, standin::ImageDraw::kFrameEx);
  // The frame is moved left and up by half the cell's size, with fractions dropped: 33 / 2 = 16
  // and 21 / 2 = 10, so it lands at 84, 50.
  EXPECT_EQ(d.x, 100 - 16);
  EXPECT_EQ(d.y, 60 - 10);
  EXPECT_EQ(d.frame, 2);
  EXPECT_EQ(d.flags, 16);
  EXPECT_EQ(Draw(4, {-5, -5, -33, 3}), 1);
  // -33 / 2 is -16, so x is 11. A shift to the right would round down to -17 and give 12.
  EXPECT_EQ(host.render.draws.back().x, -5 + 16);  // halves truncated toward zero
  EXPECT_EQ(host.render.draws.back().y, -5 - 1);

  // Other cells, other modes and no fashion are the host's to draw.
  EXPECT_EQ(Draw(3), 0);
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(1)"), "");
  EXPECT_EQ(Draw(4), 0);
  // Back in mode 2, so the 0 below is due to the missing fashion alone and not to the mode.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(2)"), "");
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion()"), "");
  EXPECT_EQ(Draw(4), 0);
}

TEST_F(EmbroiderDrawTest, BothFramesStepOncePerTwentyMillisecondsAndStopAfterTheLast) {
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetAnimFrames(5, 0)"), "");
  // The first draw of the process only sets the clock's start.
  host.clock.now = 0xFFFFFFF0u;
  Draw(4);
  Draw(5);
  EXPECT_EQ(Frames(), (std::vector<int>{5, 0}));
  host.clock.now += 19;
  Draw(4);
  // 19 ms are one short of a step, so the frame is drawn again unchanged.
  EXPECT_EQ(m->DialogState().cell4Frame, 5);
  host.clock.now += 1;  // 20 ms, across the clock's wrap
  Draw(4);
  EXPECT_EQ(m->DialogState().cell4Frame, 6);
  // One draw of cell 4 moves both frames on, because the two cells share one step time.
  EXPECT_EQ(m->DialogState().cell5Frame, 1);
  Draw(5);  // the step time moved: no second step
  // A draw shows the current frame and steps afterwards: cell 4 gives 5 at 19 ms and 5 again at 20
  // ms, before it moves to 6, and cell 5 gives the 1 it was just moved to.
  EXPECT_EQ(Frames(), (std::vector<int>{5, 5, 1}));
  host.clock.now += 20;
  Draw(4);
  EXPECT_EQ(m->DialogState().cell4Frame, 7);
  EXPECT_EQ(Frames(), std::vector<int>{6});
  host.clock.now += 20;
  Draw(4);  // frame 7, the image's last, then a step to 8
  Draw(5);  // 8 is past the strip: no frame over cell 4 any more
  EXPECT_EQ(Frames(), (std::vector<int>{7, 3}));
  // Back to the value for no animation. Cell 5 runs on at 3, so the two strips end independently
  // even though they step together.
  EXPECT_EQ(m->DialogState().cell4Frame, -1);
  EXPECT_EQ(m->DialogState().cell5Frame, 3);
}

}  // namespace
}  // namespace testing
}  // namespace gearloom
