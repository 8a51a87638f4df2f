// The card-composing run: the phases and their frame timing, the compose request, the replies,
// the lock notice, the confirmation and the compose-info table; and the bundled scenario.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ComposeFixture.h"
#include "TestSupport.h"
#include "common/HostNames.h"

namespace gearloom {
namespace {

using testing::CardAttr;
using testing::ComposeFixture;
using testing::ComposeImage;

class CardComposeRun : public ComposeFixture {
 protected:
  // Four identical cards placed and a run started, from a draw tick of 0.
  void Start(uint8_t mode = 0) {
    FourIdentical(mode);
    compose::StateProbe::DrawTick() = 0;
    EXPECT_EQ(Lua("lua_CardCompose_Start(true, 0)"), "");
    ASSERT_EQ(m->GetRun().phase, 1);
  }
  void RunToReply() {
    DrawThrough(1);
    DrawThrough(2);
    DrawThrough(3);
    ASSERT_EQ(m->GetRun().phase, 4);
  }
};

TEST_F(CardComposeRun, StartNeedsFourCardsOfOneLevelAndAnIdlePanel) {
  for (int c = 0; c < 3; ++c) AddCard(10 + c);
  m->OpenPanel(0);
  for (int c = 0; c < 3; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  Lua("lua_CardCompose_Start(true, 0)");
  EXPECT_EQ(m->GetRun().phase, 0);
  EXPECT_EQ(Call("lua_CardCompose_IsIdle"), 1);
  AddCard(13);
  host.quorel.PlayDrop(1, 13, 7, 3);
  Lua("lua_CardCompose_Start()");
  EXPECT_EQ(m->GetRun().phase, 1);
  EXPECT_EQ(Call("lua_CardCompose_IsIdle"), 0);
  DrawThrough(1);
  ASSERT_EQ(m->GetRun().phase, 2);
  Lua("lua_CardCompose_Start(true, 0)");
  EXPECT_EQ(m->GetRun().phase, 2);
  EXPECT_EQ(ProgressCodes(), std::vector<uint32_t>{0xE7AD700Bu});
  // Closed, nothing starts.
  Send(LockOperationNotice, 6, 2);  // closes the panel and ends the run
  Lua("lua_CardCompose_Start(true, 0)");
  EXPECT_EQ(m->GetRun().phase, 0);
}

// Six frames from a tick of 0: frames 0 to 4 four draws each, the last once, in the draw that
// ends the phase; centred on the widget, one pixel to the left.
TEST_F(CardComposeRun, TheFirstPhaseShowsEachFrameForFourDraws) {
  Start();
  EXPECT_EQ(DrawThrough(1), 21);
  const auto draws = DrawsOf(1);
  ASSERT_EQ(draws.size(), 21u);
  for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i][0], static_cast<int>(i / 4)) << i;
  EXPECT_EQ(draws[0][1], 100 + (80 - 80) / 2 - 1);
  EXPECT_EQ(draws[0][2], 200 + (60 - 40) / 2);
  EXPECT_EQ(m->GetRun().phase, 2);
  EXPECT_EQ(m->GetRun().frameCounters[1], 0);
}

TEST_F(CardComposeRun, TheSecondWidgetTrailsTheWorkThreeFrames) {
  Start();
  DrawThrough(1);
  std::vector<int> work, trailing;
  while (m->GetRun().phase == 2) {
    const size_t before = host.render.draws.size();
    Draw(58);
    if (host.render.draws.size() > before) trailing.push_back(host.render.draws.back().frame);
    Draw(57);
    if (!host.render.draws.empty()) work.push_back(host.render.draws.back().frame);
  }
  // The trailing image starts with the work's fourth frame and stops with the work.
  ASSERT_EQ(work.size(), 21u);
  ASSERT_EQ(trailing.size(), 9u);
  EXPECT_EQ(trailing.front(), 0);
  EXPECT_EQ(trailing.back(), 2);
  EXPECT_EQ(host.render.draws.back().path, ComposeImage(4));
  const auto second = DrawsOf(0);
  EXPECT_EQ(second[0][1], 10 + (40 - 80) / 2);
  EXPECT_EQ(second[0][2], 20 + (30 - 40) / 2);
  // Widget 58 draws nothing in the other phases and advances nothing.
  const int counter = m->GetRun().frameCounters[2];
  const size_t draws = host.render.draws.size();
  Draw(58);
  Draw(61);
  EXPECT_EQ(host.render.draws.size(), draws);
  EXPECT_EQ(m->GetRun().frameCounters[2], counter);
}

TEST_F(CardComposeRun, OneRequestAndThenTheLastWorkFrameUntilTheReply) {
  AddCharm(30);
  Start();
  RunToReply();
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].service, 14);
  host.render.draws.clear();
  for (int i = 0; i < 20; ++i) Draw();
  EXPECT_EQ(m->GetRun().phase, 4);
  EXPECT_EQ(requests.requests.size(), 1u);
  ASSERT_EQ(host.render.draws.size(), 20u);
  EXPECT_EQ(host.render.draws[0].path, ComposeImage(4));
  EXPECT_EQ(host.render.draws[0].frame, 5);
  EXPECT_EQ(host.render.draws[0].x, 100);
}

