// The refine dialog: start-up, opening, the equipment cell's drop and use routing and checks,
// box 23, the bound-material question, the materials in the work grid with their bag marks,
// the cell hooks and the dialog's events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "StandinHost.h"
#include "common/HeaderConstants.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "modules/refine/EquipRefine.h"
#include "modules/refine/EquipRefineProbe.h"

namespace gearloom {
namespace {

using standin::Host;

// Drives the refine dialog from outside, through host hooks, script calls and module events, and
// checks what it leaves in the work grid, the bag marks, the messages and the event texts. An
// equipment dropped on grid cell 0 or used in the bag is checked, may raise box 23 or the
// bound-material question, and is then shown as a copy whose material units follow from cell 1 on.
// Tests on the shared fixture change the host first where start-up matters and then call Start or
// StartOpen. Table-driven tests often build a fresh host for each case, so messages and marks
// don't carry over.
constexpr int kEquip = 5100100;   // an equipment template
constexpr int kPotion = 1200300;  // a consumable template
constexpr int kUnbound = refine::kUnboundMaterial;
constexpr int kBound = refine::kBoundMaterial;
constexpr int kEquipCell = 20;  // the bag cell the equipment lies in
constexpr int kPotionCell = 21;
constexpr char kPath[] = "GameLogic/Gearloom/EquipRefine.cpp";

// GBK texts, compared as bytes.
const std::string kExpiredBytes =
    "\xD7\xB0\xB1\xB8\xD2\xD1\xB9\xFD\xC6\xDA\xA3\xAC\xB2\xBB\xBF\xC9\xBE\xAB\xC1\xB6";
const std::string kBoxBytes =
    "\xB4\xCB\xD7\xB0\xB1\xB8\xCE\xAA\xB2\xBB\xBF\xC9\xD0\xDE\xC0\xED\xD7\xB0\xB1\xB8\xA3\xAC"
    "\xD2\xAA\xBD\xF8\xD0\xD0\xBE\xAB\xC1\xB6\xC7\xEB\xC8\xB7\xC8\xCF\xA1\xA3";

// The text the module logs when a check fails. The number tells which check it was, so tests
// compare it exactly.
std::string AssertLine(int line) {
  return "Assert File:" + std::string(kPath) + " Line:" + std::to_string(line);
}

// Each column scales the level differently, so a number read back shows both column and row: 40 is
// the s16 at 6 for level 4, 600 the int32 at 10 for level 6.
void RefineRow(Host& h, int level, int16_t need) {
  h.cadrix.Table(refine::kRefineTableId)
      .Add(standin::KeyedRow(level, 31)
               .Put16(6, static_cast<uint16_t>(level * 10))
               .Put16(8, static_cast<uint16_t>(need))
               .Put32(10, static_cast<uint32_t>(level * 100)));
}

// Templates, a player of level 40 and refine rows for levels 1 to 7 (level 7 needs 6 units,
// the others 3).
void Prepare(Host& h) {
  // The equipment passes every check as it stands: repairable, refinable (byte 771) and of level
  // 30 (word 794), below the player's 40. Tests of a refusal change one of these.
  h.tessen.AddTemplate(
      standin::TemplateBuilder(kEquip, kKindEquipment).Repairable(1).Byte(771, 1).Word(794, 30));
  h.tessen.AddTemplate(standin::TemplateBuilder(kPotion, kKindConsumable));
  h.tessen.AddTemplate(standin::TemplateBuilder(kUnbound, kKindMaterial));
  h.tessen.AddTemplate(standin::TemplateBuilder(kBound, kKindMaterial));
  h.actors.player.attributes[103] = 40;
  // An equipment of level n is refined with the row of level n + 1. So level 3 needs 3 units,
  // level 6 needs 6, and from level 7 on there is no next row.
  for (int level = 1; level <= 7; ++level) RefineRow(h, level, level == 7 ? 6 : 3);
}

// Holds one prepared host and at most one running module. The constructor fills the host but does
// not start the module, so a test can still leave out a host interface or add images. A test that
// brings the module down itself must set `module` to null or start it again, or the destructor
// would bring it down a second time.
class RefineDialog : public ::testing::Test {
 protected:
  RefineDialog() { Prepare(host); }
  ~RefineDialog() override {
    if (module != nullptr) host.BringDown(module);
  }

  void Start() {
    module = host.BringUp(&CreateEquipRefine, "EquipRefine");
    refine = dynamic_cast<IEquipRefine*>(module);
  }
  void StartOpen(uint8_t family = 0) {
    Start();
    refine->OpenPanel(family);
  }
  // The dialog's state, where no host call shows it.
  refine::Dialog& D() { return refine::StateProbe::DialogOf(*CEquipRefine::m_pSingleton); }

  // An equipment in the bag: refine level `level` (state byte 25, which is byte 9 of its
  // equipment record), unbound, asking nothing.
  standin::ItemObject& AddEquip(int level = 3, int cell = kEquipCell) {
    // The level is set in two places because the module reads both: the placing checks go by the
    // host's traits, the texts and row lookups by the state bytes.
    standin::StateBuilder state;
    state.Equip(standin::EquipRecordBuilder().Level(static_cast<int8_t>(level)));
    standin::ItemObject& item = host.tessen.AddItem(kContainerBag, cell, kEquip, state);
    item.traits.refineLevel = level;
    return item;
  }
  void AddMaterial(int templateId, int cell, int count) {
    host.tessen.AddItem(kContainerBag, cell, templateId, {}, count);
  }

  standin::Container& Grid() { return *host.tessen.ContainerAt(kContainerWorkGrid); }
  standin::Container& Bag() { return *host.tessen.ContainerAt(kContainerBag); }
  standin::ItemObject* GridItem(int cell) {
    return static_cast<standin::ItemObject*>(Grid().GetItem(cell));
  }
  // The bag cells the grid's material cells copy, from cell 1 on.
  std::vector<int> MaterialSources() {
    // Cell 0 is left out because it holds the equipment. A stack appears once for each unit taken
    // from it, so {50, 10, 10} means one unit from cell 50 and two from cell 10.
    std::vector<int> cells;
    for (int c = 1; c < Grid().CellCount(); ++c)
      if (standin::ItemObject* item = GridItem(c)) cells.push_back(item->sourceCell);
    return cells;
  }
  // True for a display copy that points back to this bag cell; some other item in cell 0 does not
  // count.
  bool Placed(int bagCell = kEquipCell) {
    standin::ItemObject* copy = GridItem(0);
    return copy != nullptr && copy->kind == kKindDisplayCopy && copy->sourceCell == bagCell;
  }
  std::vector<std::string> Events(int id) { return host.quorel.TextsOf(id); }
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const auto& l : host.core.logger.lines) texts.push_back(l.text);
    return texts;
  }
  int Send(EventPair pair, Param p1 = 0, Param p2 = 0) {
    return standin::SendEvent(module, pair.event, pair.sub, p1, p2);
  }
  // The number a script expression gives.
  double Lua(const std::string& expression) {
    // RunLua returns the error text, so an empty string means the script ran. The value travels
    // through the global `result`, and the pop keeps the Lua stack level between calls.
    EXPECT_EQ(host.quorel.RunLua("result = " + expression), "");
    lua_getglobal(host.quorel.L(), "result");
    const double v = lua_tonumber(host.quorel.L(), -1);
    lua_pop(host.quorel.L(), 1);
    return v;
  }

