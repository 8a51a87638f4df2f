// The scenario runner: the `host` table, the scripted server, UI handlers by name, errors with
// the scenario's file and line, and the stand-in host program running the bundled scenario.
#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "Scenario.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/Requests.h"
#include "gearloom/host/render.h"

namespace gearloom {
namespace {

using standin::kBag;
using standin::kWorkGrid;
using standin::Scenario;

standin::Scenario* g_scenario = nullptr;
standin::Host* g_host = nullptr;

struct Seen {
  int replies = 0;
  int result = 0;
  std::string data;
} g_seen;

// A module of the tests' own: sends a request of operation 1 on {6000, 1} (p1 in byte 1), fires
// UI event 47 with the text "x" on {6000, 2}, and takes the replies of operation 1.
class IRequester : public IModule {
 public:
  virtual ~IRequester() = default;
};

class CRequester final : public TModule<CRequester, IRequester> {
 public:
  static const EventMapEntry<CRequester> kEventMap[];
  int OnSend(const ModuleEvent& e) {
    RequestPayload payload(1);
    payload.Put8(1, static_cast<uint8_t>(e.p1));
    SendRequest(*this, 5, payload);
    payload.Reset(0xEE);  // the host copied what it needed
    return 1;
  }
  int OnFire(const ModuleEvent&) {
    g_scenario->OnUIEvent(47, "x");
    return 1;
  }
  // Asks "Wardel" for permission, then sends a message through the shared buffer.
  int OnLockAndSend(const ModuleEvent&) {
    g_host->wardel.SendWithLockCheck(24, 0, nullptr, 0, 0, -1);
    uint8_t* buffer = g_host->requestBuffer.GetSendBuffer();
    buffer[0] = 14;
    buffer[1] = 1;
    g_host->requestBuffer.SendBuffer(22, 10000, 0, 0);
    return 1;
  }
  int OnGranted(const ModuleEvent& e) { return e.p1 == 24 ? 1 : 0; }
  int OnReply(const ModuleEvent& e) {
    const ServerReply reply = ServerReply::Of(e);
    if (reply.Operation() != 1) return 0;
    ++g_seen.replies;
    g_seen.result = reply.Result();
    g_seen.data = std::string(1, static_cast<char>(reply.Data().U8(0)));
    return 1;
  }
};

const EventMapEntry<CRequester> CRequester::kEventMap[] = {
    {6000, 1, &CRequester::OnSend},        {6000, 2, &CRequester::OnFire},
    {6000, 3, &CRequester::OnLockAndSend}, {LockOperationGranted, &CRequester::OnGranted},
    {ServiceReply, &CRequester::OnReply},  {},
};

IModule* CreateRequester(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CRequester>(kernel, owner, name);
}

class ScenarioTest : public ::testing::Test {
 protected:
  ScenarioTest() {
    scenario = new Scenario(host);
    g_scenario = scenario;
    g_host = &host;
    g_seen = Seen();
    module = host.BringUp(CreateRequester, "Requester");
  }
  ~ScenarioTest() override {
    host.BringDown(module);
    delete scenario;
  }
  // The transcript lines from the first one that starts with `from`.
  std::vector<std::string> LinesFrom(const std::string& from) const {
    const std::vector<std::string>& all = scenario->transcript.Lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind(from, 0) == 0) return {all.begin() + i, all.end()};
    return {};
  }
  bool Run(const std::string& chunk) {
    std::string error;
    const bool ok = scenario->RunString(chunk, "=test", &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  standin::Host host;
  Scenario* scenario;
  IModule* module;
};

TEST_F(ScenarioTest, TheDefaultServerAnswersEachRequestWithItsOwnOperation) {
  ASSERT_TRUE(Run("host.event(6000, 1, 42)"));
  EXPECT_EQ(LinesFrom("event"), (std::vector<std::string>{"event {6000, 1} 42 0 0 0",
                                                          "request service 5: 01 2a (+136 zero)",
                                                          "  -> 1", "reply op 1 result 0"}));
  EXPECT_EQ(g_seen.replies, 1);
  EXPECT_EQ(g_seen.result, 0);
}

TEST_F(ScenarioTest, AScenarioCanReplaceTheServerOrAnswerNothing) {
  ASSERT_TRUE(Run(R"(
    function host.server(service, request)
      if request:byte(2) == 0 then return nil end
      return { result = -5, op = request:byte(1), data = string.char(service, request:byte(2)) }
    end
    host.event(6000, 1, 9)
    host.event(6000, 1, 0)
    host.reply{ result = 3, op = 7 })"));
  EXPECT_EQ(g_seen.replies, 1);
  EXPECT_EQ(g_seen.result, -5);
  EXPECT_EQ(g_seen.data, "\x05");
  EXPECT_EQ(LinesFrom("reply"),
            (std::vector<std::string>{"reply op 1 result -5: 05 09", "event {6000, 1} 0 0 0 0",
                                      "request service 5: 01 (+137 zero)", "  -> 1",
                                      "reply op 7 result 3", "  (no module took it)"}));
}

TEST_F(ScenarioTest, LockChecksBufferSendsAndTablesShowInTheTranscript) {
  ASSERT_TRUE(Run(R"(
    host.table(19, { { key = 3, size = 12, ints = { [4] = 500 }, bytes = { [8] = 7 } },
                     "\4\0\0\0\9" })
    host.event(6000, 3)
    host.grant()
    host.grant())"));
  EXPECT_EQ(
      LinesFrom("table"),
      (std::vector<std::string>{"table 19: 2 rows", "event {6000, 3} 0 0 0 0",
                                "lock check op 24 type 0", "send type 22: 0e 01 (+62 zero)",
                                "  -> 1", "grant pending 24", "  -> 1", "grant pending (none)"}));
  const int32_t key = 3;
  const uint8_t* row = host.cadrix.GetRecord(19, &key, 4);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 12),
            (std::vector<uint8_t>{3, 0, 0, 0, 0xF4, 1, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(host.cadrix.Table(19).rows[1], (std::vector<uint8_t>{4, 0, 0, 0, 9}));
}

TEST_F(ScenarioTest, UIEventsCallTheHandlerNamedAfterTheEvent) {
  ASSERT_TRUE(Run(R"(
    function OnUpdateValue(text, id) host.note("handled " .. text .. " " .. id) end
    host.event(6000, 2))"));
  scenario->OnUIEvent(481, "unnamed");                 // the one id without a name
  scenario->OnUIEvent(566, "%d\t\xc4\xe3\xba\xc3\n");  // GBK text, on one line
#if defined(_WIN32)
  const std::string gbk = "\\xc4\\xe3\\xba\\xc3";
#else
  const std::string gbk = "\xe4\xbd\xa0\xe5\xa5\xbd";  // in UTF-8
#endif
  EXPECT_EQ(LinesFrom("ui"),
            (std::vector<std::string>{"ui OnUpdateValue (47) \"x\"", "note: handled x 47", "  -> 1",
                                      "ui #481 (481) \"unnamed\"",
                                      "ui OnUpdateFactoryDlg (566) \"%d\\t" + gbk + "\\n\""}));
}

TEST_F(ScenarioTest, ErrorsNameTheScenarioFileAndLine) {
  struct Case {
    const char* what;
    const char* script;
    const char* error;  // after "<file>:"
  };
  const Case cases[] = {
      {"syntax", "host.note('a')\nhost.note(\n", "3: unexpected symbol near '<eof>'"},
      {"runtime", "local x\nx.y = 1\n", "2: attempt to index local 'x' (a nil value)"},
      {"host call", "\nhost.grant('x')\n",
       "2: bad argument #1 to 'grant' (number expected, got string)"},
      {"number out of range", "host.event(1e12, 1)\n",
       "1: bad argument #1 to 'event' (out of the 32-bit range)"},
      {"in a UI handler",
       "function OnUpdateValue(t)\n  error('bad ' .. t)\nend\nhost.event(6000, 2)\n", "2: bad x"},
      {"in the server", "function host.server()\n  error('down')\nend\nhost.event(6000, 1)\n",
       "2: down"},
      {"a server answer of the wrong kind",
       "function host.server() return 5 end\nhost.event(6000, 1)\n",
       "2: host.server: the answer is not a reply table, bytes or nil"},
      {"a panel that does not open", "\n\nhost.open('Requester')\n",
       "3: host.open: no panel Requester"},
  };
  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    const std::string path = dir.path() + "/case.lua";
    testing::WriteFile(path, c.script);
    std::string error;
    EXPECT_FALSE(scenario->RunFile(path, &error));
    EXPECT_EQ(error, path + ":" + c.error);
  }
}

// Hook callbacks of the tests' own: each notes the record it was given, and the widget draw
// shows what the transcript makes of the stand-in's records.
std::vector<std::string> g_hooks;

int DropHook(void* record, IWidget*) {
  const HookDropRecord r(record);
  g_hooks.push_back("drop " + std::to_string(r.sourceContainer()) + ":" +
                    std::to_string(r.sourceCell()) + " > " + std::to_string(r.targetContainer()) +
                    ":" + std::to_string(r.targetCell()));
  g_host->quorel.SetCursor("carry");
  return 1;
}
int FrameHook(void* record, IWidget* widget) {
  g_hooks.push_back("frame " + std::to_string(HookWidgetRecord(record).widget()) +
                    (widget != nullptr ? " with widget" : ""));
  IImage* image = g_host->render.OpenImage("glow.gsa", 0, 0, 0);
  image->DrawFrame(0, 0, static_cast<int>(g_hooks.size()) % 4);
  image->Release();
  return 1;
}
int BoxHook(void* record, IWidget*) {
  const HookMessageBoxRecord r(record);
  g_hooks.push_back("box " + std::to_string(r.boxId()) + " button " + std::to_string(r.button()) +
                    " style " + std::to_string(r.style()));
  g_host->oblen.ShowSystemMessage(1040, 0);
  g_host->tip.ShowChoiceDialog("Use a bound stone?", "Yes", "No", 9);
  return 1;
}

TEST_F(ScenarioTest, TheClientsSideReachesTheHooksAndTheTranscriptShowsTheHostsRecords) {
  g_hooks.clear();
  host.quorel.RegisterUIHook(kHookCellDrop, DropHook, 7, kWorkGrid, 0, 0, 0);
  host.quorel.RegisterUIHook(kHookWidgetFrameDraw, FrameHook, 7, 5, 0, 0, 0);
  host.quorel.RegisterUIHook(kHookMessageBoxClosed, BoxHook, 7, 0, 0, 0, 0);
  host.quorel.ShowMessageBox("Refine it?", "", 4, 0, 23, 0, 0, 0, kMessageBoxTitle);
  ASSERT_TRUE(Run(R"(
    host.currency{ gold = 7, money = 1e15 }
    host.player{ level = 65, npc = 3 }
    host.item{ cell = 4, count = 2, template = { id = 900, kind = 2, level = 30 },
               traits = { refineLevel = 5 } }
    host.drop(1, 4, 7, 0)
    host.draw(5, 3, "Dlg/Anim")
    host.box(23, 1)
    host.clock(25))"));
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"drop 1:4 > 7:0", "frame 5 with widget",
                                               "frame 5 with widget", "frame 5 with widget",
                                               "box 23 button 1 style 4"}));
  EXPECT_EQ(host.tessen.gold, 7);
  EXPECT_EQ(host.tessen.money, 1000000000000000);
  EXPECT_EQ(host.actors.player.attributes[103], 65);
  EXPECT_EQ(host.hollin.npcId, 3);
  ASSERT_NE(host.tessen.ContainerAt(kBag)->GetItem(4), nullptr);
  EXPECT_EQ(host.tessen.ContainerAt(kBag)->GetItem(4)->GetProp(2), 2);
  EXPECT_EQ(host.tessen.ContainerAt(kBag)->GetItem(4)->GetView()->GetRefineLevel(), 5);
  EXPECT_EQ(host.clock.now, 25u);
  EXPECT_EQ(
      LinesFrom("box 23 \""),
      (std::vector<std::string>{"box 23 \"Refine it?\" style 4", "item 900 in 1:4",
                                "drop 1:4 on 7:0", "cursor Set:carry", "  -> 1", "draw widget 5 x3",
                                "draw glow.gsa x3 frames 0..3", "box 23 button 1", "message 1040",
                                "choice dialog 9 \"Use a bound stone?\" [\"Yes\" | \"No\"]",
                                "  -> 1", "clock +25 = 25"}));
}

// A frame hook that notes the widget number and the rectangle it was drawn in.
int RectHook(void* record, IWidget* widget) {
  WidgetRect r{};
  if (widget != nullptr) widget->GetWidgetRect(&r);
  g_hooks.push_back(std::to_string(HookWidgetRecord(record).widget()) + "@" + std::to_string(r.x) +
                    "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                    std::to_string(r.h));
  return 0;
}

TEST_F(ScenarioTest, WidgetListsImagesCountersAndSkillRecords) {
  g_hooks.clear();
  host.quorel.RegisterUIHook(kHookWidgetFrameDraw, RectHook, 7, 0, 0, 0, 0);
  IImage* early = host.render.OpenImage("early.gsa", 0, 0, 0);  // loaded before the scenario
  ASSERT_TRUE(Run(R"(
    host.widget(57, 1, 2, 30, 40)
    host.draw({ 57, 58 }, 2)
    host.image("early.gsa", 12, 8, 5)
    host.image("late.gsa", 3, 4, 6)
    host.counters{ value = 120, level = 3, points = 45 }
    host.counters{ skill = 7, level = 2 }
    host.skillRecord(38947003, { ints = { [154] = 300 } }))"));
  EXPECT_EQ(g_hooks,
            (std::vector<std::string>{"57@1,2,30,40", "58@0,0,0,0", "57@1,2,30,40", "58@0,0,0,0"}));
  EXPECT_EQ(LinesFrom("draw"), std::vector<std::string>{"draw widgets 57, 58 x2"});
  EXPECT_EQ(early->FrameCount(), 5);
  EXPECT_EQ(early->GetWidth(), 12);
  EXPECT_EQ(host.render.OpenImage("late.gsa", 0, 0, 0)->FrameCount(), 6);
  EXPECT_EQ(host.counterA.GetValueOf(38947), 120);
  EXPECT_EQ(host.counterA.GetLevelOf(38947), 3);
  EXPECT_EQ(host.counterA.GetLevelOf(7), 2);
  EXPECT_EQ(host.counterB.points, 45);
  ASSERT_EQ(host.skillData.records[38947003].size(), 850u);  // a whole record
  EXPECT_EQ(host.skillData.records[38947003][155], 1);       // 300 = 0x12c
  std::string error;
  EXPECT_FALSE(scenario->RunString("host.draw({ 57, 'x' })", "=t", &error));
  EXPECT_NE(error.find("a list of widget numbers"), std::string::npos) << error;
}

TEST(HostProgram, RunsTheBundledScenarioAndReportsAFailingOne) {
  const std::string program = GEARLOOM_HOST_PROGRAM;
  const testing::ProgramRun run =
      testing::RunProgram(program + " " + GEARLOOM_SOURCE_DIR "/scenarios/startup.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* line : {"\n== scenario ", "\nnote: all seventeen modules are up\n",
                           "\nitem 2001 in 1:0\n", "\nevent {4700, 99} 0 0 0 0\n",
                           "\nclock +40 = 40\n", "\nreply op 200 result 0\n  (no module took it)\n",
                           "\nnote: done\n", "\nstopped 17 modules; 0 subscriptions left"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;

  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Other host code opens a panel through the module's own interface, across the library's
  // boundary.
  testing::WriteFile("open.lua", "host.player{ level = 60 }\nhost.open('EquipRefine', 0)\n");
  const testing::ProgramRun open = testing::RunProgram(program + " open.lua");
  EXPECT_EQ(open.status, 0) << open.output;
  EXPECT_NE(open.output.find("\nopen EquipRefine 0\n"), std::string::npos) << open.output;
  EXPECT_NE(open.output.find("\nui OnOpenEquipRefineDlg (62) "), std::string::npos) << open.output;

  testing::WriteFile("broken.lua", "host.note('a')\n\nhost.nothing()\n");
  const testing::ProgramRun broken = testing::RunProgram(program + " broken.lua");
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.output.find("\nscenario error: broken.lua:3: attempt to call field 'nothing'"),
            std::string::npos)
      << broken.output;
}

}  // namespace
}  // namespace gearloom