TEST_F(CardComposeRun, RequestBytes) {
  struct Case {
    const char* what;
    std::vector<int> cells;  // bag cell of each card; a repeated cell is one stack
    bool charm;
    uint8_t mode;
    std::vector<uint8_t> head;  // bytes 0 to 28
  } cases[] = {
      {"a stack of four", {10, 10, 10, 10}, false, 0, {5, 1, 1, 0, 1, 0xFF, 10, 4, 0, 0,
                                                       0, 0, 0, 0, 0, 0,    0,  0, 0, 0,
                                                       0, 0, 0, 0, 0, 0,    0,  0, 0}},
      {"a stack of four and a charm", {10, 10, 10, 10}, true, 0, {5, 1,    2,  0, 1, 0xFF, 10, 4,
                                                                  1, 0xFF, 30, 1, 0, 0,    0,  0,
                                                                  0, 0,    0,  0, 0, 0,    0,  0,
                                                                  0, 0,    0,  0, 0}},
      {"four cells, a charm and a mode", {10, 11, 12, 13}, true, 3, {5, 1,    5,  0, 1, 0xFF, 10, 1,
                                                                     1, 0xFF, 11, 1, 1, 0xFF, 12, 1,
                                                                     1, 0xFF, 13, 1, 1, 0xFF, 30, 1,
                                                                     0, 0,    0,  0, 2}},
      {"two stacks, cards in between", {11, 10, 11, 10}, false, 1, {5, 1,    2,  0, 1, 0xFF, 11, 2,
                                                                    1, 0xFF, 10, 2, 0, 0,    0,  0,
                                                                    0, 0,    0,  0, 0, 0,    0,  0,
                                                                    0, 0,    0,  0, 2}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    for (int cell = 10; cell < 14; ++cell) AddCard(cell, {CardAttr(3, 1, 40)}, 0, 4);
    host.tessen.ContainerAt(1)->cells[30] = nullptr;
    if (c.charm) AddCharm(30);
    m->OpenPanel(c.mode);
    for (int k = 0; k < 4; ++k) host.quorel.PlayDrop(1, c.cells[k], 7, k);
    requests.requests.clear();
    Lua("lua_CardCompose_Start(true, 0)");
    RunToReply();
    ASSERT_EQ(requests.requests.size(), 1u);
    const std::vector<uint8_t>& bytes = requests.requests[0].bytes;
    ASSERT_EQ(bytes.size(), 138u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 29), c.head);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 29, bytes.end()), std::vector<uint8_t>(109, 0));
    Lua("lua_CardCompose_ResetPhase()");
  }
}