  Host host;
  IModule* module = nullptr;
  IEquipRefine* refine = nullptr;
};

// ---- Start-up -------------------------------------------------------------------------------

TEST_F(RefineDialog, RegistersEighteenFunctionsThenTenHooksInOrder) {
  Start();
  // Compared index by index, so the order of registration is part of the check, not just the set
  // of names.
  const std::vector<std::string> names = {"lua_EquipRefine_Start",
                                          "lua_EquipRefine_SetOpen",
                                          "lua_EquipRefine_ClearEquip",
                                          "lua_EquipRefine_GetMoneyCost",
                                          "lua_EquipRefine_IsIdle",
                                          "lua_EquipRefine_GetNextRowValue",
                                          "lua_EquipRefine_GetEquipInfoByte",
                                          "lua_EquipRefine_GetRowValue",
                                          "lua_EquipRefine_ReleaseMaterials",
                                          "lua_EquipRefine_ResetAnim",
                                          "lua_Refine_GetSkillDiscountInfo",
                                          "lua_Refine_GetIsFamilyRefine",
                                          "lua_Refine_UpdateUIStatus",
                                          "lua_AutoRefine_SetParam",
                                          "lua_AutoRefine_ClearParam",
                                          "lua_AutoRefine_SetSwitch",
                                          "lua_AutoRefine_OpenOneCycle",
                                          "lua_AutoRefine_CanDo"};
  ASSERT_EQ(host.quorel.luaFunctions.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(host.quorel.luaFunctions[i].name, names[i]);
    EXPECT_EQ(host.quorel.luaFunctions[i].moduleId, module->GetId());
  }
  // Pairs of hook kind and filter. Filter 7 is the work grid's container number; kind 22 is hooked
  // twice, for 57 and 58.
  const std::vector<std::pair<int, int>> hooks = {{10, 7}, {31, 0}, {17, 7},  {16, 0},  {18, 0},
                                                  {19, 0}, {15, 0}, {22, 57}, {22, 58}, {33, 0}};
  ASSERT_EQ(host.quorel.hooks.size(), hooks.size());
  for (size_t i = 0; i < hooks.size(); ++i) {
    EXPECT_EQ(host.quorel.hooks[i].kind, hooks[i].first);
    EXPECT_EQ(host.quorel.hooks[i].filter, hooks[i].second);
  }
  // Twelve images: the hover highlight, then the eleven refine images.
  EXPECT_EQ(host.render.loads.size(), 12u);
  // Load 0 is the hover highlight, so load 9 is refine image 8.
  EXPECT_EQ(host.render.loads[9], "Res\\UIRes\\ExEquipDlg\\effectblesscircle.gsa");
  EXPECT_TRUE(LogTexts().empty());

  // Taken before the module goes, because the hooks are counted by its id afterwards.
  const int id = module->GetId();
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
  EXPECT_EQ(host.render.LiveImages(), 0u);
}

// Hosts are looked up at start-up, so each name is left out before BringUp. The basic hosts share
// check 585, which is logged once however many of them are missing, while the later hosts have a
// check each. The last case shows that a failed check does not stop the ones after it.
TEST_F(RefineDialog, StartUpReportsEachMissingCheckOnce) {
  namespace n = hostname;
  const struct {
    std::vector<std::string> leftOut;
    std::vector<int> lines;
  } cases[] = {
      {{n::kTessen}, {585}},
      {{n::kTipHostText}, {585}},  // looked up twice, reported once
      {{n::kOblen, n::kCadrix, n::kClockHostText}, {585}},
      {{n::kSkillDataHostText}, {588}},
      {{n::kSkillHostText}, {591}},
      {{n::kLuaTableHostText}, {594}},
      {{n::kCounterHostAText}, {597}},
      {{n::kCounterHostBText}, {600}},
      {{n::kWardel}, {603}},
      {{n::kRenderHostText, n::kCounterHostBText, n::kWardel}, {585, 600, 603}},
  };
  for (const auto& c : cases) {
    Host local;
    for (const std::string& name : c.leftOut) local.Leave(name);
    IModule* m = local.BringUp(&CreateEquipRefine, "EquipRefine");
    std::vector<std::string> expected;
    for (int line : c.lines) expected.push_back(AssertLine(line));
    std::vector<std::string> got;
    for (const auto& l : local.core.logger.lines) {
      EXPECT_EQ(l.channel, "MirevaleLog");
      got.push_back(l.text);
    }
    EXPECT_EQ(got, expected) << c.leftOut[0];
    local.BringDown(m);
  }
}

TEST_F(RefineDialog, EveryRefineImageThatFailsWritesLine648) {
  host.render.loadUnknown = false;  // only the images given load
  host.render.AddImage("Res\\UIRes\\ExEquipDlg\\effectblesstext.gsa", 64, 64, 4);
  Start();
  // The hover image fails silently; ten of the eleven refine images fail.
  EXPECT_EQ(LogTexts(), std::vector<std::string>(10, AssertLine(648)));
  // The one image that loads keeps its own place, index 9; the failures before it do not shift it.
  EXPECT_NE(refine::g_shared.refineImages[9], nullptr);
}

// Without this host there are no hooks, script functions or events, yet the module must still
// start and OpenPanel must still be callable.
TEST_F(RefineDialog, WithoutQuorelNothingIsRegisteredOrFired) {
  host.Leave(hostname::kQuorel);
  Start();
  EXPECT_EQ(LogTexts(), std::vector<std::string>{AssertLine(585)});
  EXPECT_TRUE(host.quorel.hooks.empty());
  EXPECT_TRUE(host.quorel.luaFunctions.empty());
  AddEquip();
  refine->OpenPanel(0);
  EXPECT_TRUE(host.quorel.events.empty());
}

// ---- Opening ------------------------------------------------------------------------------

TEST_F(RefineDialog, OpenPanelEntersTheRefiningStateAndEmptiesTheGrid) {
  Start();
  AddEquip();
  // Something left in the grid from before, which opening has to clear away.
  host.tessen.AddItem(kContainerWorkGrid, 4, kPotion);
  refine->OpenPanel(1);
  EXPECT_EQ(refine->IsOpen(), 1);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:3"});
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(Events(62), std::vector<std::string>{"1"});
  // The family flag is the argument of the latest OpenPanel: 1 here, 0 after the second call.
  EXPECT_EQ(Lua("lua_Refine_GetIsFamilyRefine()"), 1);

  refine->OpenPanel(0);  // again: emptied again, fired again
  EXPECT_EQ(Events(62).size(), 2u);
  EXPECT_EQ(Lua("lua_Refine_GetIsFamilyRefine()"), 0);

  EXPECT_EQ(host.quorel.RunLua("lua_EquipRefine_SetOpen(0)"), "");
  EXPECT_EQ(refine->IsOpen(), 0);
  EXPECT_EQ(host.actors.player.states.calls.back(), "Leave:3");
}

// The state component is asked first, and a refusal ends the call there: one tip, no event 62, and
// a family flag still 0 although 1 was passed.
TEST_F(RefineDialog, OpenPanelRefusedByTheStateComponentChangesNothing) {
  Start();
  host.actors.player.states.refused = {3};
  refine->OpenPanel(1);
  EXPECT_EQ(refine->IsOpen(), 0);
  EXPECT_EQ(host.tip.tips.size(), 1u);
  EXPECT_TRUE(Events(62).empty());
  EXPECT_EQ(Lua("lua_Refine_GetIsFamilyRefine()"), 0);

  host.actors.hasPlayer = false;  // without a player there is nothing to ask
  refine->OpenPanel(1);
  EXPECT_EQ(refine->IsOpen(), 1);
}

// ---- Drop and use routing -----------------------------------------------------------------

TEST_F(RefineDialog, DropAndUseRouting) {
  // A result of 1 means the dialog took the action, even if it refused the item; 0 leaves it to
  // others. Worn equipment dropped on the grid gives message 20149 and still returns 0. A potion
  // gives 20014 or 20142 depending on whether cell 0 is empty or full.
  enum Way { kDrop, kUse };
  const struct {
    const char* name;
    Way way;
    int source;  // container of the item
    int target, targetCell;
    bool equipment;
    bool cellFull;  // an equipment already in cell 0
    int result;
    std::vector<int> messages;
    bool placed;
  } cases[] = {
      {"equipment onto cell 0", kDrop, 1, 7, 0, true, false, 1, {}, true},
      {"potion onto empty cell 0", kDrop, 1, 7, 0, false, false, 1, {20014}, false},
      {"potion onto full cell 0", kDrop, 1, 7, 0, false, true, 1, {20142}, false},
      {"potion onto cell 1", kDrop, 1, 7, 1, false, false, 0, {}, false},
      {"equipment onto cell 1", kDrop, 1, 7, 1, true, false, 0, {}, false},
      {"worn onto cell 0", kDrop, 3, 7, 0, true, false, 0, {20149}, false},
      {"worn onto cell 2", kDrop, 3, 7, 2, true, false, 0, {20149}, false},
      {"bag onto bag", kDrop, 1, 1, 5, true, false, 0, {}, false},
      {"use equipment", kUse, 1, 0, 0, true, false, 1, {}, true},
      {"use potion, cell empty", kUse, 1, 0, 0, false, false, 1, {20014}, false},
      {"use potion, cell full", kUse, 1, 0, 0, false, true, 1, {20142}, false},
      {"use in worn equipment", kUse, 3, 0, 0, true, false, 0, {}, false},
  };
  for (const auto& c : cases) {
    Host local;
    Prepare(local);
    IModule* m = local.BringUp(&CreateEquipRefine, "EquipRefine");
    dynamic_cast<IEquipRefine*>(m)->OpenPanel(0);
    const int cell = 5;
    local.tessen.AddItem(c.source, cell, c.equipment ? kEquip : kPotion);
    if (c.cellFull) {
      // Cell 0 is filled by a real drop from bag cell 40, so the check on the copy's source can
      // tell this equipment from the item under test in cell 5.
      local.tessen.AddItem(kContainerBag, 40, kEquip);
      ASSERT_EQ(local.quorel.PlayDrop(1, 40, 7, 0), 1);
    }
    const int result = c.way == kDrop
                           ? local.quorel.PlayDrop(c.source, cell, c.target, c.targetCell)
                           : local.quorel.PlayCellUse(c.source, cell);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(local.oblen.messages, c.messages) << c.name;
    standin::ItemObject* copy =
        static_cast<standin::ItemObject*>(local.tessen.GetItemAt(kContainerWorkGrid, 0));
    EXPECT_EQ(copy != nullptr && copy->sourceCell == cell, c.placed) << c.name;
    local.BringDown(m);
  }
}

// The drop, use and cell-state hooks return 0 while the dialog is closed, so the equipment stays
// available for its ordinary use.
TEST_F(RefineDialog, ClosedDialogTakesNothing) {
  Start();
  AddEquip();
  EXPECT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 0);
  EXPECT_EQ(host.quorel.PlayCellUse(1, kEquipCell), 0);
  EXPECT_EQ(host.quorel.PlayCellState(7, 0).result, 0);
  EXPECT_FALSE(Placed());
  EXPECT_EQ(host.quorel.Fire(kHookCellDrop, 0, nullptr), 1);  // no record: 1 all the same
}

// ---- Equipment checks ---------------------------------------------------------------------