TEST_F(CardComposeRun, NothingIsSentWhenTheLevelsNoLongerMatchOrACardHasNoView) {
  Start();
  DrawThrough(1);
  // A card of another level replaces card 2 during the intro.
  AddCardTemplate(7040, 4, 1);
  AddCard(20, {CardAttr(3, 1, 40)}, 0, 1, 7040);
  host.quorel.PlayDrop(1, 20, 7, 2);
  DrawThrough(2);
  DrawThrough(3);
  EXPECT_EQ(m->GetRun().phase, 4);
  for (int i = 0; i < 10; ++i) Draw();
  EXPECT_EQ(m->GetRun().phase, 4);
  EXPECT_TRUE(requests.requests.empty());
  Lua("lua_CardCompose_ResetPhase()");
  EXPECT_EQ(m->GetRun().phase, 0);

  // A copy without a view: logged, nothing sent, the run waits.
  AddCard(20);
  host.quorel.PlayDrop(1, 20, 7, 2);
  static_cast<standin::ItemObject*>(Grid()->GetItem(1))->view.reset();
  host.core.logger.lines.clear();
  Lua("lua_CardCompose_Start()");
  RunToReply();
  EXPECT_TRUE(requests.requests.empty());
  ASSERT_EQ(host.core.logger.lines.size(), 1u);
  // GBK: 引用物品失败！
  EXPECT_EQ(host.core.logger.lines[0].text,
            "\xD2\xFD\xD3\xC3\xCE\xEF\xC6\xB7\xCA\xA7\xB0\xDC\xA3\xA1");
}

TEST_F(CardComposeRun, RepliesToTheCompose) {
  Start();
  RunToReply();
  // Success: the message, the outcome, the result phase.
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20109});
  EXPECT_EQ(ProgressCodes(), (std::vector<uint32_t>{0xE7AD700Bu, 0x7A9981F0u}));
  EXPECT_EQ(m->GetRun().phase, 5);
  EXPECT_TRUE(m->GetRun().success);
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 0);
  // Failure: the server's message id.
  Lua("lua_CardCompose_ResetPhase()");
  EXPECT_EQ(Reply(1234), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{20109, 1234}));
  EXPECT_EQ(ProgressCodes().back(), 0x88187C4Cu);
  EXPECT_FALSE(m->GetRun().success);
  EXPECT_EQ(m->GetRun().phase, 5);
  // Closed: taken, and nothing else happens.
  Lua("lua_CardCompose_ResetPhase() lua_CardCompose_Start()");
  RunToReply();
  Lua("lua_CardCompose_SetOpen(0)");
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(m->GetRun().phase, 4);
  EXPECT_EQ(host.oblen.messages.size(), 2u);
  // Other operations are passed on.
  EXPECT_EQ(Reply(0, 6), 0);
  EXPECT_EQ(Send(ServiceReply, 0, 0), 0);
}

TEST_F(CardComposeRun, TheConfirmationAndItsReply) {
  FourIdentical();
  Lua("lua_CardCompose_Confirm()");
  Lua("lua_CardCompose_RemoveCard(3)");
  Lua("lua_CardCompose_SetOpen(0)");
  Lua("lua_CardCompose_Confirm()");  // open or not, whatever the level
  ASSERT_EQ(requests.requests.size(), 2u);
  for (const standin::RecordedRequest& r : requests.requests) EXPECT_EQ(r.service, 5);
  EXPECT_EQ(std::vector<uint8_t>(requests.requests[0].bytes.begin(),
                                 requests.requests[0].bytes.begin() + 3),
            (std::vector<uint8_t>{7, 5, 0}));
  EXPECT_EQ(requests.requests[1].bytes[1], 0xFF);
  EXPECT_EQ(Reply(0, 7), 1);
  EXPECT_EQ(EventTexts(246), std::vector<std::string>{""});
  EXPECT_EQ(Reply(77, 7), 1);
  EXPECT_EQ(EventTexts(246).size(), 1u);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{77});
}