TEST_F(RefineDialog, EquipmentChecks) {
  // The borders of the checks: an equipment may be up to 5 levels above the player, so 46 passes
  // at 41 and fails at 40, and refine level 15 is the last one accepted. A refused drop still
  // returns 1. Expiry is told by a formatted text, the other refusals by a message id.
  const struct {
    const char* name;
    uint8_t refinable;   // template byte 771
    int16_t equipLevel;  // template s16 at 794
    int playerLevel;
    int refineLevel;
    int busy;
    bool expired;
    std::vector<int> messages;
    bool placed;
  } cases[] = {
      {"fine", 1, 30, 40, 3, 0, false, {}, true},
      {"not refinable", 0, 30, 40, 3, 0, false, {20143}, false},
      {"level 46 for a player of 40", 1, 46, 40, 3, 0, false, {20161}, false},
      {"level 46 for a player of 41", 1, 46, 41, 3, 0, false, {}, true},
      {"refine level 16", 1, 30, 40, 16, 0, false, {20019}, false},
      {"refine level 15", 1, 30, 40, 15, 0, false, {}, true},
      {"busy", 1, 30, 40, 3, 1, false, {20158}, false},
      {"expired", 1, 30, 40, 3, 0, true, {}, false},
  };
  for (const auto& c : cases) {
    Host local;
    Prepare(local);
    // Takes the place of the template Prepare added under the same id, so the drop below sees this
    // case's values.
    local.tessen.AddTemplate(standin::TemplateBuilder(kEquip, kKindEquipment)
                                 .Repairable(1)
                                 .Byte(771, c.refinable)
                                 .Word(794, static_cast<uint16_t>(c.equipLevel)));
    local.actors.player.attributes[103] = c.playerLevel;
    IModule* m = local.BringUp(&CreateEquipRefine, "EquipRefine");
    dynamic_cast<IEquipRefine*>(m)->OpenPanel(0);
    standin::ItemObject& item = local.tessen.AddItem(kContainerBag, kEquipCell, kEquip);
    item.traits.refineLevel = c.refineLevel;
    item.traits.busy = c.busy;
    item.traits.expired = c.expired;
    EXPECT_EQ(local.quorel.PlayDrop(1, kEquipCell, 7, 0), 1) << c.name;
    EXPECT_EQ(local.oblen.messages, c.messages) << c.name;
    EXPECT_EQ(local.tessen.GetItemAt(kContainerWorkGrid, 0) != nullptr, c.placed) << c.name;
    if (c.expired) {
      ASSERT_EQ(local.oblen.formatted.size(), 1u);
      EXPECT_EQ(local.oblen.formatted[0].kind, 0);
      EXPECT_EQ(local.oblen.formatted[0].id, 53000);
      EXPECT_EQ(local.oblen.formatted[0].text, kExpiredBytes);
    } else {
      EXPECT_TRUE(local.oblen.formatted.empty()) << c.name;
    }
    local.BringDown(m);
  }
}

TEST_F(RefineDialog, EquipmentWithoutTemplateIsRefusedAfterLine340) {
  StartOpen();
  standin::ItemObject& item = host.tessen.AddItem(kContainerBag, kEquipCell, 5999999);
  // Set by hand, since template 5999999 does not exist to supply a kind. The item thus gets as far
  // as the template lookup, which logs 340 and refuses it without telling the player.
  item.kind = kKindEquipment;  // an equipment whose view gives no template
  EXPECT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{AssertLine(340)});
  EXPECT_TRUE(host.oblen.messages.empty());
  EXPECT_FALSE(Placed());
}

// ---- Box 23: an equipment that cannot be repaired -------------------------------------------

TEST_F(RefineDialog, NotRepairableAsksBox23AndEitherButtonPlaces) {
  host.tessen.AddTemplate(
      standin::TemplateBuilder(kEquip, kKindEquipment).Repairable(0).Byte(771, 1));
  // One module serves both rounds, so boxes add up and the count equals the button number: 1, then
  // 2. OpenPanel empties the grid in between; otherwise the first round's copy would make Placed
  // true too early.
  for (int button : {1, 2}) {
    if (module == nullptr) StartOpen();
    refine->OpenPanel(0);
    AddEquip();
    EXPECT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    ASSERT_EQ(host.quorel.messageBoxes.size(), static_cast<size_t>(button));
    const standin::MessageBox& box = host.quorel.messageBoxes.back();
    EXPECT_EQ(box.text, kBoxBytes);
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.style, 4);
    EXPECT_EQ(box.boxId, 23);
    EXPECT_EQ(box.title, "Check Message");
    EXPECT_FALSE(Placed());

    EXPECT_EQ(host.quorel.PlayMessageBoxClosed(0, button, 24), 0);  // another module's box
    EXPECT_FALSE(Placed());
    // The hook returns 0 for its own box as well as for a foreign one, so the result does not show
    // whether it acted. The placed copy and the cleared pending cell do.
    EXPECT_EQ(host.quorel.PlayMessageBoxClosed(0, button, 23), 0);
    EXPECT_TRUE(Placed()) << "button " << button;
    EXPECT_EQ(D().boxPending.container, -1);
    EXPECT_EQ(D().boxPending.cell, -1);
  }
}

// The cell is read again when the box closes: what it holds then passes every check or is
// not placed.
TEST_F(RefineDialog, Box23ChecksWhatTheCellHoldsWhenItCloses) {
  host.tessen.AddTemplate(
      standin::TemplateBuilder(kEquip, kKindEquipment).Repairable(0).Byte(771, 1));
  // Each change happens between the drop and the closing of the box. The box remembers a container
  // and a cell, not the item, so the new contents are judged: a potion gives 20014, an empty cell
  // nothing at all.
  const struct {
    const char* name;
    void (*change)(standin::ItemObject& item, Host& host);
    std::vector<int> messages;
    size_t formatted;
  } cases[] = {
      {"became busy", [](standin::ItemObject& i, Host&) { i.traits.busy = 1; }, {20158}, 0},
      {"expired", [](standin::ItemObject& i, Host&) { i.traits.expired = true; }, {}, 1},
      {"reached level 16",
       [](standin::ItemObject& i, Host&) { i.traits.refineLevel = 16; },
       {20019},
       0},
      {"replaced by a potion",
       [](standin::ItemObject&, Host& h) {
         h.tessen.ContainerAt(kContainerBag)->ClearCell(kEquipCell);
         h.tessen.AddItem(kContainerBag, kEquipCell, kPotion);
       },
       {20014},
       0},
      {"taken away",
       [](standin::ItemObject&, Host& h) {
         h.tessen.ContainerAt(kContainerBag)->ClearCell(kEquipCell);
       },
       {},
       0},
      // A closed dialog takes nothing: no copy, no question, no bag cell marked.
      {"dialog closed",
       [](standin::ItemObject&, Host& h) {
         EXPECT_EQ(h.quorel.RunLua("lua_EquipRefine_SetOpen(0)"), "");
       },
       {},
       0},
  };
  for (const auto& c : cases) {
    Host local;
    Prepare(local);
    // Prepare gave the local host a repairable template; this copies the fixture's non-repairable
    // one over it, without which no box would appear.
    local.tessen.templates = host.tessen.templates;
    IModule* m = local.BringUp(&CreateEquipRefine, "EquipRefine");
    dynamic_cast<IEquipRefine*>(m)->OpenPanel(0);
    standin::ItemObject& item = local.tessen.AddItem(kContainerBag, kEquipCell, kEquip);
    ASSERT_EQ(local.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    ASSERT_EQ(local.quorel.messageBoxes.size(), 1u);
    c.change(item, local);
    local.quorel.PlayMessageBoxClosed(0, 1, 23);
    EXPECT_EQ(local.tessen.GetItemAt(kContainerWorkGrid, 0), nullptr) << c.name;
    EXPECT_EQ(local.oblen.messages, c.messages) << c.name;
    EXPECT_EQ(local.oblen.formatted.size(), c.formatted) << c.name;
    // The second pass must not ask about repair again, or closing the box would only open the
    // next.
    EXPECT_EQ(local.quorel.messageBoxes.size(), 1u) << c.name;  // not asked again
    EXPECT_TRUE(local.tip.choices.empty()) << c.name;
    EXPECT_TRUE(local.tessen.ContainerAt(kContainerBag)->markCalls.empty()) << c.name;
    local.BringDown(m);
  }
}

// ---- The bound-material question ----------------------------------------------------------

class BoundQuestion : public RefineDialog {
 protected:
  // An unbound equipment whose state byte 90 asks, two bound units, five unbound.
  void SetUpDialog() {
    // A plain helper, not the SetUp that gtest calls by itself, so a test can run it again after
    // bringing the module down.
    StartOpen();
    AddMaterial(kBound, 50, 1);
    AddMaterial(kBound, 51, 1);
    AddMaterial(kUnbound, 10, 5);
    standin::ItemObject& item = AddEquip();
    // Byte 90 makes the dialog ask. It must be set before the drop, which is when the question is
    // raised.
    item.state[90] = 1;
    ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  }
};

TEST_F(BoundQuestion, NoQuestionForABoundItemOrByte90Zero) {
  // The question needs both an unbound item (byte 15 zero) and byte 90 set; these are the three
  // other combinations. In each, bound material is allowed without asking, so the one bound unit
  // goes first and two unbound ones complete the 3 needed.
  const struct {
    uint8_t bound;
    uint8_t ask;
  } cases[] = {{1, 1}, {0, 0}, {1, 0}};
  StartOpen();
  AddMaterial(kBound, 50, 1);
  AddMaterial(kUnbound, 10, 5);
  for (const auto& c : cases) {
    standin::ItemObject& item = AddEquip();
    item.state[15] = c.bound;
    item.state[90] = c.ask;
    ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    EXPECT_TRUE(host.tip.choices.empty());
    EXPECT_EQ(D().boundAllowed, 1);
    EXPECT_EQ(MaterialSources(), (std::vector<int>{50, 10, 10}));  // bound units first
  }
}

TEST_F(BoundQuestion, AsksDialog9AndFillsNothingUntilTheAnswer) {
  SetUpDialog();
  ASSERT_EQ(host.tip.choices.size(), 1u);
  const auto& choice = host.tip.choices[0];
  EXPECT_EQ(choice.dialogId, 9);
  // "\n" stays the two characters backslash and n; the material name goes into %s.
  const std::string name = "\xBE\xAB\xC1\xB6\xCA\xAF";
  const std::string tabs(10, '\t');
  EXPECT_EQ(choice.question,
            "\\n\\n    \xCA\xB9\xD3\xC3\xD2\xD1\xB0\xF3\xB6\xA8\xB5\xC4" + name +
                "\xBD\xF8\xD0\xD0\xD7\xB0\xB1\xB8\xBE\xAB\xC1\xB6\xA3\xAC" + tabs +
                "\xBE\xAB\xC1\xB6\xCE\xDE\xC2\xDB\xB3\xC9\xB9\xA6\xD3\xEB\xB7\xF1\xA3\xAC"
                "\xD7\xB0\xB1\xB8\xB6\xBC\xBD\xAB\xBB\xE1\xD3\xEB\xC4\xFA\xB0\xF3\xB6\xA8\xA3\xAC" +
                tabs +
                "\xB0\xF3\xB6\xA8\xBA\xF3\xB5\xC4\xD7\xB0\xB1\xB8\xCE\xDE\xB7\xA8\xBD\xBB\xD2\xD7"
                "\xA3\xAC\xC4\xFA\xC8\xB7\xB6\xA8\xD2\xAA\xBD\xF8\xD0\xD0\xB8\xC3\xB2\xD9\xD7\xF7"
                "\xC2\xF0\xA3\xBF");
  EXPECT_NE(choice.first.find(name), std::string::npos);
  EXPECT_NE(choice.second.find(name), std::string::npos);
  // The equipment is already shown while the question is open; the materials wait, because the
  // answer decides which units may be used. A boundChoice of -1 means no answer yet.
  EXPECT_TRUE(Placed());
  EXPECT_TRUE(MaterialSources().empty());
  EXPECT_EQ(D().boundChoice, -1);
}

TEST_F(BoundQuestion, TheAnswerFillsTheMaterials) {
  const struct {
    int option;
    std::vector<int> sources;
    int boundChoice;
  } cases[] = {
      {1, {50, 51, 10}, 1},  // bound units first
      {2, {10, 10, 10}, 0},  // unbound units only
  };
  // The answer comes in two steps. Selecting only posts event 3100/6 with 1 as its first
  // parameter; the grid is filled when the confirmation follows. Option 1 stores 1 and takes bound
  // units first, option 2 stores 0 and passes over them.
  for (const auto& c : cases) {
    SetUpDialog();
    // Drops whatever was posted while opening and placing, so the one event left is the reply to
    // the selection.
    host.core.manager.posted.clear();
    EXPECT_EQ(Send(ChoiceSelected, 9, c.option), 0);
    ASSERT_EQ(host.core.manager.posted.size(), 1u);
    const standin::PostedEvent& accepted = host.core.manager.posted[0];
    EXPECT_EQ(accepted.event, 3100);
    EXPECT_EQ(accepted.sub, 6);
    EXPECT_TRUE(accepted.ex);
    EXPECT_EQ(accepted.p[0], 1);
    EXPECT_TRUE(MaterialSources().empty());
    EXPECT_EQ(Send(ChoiceConfirmed, 9, c.option), 0);
    EXPECT_EQ(MaterialSources(), c.sources) << c.option;
    EXPECT_EQ(D().boundChoice, c.boundChoice);
    EXPECT_EQ(D().boundAllowed, c.boundChoice);
    host.BringDown(module);
    // Lets SetUpDialog start a new module on the same host in the next round.
    module = nullptr;
  }
}

TEST_F(BoundQuestion, CancelEmptiesTheGridAndOtherDialogsAreIgnored) {
  SetUpDialog();
  host.core.manager.posted.clear();
  // Dialog numbers that are not 9, two of them negative. None may post an event, fill materials or
  // clear the grid.
  for (Param other : {Param{-1}, Param{-2}, Param{8}}) {
    EXPECT_EQ(Send(ChoiceSelected, other, 1), 0);
    EXPECT_EQ(Send(ChoiceConfirmed, other, 1), 0);
    EXPECT_EQ(Send(ChoiceCancelled, other, 1), 0);
  }
  EXPECT_TRUE(host.core.manager.posted.empty());
  EXPECT_TRUE(Placed());
  EXPECT_TRUE(MaterialSources().empty());

  // Cancelling takes the equipment out too, not just the materials, and leaves the choice
  // unanswered.
  EXPECT_EQ(Send(ChoiceCancelled, 9, 0), 0);
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(D().boundChoice, -1);
}

// ---- Materials ------------------------------------------------------------------------------

TEST_F(RefineDialog, MaterialsFillMarkAndRelease) {
  StartOpen();
  AddMaterial(kBound, 50, 1);
  AddMaterial(kBound, 51, 1);
  AddMaterial(kUnbound, 10, 1);
  AddMaterial(kUnbound, 11, 5);
  standin::ItemObject& equip = AddEquip(6);  // level 7 needs 6 units
  equip.state[15] = 1;                       // bound: the bound material may be used
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);

  // Bound units first, then unbound by cell: one each from 50, 51 and 10, and three of the five in
  // cell 11, which makes 6.
  EXPECT_EQ(MaterialSources(), (std::vector<int>{50, 51, 10, 11, 11, 11}));
  for (int c = 1; c <= 6; ++c) {
    ASSERT_NE(GridItem(c), nullptr);
    EXPECT_EQ(GridItem(c)->kind, kKindDisplayCopy);
    EXPECT_EQ(GridItem(c)->GetProp(11), 0) << c;  // enough units: no shortage mark
  }
  // Each distinct cell marked once, with its stack count.
  EXPECT_EQ(Bag().markCalls,
            (std::vector<std::pair<int, int>>{{50, 1}, {51, 1}, {10, 1}, {11, 5}}));
  // Counts of what the bag holds, not of what is used: 2 bound, and 1 + 5 unbound.
  EXPECT_EQ(D().boundCount, 2);
  EXPECT_EQ(D().unboundCount, 6);
  // Event 213 carries the units needed. Event 63 carries the ready flag, three attribute texts and
  // the refine level.
  EXPECT_EQ(Events(213).back(), "6");
  EXPECT_EQ(Events(63).back(), "1, '0/8', '0/12', '0/16', 6");

  // Clearing the equipment releases every mark.
  Bag().markCalls.clear();
  // Clearing repeats the mark calls with 0, one for each cell marked before, in the same order. A
  // cell left out would stay marked in the bag.
  EXPECT_EQ(host.quorel.RunLua("lua_EquipRefine_ClearEquip(0)"), "");
  EXPECT_EQ(Bag().markCalls,
            (std::vector<std::pair<int, int>>{{50, 0}, {51, 0}, {10, 0}, {11, 0}}));
  EXPECT_EQ(Events(63).back(), "0, '', '', '', 0");
  EXPECT_EQ(Events(213).back(), "0");
  EXPECT_EQ(Grid().HasItems(), 0);
}