// With a result of ten frames the last work frame stays behind result frames 0 to 6; the
// after-glow follows from result frame 7.
TEST_F(CardComposeRun, TheResultSwitchesItsBackground) {
  Img(5)->frames = 10;
  Start();
  RunToReply();
  Reply(0);
  host.render.draws.clear();
  std::vector<std::string> behind;
  std::vector<int> resultFrames;
  while (m->GetRun().phase == 5) {
    const size_t before = host.render.draws.size();
    Draw();
    ASSERT_EQ(host.render.draws.size(), before + 2);
    behind.push_back(host.render.draws[before].path + ":" +
                     std::to_string(host.render.draws[before].frame));
    resultFrames.push_back(host.render.draws[before + 1].frame);
  }
  ASSERT_EQ(resultFrames.size(), 37u);
  for (size_t i = 0; i < resultFrames.size(); ++i) {
    CASE_TRACE(i);
    const int f = resultFrames[i];
    const std::string expected =
        f < 7 ? ComposeImage(4) + ":5" : ComposeImage(3) + ":" + std::to_string(f - 7);
    EXPECT_EQ(behind[i], expected);
  }
  EXPECT_EQ(DrawsOf(5)[0][1], 100 - 2);
  EXPECT_EQ(m->GetRun().phase, 6);
}

TEST_F(CardComposeRun, TheOutroAfterSuccessAndAfterFailure) {
  for (const bool ok : {true, false}) {
    CASE_TRACE(ok ? "success" : "failure");
    Grid()->ClearAll();
    Start();
    RunToReply();
    Reply(ok ? 0 : 99);
    DrawThrough(5);
    ASSERT_EQ(m->GetRun().phase, 6);
    host.render.draws.clear();
    EXPECT_EQ(DrawThrough(6), 21);
    EXPECT_EQ(m->GetRun().phase, 0);
    EXPECT_EQ(DrawsOf(6).size(), 0u);  // the failure image is not in the outro
    EXPECT_EQ(DrawsOf(7).size(), ok ? 21u : 0u);
    EXPECT_EQ(DrawsOf(2).size(), ok ? 21u : 0u);
    if (ok) {
      EXPECT_EQ(DrawsOf(7)[0][1], 102);
    }
    EXPECT_EQ(Grid()->HasItems(), 0);
    EXPECT_EQ(EventTexts(69).back(), "0, 0, 0, 0");
  }
}

TEST_F(CardComposeRun, MissingImagesEndTheirPhasesAtOnce) {
  for (int i : {1, 4, 5, 7}) compose::StateProbe::AnimationImage(i) = nullptr;
  Start();
  Draw();
  EXPECT_EQ(m->GetRun().phase, 2);
  Draw();
  EXPECT_EQ(m->GetRun().phase, 3);
  Draw();
  EXPECT_EQ(m->GetRun().phase, 4);
  EXPECT_EQ(requests.requests.size(), 1u);
  Draw();
  EXPECT_EQ(Reply(0), 1);
  Draw();
  EXPECT_EQ(m->GetRun().phase, 6);
  Draw();
  EXPECT_EQ(m->GetRun().phase, 0);
  EXPECT_TRUE(host.render.draws.empty());
  // Without a widget the same.
  FourIdentical();
  Lua("lua_CardCompose_Start()");
  host.quorel.PlayWidgetFrameDraw(57, nullptr);
  EXPECT_EQ(m->GetRun().phase, 2);
  EXPECT_EQ(host.quorel.Fire(kHookWidgetFrameDraw, 57, nullptr, anim), 0);
}