// Every mark the dialog set goes when it closes or opens again, whatever cell 0 holds then.
TEST_F(RefineDialog, ClosingOrReopeningReleasesEveryMark) {
  StartOpen();
  AddMaterial(kUnbound, 10, 1);
  AddMaterial(kUnbound, 11, 5);
  AddEquip(3);
  const std::vector<std::pair<int, int>> released = {{10, 0}, {11, 0}};
  struct Case {
    const char* what;
    const char* close;  // the script run, or null to open the panel again
  } cases[] = {{"reopened", nullptr},
               {"closed after cell 0 was emptied", "lua_EquipRefine_SetOpen(0)"}};
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    // Starts each round with an empty grid and no marks, so the marks checked next come from this
    // drop alone.
    refine->OpenPanel(0);
    ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    ASSERT_EQ(Bag().markCalls, (std::vector<std::pair<int, int>>{{10, 1}, {11, 5}}));
    Bag().markCalls.clear();
    if (c.close == nullptr) {
      refine->OpenPanel(0);
    } else {
      // Emptied behind the dialog's back: the release must work from the cells it marked, not from
      // the equipment in cell 0.
      Grid().ClearCell(0);
      EXPECT_EQ(host.quorel.RunLua(c.close), "");
    }
    EXPECT_EQ(Bag().markCalls, released);
    Bag().markCalls.clear();
  }
}

// The dialog's values beside the singleton go with the module: a module made again in the
// same process starts with the dialog closed and the bag cells free.
TEST_F(RefineDialog, ReleasingTheModuleClosesItsDialog) {
  StartOpen();
  AddMaterial(kUnbound, 10, 3);
  AddEquip(3);
  AddMaterial(kPotion, kPotionCell, 1);
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  ASSERT_NE(Grid().HasItems(), 0);
  // Clears the calls made by opening and placing, so what is compared below comes from bringing
  // the module down.
  Bag().markCalls.clear();
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  EXPECT_EQ(Bag().markCalls, (std::vector<std::pair<int, int>>{{10, 0}}));
  // Its copies are taken out of the grid and the player leaves the refine state.
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:3"});
  Start();
  EXPECT_EQ(refine->IsOpen(), 0);
  // An open dialog would take this use, returning 1 with a message. The 0 shows that the new
  // module did not inherit the open state.
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, kPotionCell), 0);  // not swallowed
}

TEST_F(RefineDialog, TooFewUnitsMarkTheFirstCopyAndNoneShowsThePlaceholder) {
  StartOpen();
  AddMaterial(kUnbound, 10, 2);
  AddEquip(3);  // level 4 needs 3 units
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  ASSERT_EQ(MaterialSources(), (std::vector<int>{10, 10}));
  // Property 11 is the shortage mark, and the first copy alone carries it. With 2 of 3 units the
  // dialog is not ready, so event 63 starts with 0.
  EXPECT_EQ(GridItem(1)->GetProp(11), 1);
  EXPECT_EQ(GridItem(2)->GetProp(11), 0);
  EXPECT_EQ(Bag().markCalls, (std::vector<std::pair<int, int>>{{10, 2}}));
  EXPECT_EQ(Events(63).back(), "0, '0/8', '0/12', '0/16', 3");
  EXPECT_EQ(Events(213).back(), "3");

  // Cell 1's count red, cell 2's white, both the units held.
  host.tessen.countDraws.clear();
  EXPECT_EQ(host.quorel.PlayDraw(7, 1), 1);
  EXPECT_EQ(host.quorel.PlayDraw(7, 2), 1);
  ASSERT_EQ(host.tessen.countDraws.size(), 2u);
  EXPECT_EQ(host.tessen.countDraws[0].count, 2);
  EXPECT_EQ(host.tessen.countDraws[0].colour, 0xFFFF0000u);
  EXPECT_EQ(host.tessen.countDraws[1].count, 2);
  EXPECT_EQ(host.tessen.countDraws[1].colour, 0xFFFFFFFFu);

  // No unit at all: a placeholder of the unbound material in cell 1, drawn as a red 0.
  Bag().ClearCell(10);
  // An item message makes the dialog refill from the bag, which now holds no unit.
  EXPECT_EQ(Send(ItemMessage), 0);
  ASSERT_NE(GridItem(1), nullptr);
  // The placeholder is a real item of the unbound template, not a display copy, and so points to
  // no bag cell.
  EXPECT_NE(GridItem(1)->kind, kKindDisplayCopy);
  EXPECT_EQ(GridItem(1)->templateId, kUnbound);
  EXPECT_EQ(GridItem(2), nullptr);
  host.tessen.countDraws.clear();
  EXPECT_EQ(host.quorel.PlayDraw(7, 1), 1);
  ASSERT_EQ(host.tessen.countDraws.size(), 1u);
  EXPECT_EQ(host.tessen.countDraws[0].count, 0);
  EXPECT_EQ(host.tessen.countDraws[0].colour, 0xFFFF0000u);
  EXPECT_EQ(Events(63).back(), "0, '0/8', '0/12', '0/16', 3");
}

TEST_F(RefineDialog, MaterialCellsCountBoundUnitsOnlyWhenAllowed) {
  // The number drawn is the total the player may use: 2 bound + 5 unbound = 7, or 5 once option 2
  // has ruled the bound ones out. Cell 2 is drawn because it is filled in all three cases.
  const struct {
    uint8_t bound;
    int option;  // answer to dialog 9 for an unbound item; 0: not asked
    int shown;
  } cases[] = {{1, 0, 7}, {0, 1, 7}, {0, 2, 5}};
  for (const auto& c : cases) {
    StartOpen();
    AddMaterial(kBound, 50, 2);
    AddMaterial(kUnbound, 10, 5);
    standin::ItemObject& equip = AddEquip();
    equip.state[15] = c.bound;
    equip.state[90] = 1;
    ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    if (c.option != 0) {
      Send(ChoiceSelected, 9, c.option);
      Send(ChoiceConfirmed, 9, c.option);
    }
    host.tessen.countDraws.clear();
    EXPECT_EQ(host.quorel.PlayDraw(7, 2), 1);
    ASSERT_EQ(host.tessen.countDraws.size(), 1u);
    EXPECT_EQ(host.tessen.countDraws[0].count, c.shown);
    host.BringDown(module);
    module = nullptr;
  }
}

TEST_F(RefineDialog, TopLevelEmptiesTheWholeGrid) {
  StartOpen();
  AddMaterial(kUnbound, 10, 5);
  AddEquip(3);
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  // The server raised the level to 16 meanwhile; the next refill finds it.
  static_cast<standin::ItemObject*>(Bag().GetItem(kEquipCell))->state[239] = 16;
  // The refill reads the level again, from state byte 239. At 16 nothing is left to refine, so the
  // equipment is removed as well as the materials, with the message a drop at that level would
  // give.
  Send(ItemMessage);
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20019});
}

// ---- Refresh texts and the refine level -------------------------------------------------

TEST_F(RefineDialog, UpdateTextsCarryAttributesAndTheLevelWorkedWith) {
  StartOpen();
  AddMaterial(kUnbound, 10, 5);
  standin::ItemObject& equip = AddEquip(5);
  // Byte 203 is the number of attributes, and their int32 values follow from 204. Two are given, 3
  // and 7, so the third text stays at 0.
  equip.state[203] = 2;
  const int32_t values[2] = {3, 7};
  std::memcpy(&equip.state[204], values, sizeof values);
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  // Byte 239 was 0: it takes byte 25 through the host, once, and the row looked up is that
  // of level 6.
  EXPECT_EQ(equip.state[239], 5);
  // The level is filled in by one host write of a single byte at 239, not by changing the state
  // directly; later reads then find it set.
  ASSERT_EQ(host.tessen.stateWrites.size(), 1u);
  EXPECT_EQ(host.tessen.stateWrites[0].item, &equip);
  EXPECT_EQ(host.tessen.stateWrites[0].offset, 239);
  EXPECT_EQ(host.tessen.stateWrites[0].bytes, std::vector<uint8_t>{5});
  EXPECT_EQ(Events(63).back(), "1, '3/8', '7/12', '0/16', 5");
  EXPECT_EQ(Events(213).back(), "3");

  EXPECT_EQ(Lua("lua_EquipRefine_GetNextRowValue()"), 600);  // int32 at 10, row of level 6
  // The argument is cut to a whole number: 4.7 reads row 4.
  EXPECT_EQ(Lua("lua_EquipRefine_GetRowValue(4.7)"), 40);    // s16 at 6, row of level 4
  EXPECT_EQ(Lua("lua_EquipRefine_GetRowValue(1e300)"), 0);   // clamped: no such row
  EXPECT_EQ(Lua("lua_EquipRefine_GetEquipInfoByte()"), 5);
  EXPECT_EQ(Lua("lua_EquipRefine_IsIdle()"), 1);
}

TEST_F(RefineDialog, ASetLevelWorkedWithIsKeptWithoutAWrite) {
  StartOpen();
  AddMaterial(kUnbound, 10, 5);
  standin::ItemObject& equip = AddEquip(5);
  // Differs from the 5 in byte 25, so the 7 in the event text shows that byte 239 is used whenever
  // it is not 0.
  equip.state[239] = 7;
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  EXPECT_TRUE(host.tessen.stateWrites.empty());
  EXPECT_EQ(equip.state[239], 7);
  // Not ready: there is no level-8 row.
  EXPECT_EQ(Events(63).back(), "0, '0/8', '0/12', '0/16', 7");
}

// ---- Hooks ----------------------------------------------------------------------------------