// A run cut short left its counters mid-way, so that the next run started mid-animation: each
// run starts from the first frame of every phase, the shared draw tick going on as it was.
TEST_F(CardComposeRun, ARunCutShortDoesNotLeaveItsFramesToTheNext) {
  struct Case {
    const char* what;
    const char* cut;  // a script chunk, or "" for the lock notice
  } cases[] = {{"lock notice", ""}, {"reset", "lua_CardCompose_ResetPhase()"}, {"reopening", ""}};
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    Grid()->ClearAll();
    Start();
    for (int i = 0; i < 10; ++i) Draw();  // into phase 1's third frame
    ASSERT_EQ(m->GetRun().phase, 1);
    if (std::string(c.what) == "lock notice")
      EXPECT_EQ(Send(LockOperationNotice, 6, 2), 1);
    else if (std::string(c.what) == "reopening")
      m->OpenPanel(0);
    else
      Lua(c.cut);
    EXPECT_EQ(m->GetRun().phase, 0);
    Lua("lua_CardCompose_SetOpen(1)");
    for (int k = 0; k < 4; ++k)
      if (!Grid()->HasItem(k)) host.quorel.PlayDrop(1, 10 + k, 7, k);
    const int tick = compose::StateProbe::DrawTick();
    host.render.draws.clear();
    Lua("lua_CardCompose_Start(true, 0)");
    EXPECT_EQ(compose::StateProbe::DrawTick(), tick);
    Draw();
    ASSERT_EQ(DrawsOf(1).size(), 1u);
    EXPECT_EQ(DrawsOf(1)[0][0], 0);
    DrawThrough(1);
    EXPECT_EQ(DrawsOf(1).back()[0], 5);
    Lua("lua_CardCompose_ResetPhase()");
  }
}