TEST_F(RefineDialog, CellStateAndTooltips) {
  StartOpen();
  // Cell 3 is empty: the answer depends on the grid, not on what the cell holds.
  const standin::CellState state = host.quorel.PlayCellState(7, 3);
  EXPECT_EQ(state.result, 1);
  EXPECT_EQ(state.flag25, 1);
  EXPECT_EQ(state.flag26, 1);
  EXPECT_EQ(state.flag28, 1);
  EXPECT_EQ(state.flag24, 0);
  EXPECT_EQ(host.quorel.PlayCellState(1, 3).result, 0);  // not our grid: no hook applies

  // A starting text that no hook would produce, so the checks show whether it was replaced. An
  // empty cell 0 gets the help text; an empty material cell gets an empty string and still returns
  // 1.
  std::string text = "unchanged";
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 1);
  EXPECT_EQ(text, TheHeaderConstants().refineImagesAndText[HeaderConstants::kRefineTooltip]);
  EXPECT_EQ(host.quorel.PlayTooltip(7, 1, &text), 1);
  EXPECT_EQ(text, "");  // an empty material cell gets nothing
  EXPECT_EQ(host.quorel.PlayTooltip(1, 0, &text), 0);

  AddEquip().traits.tooltip = "Sword of the test";
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  // The bag item and its copy get different tooltips, which shows that the hook reads the one in
  // the grid.
  GridItem(0)->traits.tooltip = "copy tooltip";
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 1);
  EXPECT_EQ(text, "copy tooltip");
}

TEST_F(RefineDialog, HoverFrameStepsEvery50Ms) {
  // Added before StartOpen because images are loaded at start-up. It is 40 pixels wide on a 32
  // pixel cell, so centring moves it by 4: 100 becomes 96 and 200 becomes 196.
  host.render.AddImage("Res\\UIRes\\ExEquipDlg\\refinehover.gsa", 40, 40, 4);
  StartOpen();
  AddEquip();
  host.tessen.AddItem(kContainerBag, kPotionCell, kPotion);
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  const WidgetRect cell{100, 200, 32, 32};
  const auto hoverDraws = [&] {
    std::vector<int> frames;
    for (const standin::ImageDraw& d : host.render.draws)
      if (d.path == "Res\\UIRes\\ExEquipDlg\\refinehover.gsa") {
        EXPECT_EQ(d.x, 96);
        EXPECT_EQ(d.y, 196);
        frames.push_back(d.frame);
      }
    return frames;
  };
  host.quorel.PlayDraw(7, 0, cell);
  EXPECT_TRUE(hoverDraws().empty());

  EXPECT_EQ(host.quorel.PlayMouseEnter(1, kEquipCell), 0);
  // The frame is time / 50 modulo 4 frames: 49 is still frame 0, 50 is frame 1, 199 is frame 3,
  // and 200 wraps to 0.
  for (uint32_t t : {0u, 49u, 50u, 199u, 200u}) {
    host.clock.now = t;
    host.quorel.PlayDraw(7, 0, cell);
  }
  EXPECT_EQ(hoverDraws(), (std::vector<int>{0, 0, 1, 3, 0}));

  host.render.draws.clear();
  // The highlight was still on from the equipment cell; entering a cell with something else has to
  // switch it off, just as leaving does.
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, kPotionCell), 0);  // not equipment
  host.quorel.PlayDraw(7, 0, cell);
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, kEquipCell), 0);
  EXPECT_EQ(host.quorel.PlayMouseLeave(1, kEquipCell), 0);
  host.quorel.PlayDraw(7, 0, cell);
  EXPECT_TRUE(hoverDraws().empty());
}

// ---- Mended faults --------------------------------------------------------------------------

// Without the tip host the question is never asked and the bound material is used: the flag
// every later refill (and the request) uses says so too.
TEST_F(RefineDialog, WithoutTipHostTheBoundFlagMatchesTheFill) {
  host.Leave(hostname::kTipHostText);
  StartOpen();
  AddMaterial(kBound, 50, 1);
  AddMaterial(kUnbound, 10, 5);
  standin::ItemObject& equip = AddEquip();
  equip.state[90] = 1;
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  EXPECT_EQ(MaterialSources(), (std::vector<int>{50, 10, 10}));
  EXPECT_EQ(D().boundAllowed, 1);
  // A drop and a later refill must pick the same units. If the stored flag disagreed with the
  // first fill, cell 50 would vanish from the list here.
  Send(ItemMessage);  // refilled with the module's own flag: the same units
  EXPECT_EQ(MaterialSources(), (std::vector<int>{50, 10, 10}));
  host.tessen.countDraws.clear();
  host.quorel.PlayDraw(7, 1);
  // 1 bound + 5 unbound, so the drawn count follows the same flag.
  EXPECT_EQ(host.tessen.countDraws.at(0).count, 6);
}

// A need larger than the grid: copies stop at the grid's last cell.
TEST_F(RefineDialog, MaterialsNeverGoPastTheGridsLastCell) {
  // Four cells: one for the equipment, three for materials.
  host.tessen.AddContainer(kContainerWorkGrid, 4);
  StartOpen();
  AddMaterial(kUnbound, 10, 9);
  AddEquip(6);  // level 7 needs 6
  ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
  EXPECT_EQ(MaterialSources(), (std::vector<int>{10, 10, 10}));
  // Counts the items made, so a copy created for a cell beyond the grid would show up even though
  // it could not be placed.
  EXPECT_EQ(host.tessen.created.size(), 4u);  // the equipment and three materials
  // The bag holds 9 units for a need of 6, yet three copies are not enough: ready goes by what is
  // in the grid.
  EXPECT_EQ(Events(63).back(), "0, '0/8', '0/12', '0/16', 6");
}

// No row for the next level (or no table): nothing can be refined, so it is not ready.
TEST_F(RefineDialog, NoRowForTheNextLevelIsNotReady) {
  // Level 9 passes the placing checks, so the equipment is shown. With no row there is no need to
  // fill: event 213 says 0, and that 0 must not be read as having enough. The second round leaves
  // out the table host before the module starts and has to end the same way.
  for (bool withTable : {true, false}) {
    if (!withTable) host.Leave(hostname::kCadrix);
    StartOpen();
    AddMaterial(kUnbound, 10, 5);
    AddEquip(9);  // no row for level 10
    ASSERT_EQ(host.quorel.PlayDrop(1, kEquipCell, 7, 0), 1);
    EXPECT_TRUE(MaterialSources().empty());
    EXPECT_EQ(Events(63).back(), "0, '0/8', '0/12', '0/16', 9") << withTable;
    EXPECT_EQ(Events(213).back(), "0");
    host.BringDown(module);
    module = nullptr;
  }
}

}  // namespace
}  // namespace gearloom