TEST_F(CardComposeRun, TheLockNoticeClosesThePanelOnly) {
  Start();
  EXPECT_EQ(Send(LockOperationNotice, 6, 3), 0);
  EXPECT_EQ(Send(LockOperationNotice, 24, 2), 0);
  EXPECT_EQ(m->GetRun().phase, 1);
  EXPECT_EQ(Send(LockOperationNotice, 6, 2), 1);
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(m->GetRun().phase, 0);
  EXPECT_EQ(EventTexts(68), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(Grid()->HasItems(), 1);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:5"});
}

// ---- The compose-info table ----

// The family skill at level 3, its record (cost 300; flat 50 and 7, per mille 100 for id 5125,
// and entries of another id or type) and the player's points.
void SetUpInfoHosts(standin::Host& host) {
  host.counterA.values[38947] = 120;
  host.counterA.levels[38947] = 3;
  host.counterB.points = 45;
  std::vector<uint8_t> record(850, 0);
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(154, 300);
  // Entries of 15 bytes from 760: {s16 id at 0, s8 type at 3, i32 value at 4}.
  const int entries[6][3] = {{5125, 1, 50},  {5125, 2, 100}, {5125, 1, 7},
                             {5126, 1, 999}, {5125, 3, 999}, {0, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    const size_t at = 760 + 15 * static_cast<size_t>(i);
    record[at] = static_cast<uint8_t>(entries[i][0]);
    record[at + 1] = static_cast<uint8_t>(entries[i][0] >> 8);
    record[at + 3] = static_cast<uint8_t>(entries[i][1]);
    put32(at + 4, entries[i][2]);
  }
  host.skillData.records[38947003] = record;
}

// The fields of the table the info function returns, "key=value " in the order they were set,
// or "nil".
std::string Info(standin::Host& host) {
  host.luaTable.fields.clear();
  lua_State* L = host.quorel.L();
  lua_settop(L, 0);
  lua_getglobal(L, "lua_CardCompose_GetInfo");
  if (lua_pcall(L, 0, 1, 0) != 0) return "error";
  if (lua_isnil(L, -1)) return "nil";
  if (!lua_istable(L, -1)) return "not a table";
  std::string out;
  for (const auto& f : host.luaTable.fields) {
    lua_getfield(L, 1, f.key.c_str());
    out += f.key + "=" + std::to_string(lua_tointeger(L, -1)) + " ";
    lua_pop(L, 1);
  }
  lua_settop(L, 0);
  return out;
}

TEST(CardComposeInfo, NilInModeZeroElseTheFamilySkillsValues) {
  standin::Host host;
  SetUpInfoHosts(host);
  IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
  CEquipCardCompose* m = CSingleton<CEquipCardCompose>::m_pSingleton;
  EXPECT_EQ(Info(host), "nil");
  m->OpenPanel(1);
  EXPECT_EQ(Info(host),
            "composePoints=45 composeCost=300 composeFlat=57 composePerMille=100 composeValue=120 "
            "composeLevel=3 ");
  host.skillData.records.clear();
  EXPECT_EQ(Info(host), "composePoints=45 composeValue=120 composeLevel=3 ");
  host.BringDown(module);
}

TEST(CardComposeInfo, MissingHostsLeaveTheirKeysOut) {
  struct Case {
    const char* missing;
    std::string fields;
  } cases[] = {
      {hostname::kCounterHostBText,
       "composeCost=300 composeFlat=57 composePerMille=100 composeValue=120 composeLevel=3 "},
      {hostname::kCounterHostAText,  // level 0: the record of 38947000, which there is not
       "composePoints=45 composeValue=0 composeLevel=0 "},
      {hostname::kSkillDataHostText, "composePoints=45 composeValue=120 composeLevel=3 "},
      {hostname::kLuaTableHostText, ""},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.missing);
    standin::Host host;
    SetUpInfoHosts(host);
    host.Leave(c.missing);
    IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    CSingleton<CEquipCardCompose>::m_pSingleton->OpenPanel(2);
    EXPECT_EQ(Info(host), c.fields);
    host.BringDown(module);
  }
}

// ---- The bundled scenario ----

TEST(CardComposeScenario, ComposesFourCardsThroughEveryPhase) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/card-compose.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  const char* const lines[] = {
      "\nopen EquipCardCompose 1\nplayer Enter:5\nui OnOpenEquipComposeDlg (68) \"1\"\n",
      "\ndrop 1:10 on 7:1 -> 1\nui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n",
      // The stack of two gave two cards: the third drop is passed on.
      "\ndrop 1:10 on 7:2 (2 times)\nnote: two cards used\n",
      "\nuse 1:12 -> 1\nui OnUpdateEquipCompose (69) \"1, 3, 0, 'Compose Charm'\"\n"
      "lua_CardCompose_GetCost() -> 2000\nnote: cost 2000\n",
      "\ndraw cell 7:4 -> 1\ndraw items x1\n",
      "\nnote: info: points 45, cost 300, flat 50, per mille 100, value 120, level 3\n",
      "\nlua_CardCompose_Start(true, 0)\n",
      "(Ex): 0xe7ad700b 0 0 0 0\ndraw widgets 57, 58 x120\n",
      "\nrequest service 14: 05 01 04 00 01 ff 0a 02 01 ff 0b 01 01 ff 0c 01 01 ff 1e 01 00 00 00 "
      "00 00 00 00 00 02 (+109 zero)\n",
      "\nreply op 5 result 0\n",
      "\nmessage 20109 (composed)\nposted {4200, 16} by ",
      "(Ex): 0x7a9981f0 0 0 0 0\nui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n",
      // Each image of the animation on one line, its frames in the order shown.
      "\ndraw Res\\UIRes\\ExEquipDlg\\cardcomposestart.gsa x21 frames 0..5\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposework.gsa x50 frames 0..5\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposeglow.gsa x9 frames 0..2\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposesuccess.gsa x37 frames 0..9\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposeafter.gsa x9 frames 0..2\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposefinish1.gsa x21 frames 0..5\n"
      "draw Res\\UIRes\\ExEquipDlg\\cardcomposefinish2.gsa x21 frames 0..5\n"
      "lua_CardCompose_IsIdle() -> 1\nnote: idle 1\n",
      "\nlua_CardCompose_Confirm()\n"
      "request service 5: 07 ff (+136 zero)\nreply op 7 result 0\nui OnDoCardCompose (246) "
      "\"\"\nnote: composed\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
