// The scenario runner: the `host` table, the scripted server, UI handlers by name, errors with
// the scenario's file and line, and the stand-in host program running the bundled scenario.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "CaseTrace.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "gearloom/host/render.h"
#include "platform/Platform.h"
#include "scenario/Scenario.h"

namespace gearloom {
namespace {

using standin::kBag;
using standin::kWorkGrid;
using standin::Scenario;

// Both pointers are set by the ScenarioTest constructor, because CreateRequester's signature
// leaves no room to hand the module or the hook functions below their host. They are meaningful
// only while a ScenarioTest is alive, so nothing outside the fixture's tests may use CRequester or
// the hooks that go through them.
standin::Scenario* g_scenario = nullptr;
standin::Host* g_host = nullptr;

// What CRequester::OnReply noted about replies of operation 1. The result and the data hold the
// latest such reply while replies counts them all. The fixture's constructor resets the whole
// record, so counts from one test do not reach the next.
struct Seen {
  int replies = 0;
  int result = 0;
  std::string data;
} g_seen;

// A module of the tests' own: sends a request of operation 1 on {6000, 1} (p1 in byte 1), fires
// UI event 47 with the text "'x', 2" on {6000, 2}, takes the replies of operation 1 and acts on
// those of operation 2 without saying so (it returns 0).
class IRequester : public IModule {
 public:
  virtual ~IRequester() = default;
};

class CRequester final : public TModule<CRequester, IRequester> {
 public:
  static const EventMapEntry<CRequester> kEventMap[];
  // The comma expression runs StartModule for its effect and returns 0 whatever it gave back;
  // OnStop does the same with StopModule.
  int OnStart(const ModuleEvent&) { return StartModule(*this, GetKernel()), 0; }
  int OnStop(const ModuleEvent&) { return StopModule(*this), 0; }
  // Sends a request through service 5 whose byte 0 is the operation, 1, and whose byte 1 is the
  // event's p1. The cast keeps the low eight bits alone: 42 travels as 0x2a, and 300 would travel
  // as 44.
  int OnSend(const ModuleEvent& e) {
    RequestPayload payload(1);
    payload.Put8(1, static_cast<uint8_t>(e.p1));
    SendRequest(*this, 5, payload);
    // The payload is overwritten after the send, so a host that had kept a pointer to it instead
    // of copying would now show 0xEE bytes. The check that logged byte 1 is 42 and the
    // transcript's zero tail both rest on this.
    payload.Reset(0xEE);  // the host copied what it needed
    // The returned value is what the transcript prints after the arrow, as in "event {6000, 1} 42
    // 0 0 0 -> 1".
    return 1;
  }
  int OnFire(const ModuleEvent&) {
    // The UI event is raised on the scenario directly, during the module's own event, so a failing
    // script handler surfaces through host.event. The quotes belong to the text: it is a Lua
    // argument list with the string x and the number 2.
    g_scenario->OnUIEvent(47, "'x', 2");
    return 1;
  }
  // Asks "Wardel" for permission, then sends a message through the shared buffer.
  int OnLockAndSend(const ModuleEvent&) {
    // Operation 24 stays pending until the script calls host.grant(). The send below does not wait
    // for that, so the transcript shows the lock check, then the send, then the grant.
    g_host->wardel.SendWithLockCheck(24, 0, nullptr, 0, 0, -1);
    uint8_t* buffer = g_host->requestBuffer.GetSendBuffer();
    // Only the first two bytes are written. The expected "0e 01 (+62 zero)" is 14 and 1 followed
    // by the zero rest of a 64-byte message.
    buffer[0] = 14;
    buffer[1] = 1;
    g_host->requestBuffer.SendBuffer(22, 10000, 0, 0);
    return 1;
  }
  // Takes the grant only for operation 24, the one OnLockAndSend asks for. That gives the "grant
  // pending 24 -> 1" line; a grant for another operation would be left untaken.
  int OnGranted(const ModuleEvent& e) { return e.p1 == 24 ? 1 : 0; }
  // Handles replies in three ways: operation 1 is recorded and taken, operation 2 has a visible
  // effect but is not taken, and the rest are ignored. The tests need all three to tell when the
  // transcript adds "(no module took it)".
  int OnReply(const ModuleEvent& e) {
    const ServerReply reply = ServerReply::Of(e);
    // This runs before the return below, so operation 2 shows message 7 and still answers 0. The
    // runner must count the message as a sign that the reply was acted on: operation 2 gets no
    // "(no module took it)" line, while operation 3, which does nothing, does.
    if (reply.Operation() == 2) g_host->oblen.ShowSystemMessage(7, 0);
    if (reply.Operation() != 1) return 0;
    ++g_seen.replies;
    g_seen.result = reply.Result();
    // Keeps just the first data byte as a one-character string. With the scripted server's data of
    // 05 09 this is "\x05", the service number.
    g_seen.data = std::string(1, static_cast<char>(reply.Data().U8(0)));
    return 1;
  }
};

// The map ties an event's pair of numbers, or a named event, to a handler. The empty entry marks
// the end of the table, so new entries belong above it.
const EventMapEntry<CRequester> CRequester::kEventMap[] = {
    {ModuleStart, &CRequester::OnStart},   {ModuleStop, &CRequester::OnStop},
    {6000, 1, &CRequester::OnSend},        {6000, 2, &CRequester::OnFire},
    {6000, 3, &CRequester::OnLockAndSend}, {LockOperationGranted, &CRequester::OnGranted},
    {ServiceReply, &CRequester::OnReply},  {},
};

// The factory handed to BringUp, which supplies the kernel, the owner and the name.
IModule* CreateRequester(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CRequester>(kernel, owner, name);
}

class ScenarioTest : public ::testing::Test {
 protected:
  // The order matters: the scenario is attached and the globals are set before the module comes
  // up, so the module's handlers find both from their first event.
  ScenarioTest() {
    scenario = new Scenario(host);
    g_scenario = scenario;
    g_host = &host;
    g_seen = Seen();
    module = host.BringUp(CreateRequester, "Requester");
  }
  // The module goes down first, while the scenario and the host it may still call exist. The
  // scenario goes next, and the host, being a member, is destroyed after this body. Deleting the
  // scenario earlier would leave g_scenario dangling during the module's stop.
  ~ScenarioTest() override {
    host.BringDown(module);
    delete scenario;
  }
  // The transcript lines from the first one that starts with `from`.
  std::vector<std::string> LinesFrom(const std::string& from) const {
    // The result runs to the end of the transcript, so comparing it with a list also proves that
    // nothing further was written. When no line has the prefix the result is empty, and the
    // comparison fails with the expected lines shown.
    const std::vector<std::string>& all = scenario->transcript.Lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind(from, 0) == 0) return {all.begin() + i, all.end()};
    return {};
  }
  // Runs a chunk that is expected to succeed and reports the Lua error if it does not. It returns
  // the outcome because a helper with a return value cannot use the fatal ASSERT macros; callers
  // wrap it in ASSERT_TRUE to stop the test.
  bool Run(const std::string& chunk) {
    std::string error;
    // The leading '=' tells Lua to use the rest of the chunk name as it stands, so an error reads
    // "test:2: ..." and does not quote the script.
    const bool ok = scenario->RunString(chunk, "=test", &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Declared as a member so that it outlives the destructor's body, where the module and the
  // scenario still need it.
  standin::Host host;
  // Owned by the fixture through a raw pointer, which lets the destructor delete it at a chosen
  // moment: after the module is down and before the host is destroyed.
  Scenario* scenario;
  IModule* module;
};

TEST_F(ScenarioTest, TheDefaultServerAnswersEachRequestWithItsOwnOperation) {
  // 42 is 0x2a, so the request starts 01 2a, and the transcript folds the 136 zero bytes after it,
  // 138 bytes in all. The reply is delivered after the event's line has been finished.
  ASSERT_TRUE(Run("host.event(6000, 1, 42)"));
  // The event's result ends its own line, before what the module did about it.
  EXPECT_EQ(LinesFrom("event"), (std::vector<std::string>{"event {6000, 1} 42 0 0 0 -> 1",
                                                          "request service 5: 01 2a (+136 zero)",
                                                          "reply op 1 result 0"}));
  // The server was handed the request the host's own log recorded.
  ASSERT_EQ(host.requests.requests.size(), 1u);
  // Read from the host's log and not from the transcript, so a fault in how the transcript prints
  // bytes cannot hide a wrong request.
  EXPECT_EQ(host.requests.requests[0].bytes[1], 42);
  EXPECT_EQ(g_seen.replies, 1);
  EXPECT_EQ(g_seen.result, 0);
}

// A script function of the tests' own: its arguments back, after a table with a field of each.
int EchoArguments(lua_State* L) {
  // The count is taken before the table is pushed, so n covers the arguments alone. The table then
  // sits at index n + 1, above them.
  const int n = lua_gettop(L);
  lua_createtable(L, 0, 0);
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, i);
    // After the push the value is on top and the table just below it, hence -2; lua_rawseti pops
    // the value again. A nil argument stores nothing: for the five arguments 7, "it's", true, nil
    // and a table, the result has the keys 1, 2, 3 and 5.
    lua_rawseti(L, -2, i);
  }
  // Moves the table from the top to the bottom of the stack. The results are then the table
  // followed by the untouched arguments, n + 1 values, which is why the script reads t, a, b in
  // that order.
  lua_insert(L, 1);
  return n + 1;
}

// Each call of a module's script function is a line: its arguments and results as Lua writes
// them, what happened during the call after it, and the same call done again folded into it.
TEST_F(ScenarioTest, ScriptFunctionCallsAreEchoedWithTheirResults) {
  // Registering under the module's id makes this one of the module's script functions, the kind of
  // call the transcript echoes.
  host.quorel.RegisterLuaFunction("EchoArguments", &EchoArguments, module->GetId());
  ASSERT_TRUE(Run(R"(
    host.note("before")
    local t, a, b = EchoArguments(7, "it's", true, nil, { x = 1, [2] = "two" })
    assert(a == 7 and b == "it's" and t[1] == 7)
    EchoArguments()
    EchoArguments()
    host.event(6000, 1, 3))"));
  // Points fixed here: integer keys print before names, whatever order the script wrote them in; a
  // table inside a returned table is shortened to {...}; and the two equal calls without arguments
  // share one line ending in "(2 times)". The last event is not folded, as it follows a different
  // line.
  EXPECT_EQ(
      LinesFrom("note: before"),
      (std::vector<std::string>{
          "note: before",
          "EchoArguments(7, \"it's\", true, nil, {[2] = \"two\", x = 1}) -> {[1] = 7, [2] = "
          "\"it's\", [3] = true, [5] = {...}}, 7, \"it's\", true, nil, {[2] = \"two\", x = 1}",
          "EchoArguments() -> {} (2 times)", "event {6000, 1} 3 0 0 0 -> 1",
          "request service 5: 01 03 (+136 zero)", "reply op 1 result 0"}));
}

// An error the scenario catches itself leaves the runner as it was: replies still arrive after
// the next action.
TEST_F(ScenarioTest, ACaughtErrorLeavesTheRunnerAsItWas) {
  // Fifty caught failures exceed the 40 levels of nested host actions the runner allows. If each
  // failure left its nesting level behind, the event after the loop would be refused; if one left
  // the runner thinking an action was still under way, the reply would not come before the note.
  ASSERT_TRUE(Run(R"(
    for i = 1, 50 do assert(not pcall(host.item, { cell = "x" })) end
    host.event(6000, 1, 42)
    host.note("after"))"));
  EXPECT_EQ(LinesFrom("event"), (std::vector<std::string>{"event {6000, 1} 42 0 0 0 -> 1",
                                                          "request service 5: 01 2a (+136 zero)",
                                                          "reply op 1 result 0", "note: after"}));
}

TEST_F(ScenarioTest, AScenarioCanReplaceTheServerOrAnswerNothing) {
  // The replacement server answers by the request's second byte, since Lua strings count from 1
  // and byte(2) is the p1 that OnSend stored. For 9 it returns service 5 and that byte as data,
  // giving "05 09"; for 0 it returns nil and no reply is sent.
  ASSERT_TRUE(Run(R"(
    function host.server(service, request)
      if request:byte(2) == 0 then return nil end
      return { result = -5, op = request:byte(1), data = string.char(service, request:byte(2)) }
    end
    host.event(6000, 1, 9)
    host.event(6000, 1, 0)
    host.reply{ result = 3, op = 7 })"));
  // One reply is counted out of two requests and a host.reply: the request with p1 of 0 went
  // unanswered, and CRequester returns 0 for operation 7 before it counts.
  EXPECT_EQ(g_seen.replies, 1);
  EXPECT_EQ(g_seen.result, -5);
  EXPECT_EQ(g_seen.data, "\x05");
  // The second request prints as "01 (+137 zero)" because its p1 byte is zero too and joins the
  // folded tail: 1 + 137 is the same 138 bytes as before.
  EXPECT_EQ(LinesFrom("reply"),
            (std::vector<std::string>{"reply op 1 result -5: 05 09", "event {6000, 1} 0 0 0 0 -> 1",
                                      "request service 5: 01 (+137 zero)", "reply op 7 result 3",
                                      "  (no module took it)"}));
}

// The two rows use both forms host.table accepts: fields set by byte offset, and a raw string. The
// server function notes its arguments and returns nothing, so no reply lines appear.
TEST_F(ScenarioTest, LockChecksBufferSendsAndTablesShowInTheTranscript) {
  // Buffer sends reach the server too, with their message type and the path's name.
  ASSERT_TRUE(Run(R"(
    function host.server(service, request, path)
      host.note(service .. " " .. #request .. " " .. tostring(path))
    end
    host.table(19, { { key = 3, size = 12, ints = { [4] = 500 }, bytes = { [8] = 7 } },
                     "\4\0\0\0\9" })
    host.event(6000, 3)
    host.grant()
    host.grant())"));
  // In the note, 22 is the message type given in place of a service number, 64 the message's
  // length and "buffer" the path. The second grant finds nothing pending, because the first one
  // used up the request.
  EXPECT_EQ(LinesFrom("table"),
            (std::vector<std::string>{"table 19: 2 rows", "event {6000, 3} 0 0 0 0 -> 1",
                                      "lock check op 24 type 0", "send type 22: 0e 01 (+62 zero)",
                                      "note: 22 64 buffer", "grant pending 24 -> 1",
                                      "grant pending (none)"}));
  // The lookup goes by the row's first four bytes, as a module would do it. 500 is 0x01F4, so the
  // integer set at offset 4 reads F4 01 00 00, and the byte set at offset 8 follows it.
  const int32_t key = 3;
  const uint8_t* row = host.cadrix.GetRecord(19, &key, 4);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 12),
            (std::vector<uint8_t>{3, 0, 0, 0, 0xF4, 1, 0, 0, 7, 0, 0, 0}));
  // Table 19's rows are 20 bytes: the host keeps the shorter ones zero-filled.
  std::vector<uint8_t> second(20, 0);
  // The raw row was five bytes: the key 4 in little-endian order and then 9. The other fifteen
  // bytes must come out as zeros.
  second[0] = 4;
  second[4] = 9;
  EXPECT_EQ(host.cadrix.Table(19).rows[1], second);
  EXPECT_EQ(host.cadrix.Table(19).rows[0].size(), 20u);
}

// Event 47 reaches a global Lua function found by the event's name, with the text turned into its
// arguments: "'x', 2" arrives as the string x and the number 2.
TEST_F(ScenarioTest, UIEventsCallTheHandlerNamedAfterTheEvent) {
  ASSERT_TRUE(Run(R"(
    function OnUpdateValue(text, n) host.note("handled " .. text .. " " .. n) end
    host.event(6000, 2))"));
  scenario->OnUIEvent(481, "unnamed");                 // the one id without a name
  // No handler of this name is defined, so a text that is not an argument list causes no error
  // line. The percent sign must come through unchanged, and the tab and the newline are written as
  // escapes so that the event keeps to one line.
  scenario->OnUIEvent(566, "%d\t\xc4\xe3\xba\xc3\n");  // GBK text, on one line
#if defined(_WIN32)
  // On Windows the four GBK bytes are expected as visible \x escapes, with the backslashes
  // themselves in the transcript; elsewhere they are converted to characters.
  const std::string gbk = "\\xc4\\xe3\\xba\\xc3";
#else
  const std::string gbk = "\xe4\xbd\xa0\xe5\xa5\xbd";  // in UTF-8
#endif
  EXPECT_EQ(LinesFrom("ui"),
            (std::vector<std::string>{"ui OnUpdateValue (47) \"'x', 2\"", "note: handled x 2",
                                      "ui #481 (481) \"unnamed\"",
                                      "ui OnUpdateFactoryDlg (566) \"%d\\t" + gbk + "\\n\""}));
}

// A UI event's text is the argument list of the handler's call: the values as the client's
// scripts receive them, or an error line when the text is not such a list.
TEST_F(ScenarioTest, AUIEventsTextIsTheHandlersArgumentList) {
  // The handler notes each value with its type, so the string "7" and the number 7 could not be
  // confused. It counts with select("#", ...), which includes nil values at the end, where the
  // length of a table would miss them.
  ASSERT_TRUE(Run(R"(
    function OnUpdateList(...)
      local seen = {}
      for i = 1, select("#", ...) do
        local v = select(i, ...)
        seen[i] = type(v) .. ":" .. tostring(v)
      end
      host.note("[" .. table.concat(seen, " ") .. "]")
    end)"));
  struct Case {
    const char* text;
    const char* line;  // what follows the event's own line
  };
  // Positions in the errors count bytes from 1. In "'O'Brien', 2" the string 'O' fills bytes 1 to
  // 3, so B stands at byte 4; in "1," the missing value is reported at byte 3, one past the end.
  // Number escapes are decimal: \65 is A, and \300 is too large because a byte ends at 255. A call
  // such as os.exit() is refused as a name and not run.
  const Case cases[] = {
      {"", "note: []"},
      {"7, -2, 0.5, 0x10, 1e3", "note: [number:7 number:-2 number:0.5 number:16 number:1000]"},
      {"'a', \"b c\", ''", "note: [string:a string:b c string:]"},
      {"'it\\'s', '\\65\\066\\n', '\\q'", "note: [string:it's string:AB\\n string:q]"},
      {"true, false, nil", "note: [boolean:true boolean:false nil:nil]"},
      // A name with a quote breaks its text; what is not a literal is no value.
      {"'O'Brien', 2", "  error: not an argument list: 'B' after a value at byte 4"},
      {"'open", "  error: not an argument list: unfinished string at byte 1"},
      {"'two\nlines'", "  error: not an argument list: unfinished string at byte 1"},
      {"1,", "  error: not an argument list: a value missing after ',' at byte 3"},
      {"os.exit()", "  error: not an argument list: a name where a value belongs at byte 1"},
      {"5x", "  error: not an argument list: malformed number at byte 1"},
      {"'\\300'", "  error: not an argument list: escape sequence too large at byte 1"},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.text);
    // The length is taken before the event, so each case looks only at the lines it added itself.
    const size_t before = scenario->transcript.Lines().size();
    scenario->OnUIEvent(48, c.text);
    const std::vector<std::string>& lines = scenario->transcript.Lines();
    // Exactly two lines: the event's own and one for the outcome. This must be fatal, because the
    // index below would otherwise run past the end when the handler or the error line is missing.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before + 1], c.line);
  }
}

// The functions for the other modules' hosts, the bag's locks, a cell's item, and replies
// some module acted on without taking them.
TEST_F(ScenarioTest, TheOtherModulesHostsAreSetFromTheScenario) {
  // host.units has two forms here. With a container, cell, total and locked count it changes that
  // item, so three units become five with two locked. With one number it sets the units that
  // display copies made later will have.
  ASSERT_TRUE(Run(R"(
    host.gate(false)
    host.scrolls{ found = true, entries = { 0x11223344, 7 } }
    host.attrNames{ [7] = "Strength", [9] = "Agility" }
    host.template{ id = 900, kind = 2, name = "Blade" }
    host.item{ cell = 4, template = 900, count = 3 }
    host.units(1, 4, 5, 2)
    host.units(1)
    local id, units = host.cell(1, 4)
    host.note(id .. " " .. units)
    host.cell(7, 0)
    host.reply{ op = 2 }
    host.reply{ op = 3 }
    host.note("two\nlines\tand a tab"))"));
  EXPECT_FALSE(host.exchangeGate.open);
  EXPECT_TRUE(host.tessen.scrollsFound);
  EXPECT_EQ(host.tessen.scrollEntries, (std::vector<uint32_t>{0x11223344, 7}));
  EXPECT_EQ(std::string(host.tessen.GetAttrName(9)), "Agility");
  IItemObject* blade = host.tessen.GetItemAt(kBag, 4);
  ASSERT_NE(blade, nullptr);
  EXPECT_EQ(blade->GetProp(kPropStackCount), 5);
  EXPECT_EQ(blade->GetProp(kPropLockedUnits), 2);
  // Creates an item after the script has run, to show that host.units(1) applies to new display
  // copies and not to the item in cell 4, which keeps its five units.
  EXPECT_EQ(host.tessen.CreateItem(0, 900)->GetProp(kPropStackCount), 1);
  // The marks are made straight on the container, outside any script action, so no action's end
  // writes them down. Collect() below brings them into the transcript, lock first and then unlock.
  host.tessen.ContainerAt(kBag)->MarkCell(4, 5);
  host.tessen.ContainerAt(kBag)->MarkCell(4, 0);
  scenario->Collect();
  // Operation 2 and operation 3 are both returned untaken by CRequester, yet only the second gets
  // "(no module took it)", as the first left a message behind. The note's newline and tab appear
  // as escapes, which keeps each entry on one line.
  EXPECT_EQ(LinesFrom("gate"),
            (std::vector<std::string>{
                "gate closed", "scrolls found, 2 entries", "item 900 in 1:4",
                "units 1:4 = 5 (2 locked)", "units of new display copies = 1",
                "cell 1:4: 900 \"Blade\" x5", "note: 900 5", "cell 7:0: empty",
                "reply op 2 result 0", "message 7", "reply op 3 result 0", "  (no module took it)",
                "note: two\\nlines\\tand a tab", "bag cell 4 locked (5)", "bag cell 4 unlocked"}));
}

// The library's platform tick is the stand-in's clock: host.clock moves both.
TEST_F(ScenarioTest, ThePlatformTickFollowsTheClock) {
  ASSERT_TRUE(Run("host.clock(25)"));
  EXPECT_EQ(platform::TickCount(), 25u);
  // Adding 4294967295 to 25 gives 2^32 + 24, which in 32 bits leaves 24. In effect the clock steps
  // back by one, a case that elapsed-time code must handle with unsigned subtraction.
  ASSERT_TRUE(Run("host.clock(4294967295)"));  // wraps at 2^32
  EXPECT_EQ(platform::TickCount(), 24u);
}

TEST_F(ScenarioTest, ErrorsNameTheScenarioFileAndLine) {
  struct Case {
    const char* what;
    const char* script;
    const char* error;  // after "<file>:"
  };
  // The cases run one after another in the same scenario, so functions set by one remain for the
  // next until they are replaced. A case that needs its own OnUpdateValue or host.server must
  // therefore define it itself. In "bad x" the x is the first argument of event 47, the text that
  // OnFire sends.
  const Case cases[] = {
      {"syntax", "host.note('a')\nhost.note(\n", "3: unexpected symbol near '<eof>'"},
      {"runtime", "local x\nx.y = 1\n", "2: attempt to index local 'x' (a nil value)"},
      {"host call", "\nhost.grant('x')\n",
       "2: bad argument #1 to 'grant' (number expected, got string)"},
      {"number out of range", "host.event(1e12, 1)\n",
       "1: bad argument #1 to 'event' (out of the 32-bit range)"},
      {"in a UI handler",
       "function OnUpdateValue(t)\n  error('bad ' .. t)\nend\nhost.event(6000, 2)\n", "2: bad x"},
      {"a handler's error that is not a text",
       "function OnUpdateValue() error({}) end\n\nhost.event(6000, 2)\n",
       "1: an error whose value is a table, not a text"},
      {"an event whose parameters are addresses", "\nhost.event(2700, 22, 0, 4096)\n",
       "2: host.event: p2 of {2700, 22} is an address (host.reply sends replies)"},
      {"a set-up field of the wrong type", "host.item{ cell = 1, equip = { quality = 'x' } }\n",
       "1: host.item equip: field 'quality' is a string, not a number"},
      {"an unknown set-up field", "host.template{ id = 5, nmae = 'x' }\n",
       "1: host.template: no field 'nmae'"},
      {"a reply without its operation", "host.reply{ result = 3 }\n",
       "1: host.reply: a reply needs op 0..255 (and result -32768..32767)"},
      {"in the server", "function host.server()\n  error('down')\nend\nhost.event(6000, 1)\n",
       "2: down"},
      {"a server answer of the wrong kind",
       "function host.server() return 5 end\nhost.event(6000, 1)\n",
       "2: host.server: the answer is not a reply table, bytes or nil"},
      {"a panel that does not open", "\n\nhost.open('Requester')\n",
       "3: host.open: no panel Requester"},
      // These two stay last: the one replaces the host table, the other uses up the steps.
      {"a replaced host table", "local h = host\nhost = nil\nh.event(6000, 1)\n",
       "3: host.server is not a function"},
      {"the step bound", "local n = 0\nwhile true do\n  n = n + 1\nend\n",
       "3: the scenario ran past its bound of 50000 steps (--max-steps)"},
  };
  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Lowered so that the endless loop in the last case ends quickly; the number appears in that
  // case's expected text, so the two must change together.
  scenario->maxSteps = 50000;
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    const std::string path = dir.path() + "/case.lua";
    // The same file is rewritten for each case, and its path becomes the chunk's name. That is why
    // the expected error below can be compared whole, from the path to the end.
    testing::WriteFile(path, c.script);
    std::string error;
    EXPECT_FALSE(scenario->RunFile(path, &error));
    EXPECT_EQ(error, path + ":" + c.error);
  }
}

// Hook callbacks of the tests' own: each notes the record it was given, and the widget draw
// shows what the transcript makes of the stand-in's records.
std::vector<std::string> g_hooks;

// Notes the source and target cells, then sets the cursor so that the transcript has an effect to
// show after the drop. Its result becomes the "-> 1" on the drop's line.
int DropHook(void* record, IWidget*) {
  const HookDropRecord r(record);
  g_hooks.push_back("drop " + std::to_string(r.sourceContainer()) + ":" +
                    std::to_string(r.sourceCell()) + " > " + std::to_string(r.targetContainer()) +
                    ":" + std::to_string(r.targetCell()));
  g_host->quorel.SetCursor("carry");
  return 1;
}
// Stands in for a module's frame drawing: it notes the widget, then opens an image, draws one
// frame of it and releases it within the same call, so each draw leaves no reference behind.
int FrameHook(void* record, IWidget* widget) {
  g_hooks.push_back("frame " + std::to_string(HookWidgetRecord(record).widget()) +
                    (widget != nullptr ? " with widget" : ""));
  IImage* image = g_host->render.OpenImage("glow.gsa", 0, 0, 0);
  // The frame comes from the number of notes so far, including the one just added. After one drop
  // the three draws see sizes 2, 3 and 4, so they draw frames 2, 3 and 0. This yields the expected
  // "x3 frames 2..3, 0": a rising run is shortened, and the jump back starts a new part.
  image->DrawFrame(0, 0, static_cast<int>(g_hooks.size()) % 4);
  image->Release();
  return 1;
}
// Notes what the closed box reported, then shows a message and a choice dialog. Both must appear
// after the "box 23 button 1 -> 1" line, since they happened during that action.
int BoxHook(void* record, IWidget*) {
  const HookMessageBoxRecord r(record);
  g_hooks.push_back("box " + std::to_string(r.boxId()) + " button " + std::to_string(r.button()) +
                    " style " + std::to_string(r.style()));
  g_host->oblen.ShowSystemMessage(1040, 0);
  g_host->tip.ShowChoiceDialog("Use a bound stone?", "Yes", "No", 9);
  return 1;
}

// Goes the other way from the module tests: the script plays the client, and the hooks registered
// in C++ receive its drops, frames and clicks.
TEST_F(ScenarioTest, TheClientsSideReachesTheHooksAndTheTranscriptShowsTheHostsRecords) {
  g_hooks.clear();
  host.quorel.RegisterUIHook(kHookCellDrop, DropHook, 7, kWorkGrid, 0, 0, 0);
  host.quorel.RegisterUIHook(kHookWidgetFrameDraw, FrameHook, 7, 5, 0, 0, 0);
  host.quorel.RegisterUIHook(kHookMessageBoxClosed, BoxHook, 7, 0, 0, 0, 0);
  // The box is opened before the script runs, with style 4 and id 23. host.box(23, 1) then closes
  // it with button 1, and the hook must get back the style that was given here.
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
  // 1e15 is too large for 32 bits but is held exactly by Lua's double, which represents whole
  // numbers up to 2^53. The value therefore has to reach the host's field without passing through
  // a 32-bit integer.
  EXPECT_EQ(host.tessen.money, 1000000000000000);
  EXPECT_EQ(host.actors.player.attributes[103], 65);
  EXPECT_EQ(host.hollin.npcId, 3);
  ASSERT_NE(host.tessen.ContainerAt(kBag)->GetItem(4), nullptr);
  EXPECT_EQ(host.tessen.ContainerAt(kBag)->GetItem(4)->GetProp(2), 2);
  EXPECT_EQ(host.tessen.ContainerAt(kBag)->GetItem(4)->GetView()->GetRefineLevel(), 5);
  EXPECT_EQ(host.clock.now, 25u);
  // The prefix includes the opening quote so that the search starts at the line where the box is
  // shown and cannot match the later "box 23 button 1".
  EXPECT_EQ(LinesFrom("box 23 \""),
            (std::vector<std::string>{
                "box 23 \"Refine it?\" style 4", "item 900 in 1:4", "drop 1:4 on 7:0 -> 1",
                "cursor Set:carry", "draw widget 5 x3", "draw glow.gsa x3 frames 2..3, 0",
                "box 23 button 1 -> 1", "message 1040",
                "choice dialog 9 \"Use a bound stone?\" [\"Yes\" | \"No\"]", "clock +25 = 25"}));
}

// A frame hook that notes the widget number and the rectangle it was drawn in.
int RectHook(void* record, IWidget* widget) {
  // Starts as all zeros, so a missing widget would be noted as 0,0,0,0 instead of as uninitialized
  // numbers.
  WidgetRect r{};
  if (widget != nullptr) widget->GetWidgetRect(&r);
  g_hooks.push_back(std::to_string(HookWidgetRecord(record).widget()) + "@" + std::to_string(r.x) +
                    "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                    std::to_string(r.h));
  return 0;
}

TEST_F(ScenarioTest, WidgetListsImagesCountersAndSkillRecords) {
  g_hooks.clear();
  // This hook is registered with 0 where the test above passes widget 5, and it is called for 57
  // and 58 alike.
  host.quorel.RegisterUIHook(kHookWidgetFrameDraw, RectHook, 7, 0, 0, 0, 0);
  // Opened before the script describes the image, while late.gsa is opened afterwards. host.image
  // must reach both: the object that already exists and the one still to come.
  IImage* early = host.render.OpenImage("early.gsa", 0, 0, 0);  // loaded before the scenario
  ASSERT_TRUE(Run(R"(
    host.widget(57, 1, 2, 30, 40)
    host.draw({ 57, 58 }, 2)
    host.draw(57, 0/0)
    host.draw(57, -1)
    host.image("early.gsa", 12, 8, 5)
    host.image("late.gsa", 3, 4, 6)
    host.counters{ value = 120, level = 3, points = 45 }
    host.counters{ skill = 7, level = 2 }
    host.skillRecord(38947003, { ints = { [154] = 300 } }))"));
  // Drawing a list for two frames goes through the whole list once per frame, hence 57, 58, 57,
  // 58. The counts 0/0 (not a number) and -1 add no entries. Widget 58 was given no place and
  // reports zeros.
  EXPECT_EQ(g_hooks,
            (std::vector<std::string>{"57@1,2,30,40", "58@0,0,0,0", "57@1,2,30,40", "58@0,0,0,0"}));
  // The two draws with unusable counts are both written as x0, so they are equal lines and fold
  // into one.
  EXPECT_EQ(LinesFrom("draw"),
            (std::vector<std::string>{"draw widgets 57, 58 x2", "draw widget 57 x0 (2 times)"}));
  EXPECT_EQ(early->FrameCount(), 5);
  EXPECT_EQ(early->GetWidth(), 12);
  EXPECT_EQ(host.render.OpenImage("late.gsa", 0, 0, 0)->FrameCount(), 6);
  // Counters set without a skill number are read back here under 38947; those set with skill = 7
  // change that skill alone and leave the level of 3 in place.
  EXPECT_EQ(host.counterA.GetValueOf(38947), 120);
  EXPECT_EQ(host.counterA.GetLevelOf(38947), 3);
  EXPECT_EQ(host.counterA.GetLevelOf(7), 2);
  EXPECT_EQ(host.counterB.points, 45);
  // Fatal, because the next line indexes into the record. The script named one integer only, yet
  // the record must have its full length.
  ASSERT_EQ(host.skillData.records[38947003].size(), 850u);  // a whole record
  EXPECT_EQ(host.skillData.records[38947003][155], 1);       // 300 = 0x12c
  // A list with something other than a number in it must stop the scenario with an error and not
  // be skipped or read as 0.
  std::string error;
  EXPECT_FALSE(scenario->RunString("host.draw({ 57, 'x' })", "=t", &error));
  EXPECT_NE(error.find("a list of widget numbers"), std::string::npos) << error;
}

// Named record fields land at their record's bytes, little-endian at their widths; the
// offsets here are written out as the independent check of the runner's rows.
TEST_F(ScenarioTest, NamedRecordFieldsLandAtTheirBytes) {
  // An empty {} in a list keeps its place: the entry is left zero and the following fields land in
  // the second one. The raw bytes entry is applied after the named fields, so [795] = 7 replaces
  // the high byte of equipLevel's fe ff and leaves fe 07.
  ASSERT_TRUE(Run(R"(
    host.template{ id = 5, kind = 2, refinable = 1, equipLevel = -2, refinePriceBase = 345,
                   blessRangeKeys = { 700, -1 }, memberName = "Rin", repairable = true,
                   gemAttrs = { {}, { attribute = 3, type = 1, value = 0x1234 } }, bytes = { [795] = 7 } }
    host.item{ cell = 4, template = 5,
               equip = { level = 1, skillWord = 0x01020304, blessCount = 1,
                         bless = { { attribute = 7, type = 1, value = 90 } } },
               state = { refineLevel = -3, askBound = true, equipSecondsLeft = -1,
                         reserves = { { current = 5, total = 1000, perUse = 0x102 } },
                         holeEntries = { {}, { hole = 1, state = 2, attribute = 3, value = 4 } } } }
    host.skillRecord(38947003, { cost = 300, entries = { {}, { id = 5125, type = 2, value = -50 } } }))"));
  // The record is a pointer to the start of a template, an item state or a skill record, and the
  // offset counts from there. Only as many bytes as the case lists are compared.
  struct Case {
    const char* what;
    const uint8_t* record;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const uint8_t* t = host.tessen.GetTemplate(5);
  IItemObject* item = host.tessen.GetItemAt(kBag, 4);
  // These checks are fatal because the cases below add offsets to these pointers and read through
  // them.
  ASSERT_NE(t, nullptr);
  ASSERT_NE(item, nullptr);
  const uint8_t* st = item->GetState();
  const uint8_t* skill = host.skillData.records[38947003].data();
  // The equipment record starts at state byte 16, so its level, at record byte 9, shares state
  // byte 25 with refineLevel, and blessCount, at record byte 65, is state byte 81. Examples of the
  // widths: 345 is 0x159 and gives 59 01 00 00, 1000 is 0x3e8 and gives e8 03 00 00, 5125 is
  // 0x1405 and gives 05 14, and -50 in four bytes is ce ff ff ff.
  const Case cases[] = {
      {"refinable", t, 771, {1}},
      {"equipLevel, then a raw byte over its high half", t, 794, {0xfe, 7}},
      {"refinePriceBase", t, 854, {0x59, 0x01, 0, 0}},
      {"blessRangeKeys", t, 1912, {0xbc, 0x02, 0, 0, 0xff, 0xff, 0xff, 0xff}},
      {"memberName with its NUL", t, 28, {'R', 'i', 'n', 0}},
      {"repairable from a boolean", t, 774, {1}},
      {"gemAttrs: the second entry", t, 592, {0, 0, 0, 0, 3, 1, 0x34, 0x12}},
      {"equip level", st, 25, {0xfd}},  // the state's refineLevel is written after it
      {"equip skillWord", st, 195, {4, 3, 2, 1}},
      {"equip blessCount and bless", st, 81, {1, 7, 1, 90, 0}},
      {"askBound from a boolean", st, 90, {1}},
      {"equipSecondsLeft", st, 183, {0xff, 0xff, 0xff, 0xff}},
      {"reserves", st, 43, {5, 0, 0, 0, 0xe8, 0x03, 0, 0, 2, 1, 0}},
      {"holeEntries: the second entry", st, 227, {1, 2, 3, 0, 4, 0}},
      {"skill cost", skill, 154, {0x2c, 0x01, 0, 0}},
      {"skill entries: the second", skill, 775, {0x05, 0x14, 0, 2, 0xce, 0xff, 0xff, 0xff}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    EXPECT_EQ(std::vector<uint8_t>(c.record + c.offset, c.record + c.offset + c.bytes.size()),
              c.bytes);
  }
}

// Runs the real program as a child process, unlike the tests above, which run the scenario inside
// this one. It covers a good run, opening a panel and a failing script.
TEST(HostProgram, RunsTheBundledScenarioAndReportsAFailingOne) {
  const std::string program = GEARLOOM_HOST_PROGRAM;
  const testing::ProgramRun run =
      testing::RunProgram(program + " " + GEARLOOM_SOURCE_DIR "/scenarios/startup.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  // The leading newline ties each text to the start of a line. The texts are looked for
  // separately, so their order is not checked. The last has no newline at its end because the
  // program writes more on that line.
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
  // Status 2 stands for a scenario that failed. The message is searched for in the run's output,
  // so RunProgram's output includes what the program writes to stderr.
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.output.find("\nscenario error: broken.lua:3: attempt to call field 'nothing'"),
            std::string::npos)
      << broken.output;
}

// host.open opens every panel the host opens, each the way the host does: through the
// module's own operation, or by the NPC service whose argument picks it.
TEST(HostProgram, HostOpenOpensEachModulesPanelItsOwnWay) {
  struct Case {
    const char* call;
    const char* lines;  // what follows the "open ..." line
  };
  // The order is part of the test, since all calls go into one script and panels stay open between
  // them. EquipBeset has to follow EquipCardDecompose, whose open panel is the reason for its
  // refusal. EquipCardDecompose is called without a number and is shown with 0.
  const Case cases[] = {
      {"host.open('EquipAttrRepair', 0)",
       "open EquipAttrRepair 0\n  npc service 83 -> 1\nui OnOpenEquipRepairDlg (433) \"1\"\n"},
      {"host.open('EquipAttrMerge', 0)",
       "open EquipAttrMerge 0\n  npc service 121\nui OnOpenEquipMergeDlg (440) \"1\"\n"},
      {"host.open('EquipGodBlessCast', 0)",
       "open EquipGodBlessCast 0\n  npc service 90\nui OnOpenGodBlessCastDlg (439) \"1\"\n"},
      {"host.open('EquipSplit', 0)",
       "open EquipSplit 0\n  npc service 61\nwidget UI.quorel.SplitDlg_Refine property 209 = 1\n"},
      {"host.open('EquipSplit', 1)",
       "open EquipSplit 1\n  npc service 60\nwidget UI.quorel.SplitDlg_Material property 209 = "
       "1\n"},
      {"host.open('EquipEmbroider', 2)",
       "open EquipEmbroider 2\n  npc service 107 -> 1\nui OnOpenEquipEmBroid (490) \"2,1\"\n"},
      {"host.open('EquipCardDecompose')",
       "open EquipCardDecompose 0\nplayer Enter:48\nui OnOpenStoneDecompose (487) \"1\"\n"},
      // Its own operation refuses while the decompose panel is open.
      {"host.open('EquipBeset')", "open EquipBeset 0\ntip \"Close the other panel first.\"\n"},
  };
  std::string script = "host.player{ level = 60 }\n";
  for (const Case& c : cases) script += std::string(c.call) + "\n";
  script += "host.open('EquipSplit', 2)\n";  // no third split dialog
  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  testing::WriteFile("panels.lua", script);
  const testing::ProgramRun run =
      testing::RunProgram(std::string(GEARLOOM_HOST_PROGRAM) + " panels.lua");
  // Even a correct run ends with status 2, because the last call is meant to fail.
  EXPECT_EQ(run.status, 2) << run.output;
  // Each search starts where the previous case was found, which checks the order of the panels as
  // well as their lines. It starts at the match and not after it, so the newline that ends one
  // case may also begin the next. A case not found leaves the position alone, and the later ones
  // are still checked.
  size_t at = 0;
  for (const Case& c : cases) {
    CASE_TRACE(c.call);
    const size_t found = run.output.find(std::string("\n") + c.lines, at);
    EXPECT_NE(found, std::string::npos) << run.output;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(run.output.find("\nscenario error: panels.lua:10: host.open: no panel EquipSplit 2\n"),
            std::string::npos)
      << run.output;
}

// The bundled scenarios of the attribute modules, each on its main path.
TEST(HostProgram, RunsTheAttributeModulesScenarios) {
  // Each entry in lines may span several transcript lines, which then have to follow each other
  // directly; separate entries may appear in any order. The texts in absent must not occur
  // anywhere in the output.
  struct Case {
    const char* file;
    std::vector<const char*> lines;
    std::vector<const char*> absent;
  };
  // "took it" in an absent list rules out the "(no module took it)" line, so each reply in that
  // scenario has to reach a module. exchange.lua cannot ask for this, as its reply of operation 11
  // goes untaken; it rules out "message 5413", which covers 54130 to 54139. In godbless.lua the
  // button is not yet enabled again at clock 500, but is at 1001.
  const Case cases[] = {
      {"repair.lua",
       {"\nnpc service 83 -> 1\nui OnOpenEquipRepairDlg (433) \"1\"\n"
        "note: the repair dialog opens (1)\nRepairSetMode(1)\nplayer Enter:2\n",
        "\nuse 1:5 -> 1\nbag cell 5 locked (1)\n",
        "\ncell 7:0: copy of template 30010001 \"Ashwood Blade\" x1 (of 1:5)\nRepairRequest()\n"
        "send type 22: 0e 01 ff 05 01 (+59 zero)\nreply op 14 result 0\n"
        "message 54164 (repaired)\nbag cell 5 unlocked\ncell 7:0: empty\n",
        "\nclock +1000 = 6000\nRepairRequest()\nmessage 54162 (too soon after the last repair)\n"
        "RepairCancel(0)\nbag cell 5 unlocked\nRepairSetMode(0)\nplayer Leave:2\n"},
       {"took it"}},
      {"transfer.lua",
       {"\nui OnOpenEquipMergeDlg (440) \"1\"\n",
        "\nuse 1:9 -> 1\nui EnableEquipMergeButton (446) \"1\"\n"
        "request service 5: 1a 01 ff 04 01 01 ff 09 01 (+129 zero)\n"
        "ui OnUpdateNeedCharm (447) \"'Quality Scroll/C00",
        "\nreply op 26 result 0: ", "\ndraw cell 1650:2 -> 1\ndraw items x1\n",
        "\nchoice dialog -1 ", "\nchoose -1 1 -> 1\nposted {3100, 6} by ",
        "\nconfirm -1 1 -> 1\n"
        "request service 121: 19 01 ff 04 01 01 ff 09 01 02 08 1e ff 01 00 1f ff 01 (+120 zero)\n"
        "reply op 25 result 0\neffect \"KV60_31103.eff\"\n"
        "ui EnableEquipMergeButton (446) \"0\"\n"},
       {"took it"}},
      {"godbless.lua",
       {"\nui OnOpenGodBlessCastDlg (439) \"1\"\nlua_EquipGodBlessCast_OpenUI()\nuse 1:3 -> 1\n"
        "ui OnShowCurrentGodBless (442) ",
        "\nui EnableGodBlessButton (441) \"1\"\nevent {2600, 1301} 66300 0 0 0 -> 1\n",
        "\nrequest service 90: 0f 01 ff 08 01 01 ff 03 01 (+129 zero)\n"
        "reply op 15 result 0: 01 09 02 0c\neffect \"KV60_31103.eff\"\n"
        "clock +500 = 500\ndraw cell 1652:0 -> 1\neffect move 1 to 16,16\n",
        "\nclock +501 = 1001\ndraw cell 1652:0 -> 1\neffect move 1 to 16,16\n"
        "ui EnableGodBlessButton (441) \"1\"\n"
        "ui OnShowLatestGodBless (443) \"'/C66Agility",
        "\nui OnShowGodBlessBtn (444) \"2\"\n",
        "\nrequest service 90: 1b 01 ff 03 01 02 (+132 zero)\nreply op 27 result 0\n"},
       // The exchange's gate is shut: the bag use is the god-bless dialog's alone.
       {"took it", "message 54137"}},
      {"exchange.lua",
       {"\ngate closed\nuse 1:4\ngate open\nuse 1:4\n"
        "request service 5: 0c 02 5a 62 02 01 01 04 01 (+129 zero)\nreply op 12 result 0: ",
        "\nui tradeNPC_EquipExchangeCutOff (111) \"'Iron Ore/C00",
        "\ncell 95:2: copy of template 40000001 \"Bronze Mail\" (of 1:4)\n"
        "cell 95:3: 40000002 \"Silver Mail\" x0\ncell 95:8: 20000001 \"Iron Ore\" x3\n"
        "cell 95:9: 20000002 \"Silk\" x3\ncell 95:10: 20000011 \"Polish\" x4\nDoEquipUpdate()\n"
        "request service 5: 0b 02 5a 62 02 01 01 04 01 (+129 zero)\n"
        "reply op 11 result 0\n  (no module took it)\nreply op 99 result 20010\n"
        "message 20010 (the server's refusal)\nOnEndUpgrade()\n"
        "ui tradeNPC_EquipExchangeCutOff (111) \"'', ''\"\n",
        "\ncell 95:8: empty\n"},
       {"message 5413"}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.file);
    const testing::ProgramRun run = testing::RunProgram(
        std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/" + c.file);
    // Fatal: without a successful run, the searches below would only repeat the same failure for
    // each line.
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : c.lines)
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    for (const char* text : c.absent)
      EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    EXPECT_NE(run.output.find("\nstopped 17 modules; 0 subscriptions left"), std::string::npos);
  }
}

// A run of the stand-in host program with these arguments, its stderr apart from its stdout
// (where the shell can keep them apart; on Windows both are in each).
struct ProgramRun {
  // Stays -1 until a run has filled it in, so a result that was never set cannot pass for success.
  // This type is separate from testing::ProgramRun, which has no field for stderr.
  int status = -1;
  std::string output, errors;
};
#if defined(_WIN32)
// Tells the command-line test whether it may demand an empty stderr. On Windows errors is a copy
// of the combined output, so that demand would fail on good runs.
constexpr bool kErrorsApart = false;
#else
constexpr bool kErrorsApart = true;
#endif
// Runs the host program with an argument string that is placed in the command as it is, so the
// caller separates the arguments with spaces.
ProgramRun RunWithErrors(const std::string& arguments) {
  ProgramRun run;
#if defined(_WIN32)
  const testing::ProgramRun both =
      testing::RunProgram(std::string(GEARLOOM_HOST_PROGRAM) + " " + arguments);
  run.output = run.errors = both.output;
  run.status = both.status;
#else
  // One file per test process: CTest runs tests side by side in one folder.
  const std::string errors = "program-errors-" + std::to_string(getpid()) + ".txt";
  // The parentheses group the program with its own 2> redirection, so stderr goes to the file
  // whatever RunProgram does with the streams of the command as a whole.
  const testing::ProgramRun out = testing::RunProgram("(" + std::string(GEARLOOM_HOST_PROGRAM) +
                                                      " " + arguments + " 2>" + errors + ")");
  run.output = out.output;
  run.status = out.status;
  // If the file cannot be opened, errors stays empty; a test that expects an error text then fails
  // at its own search.
  if (FILE* f = std::fopen(errors.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.errors.append(buf, n);
    std::fclose(f);
  }
  // Removed after reading, since the same process uses this name again for its next run and the
  // folder is shared with other tests.
  std::remove(errors.c_str());
#endif
  return run;
}

// The whole transcript of one bundled scenario: each script call echoed with its result on its
// line, each action's result on the action's line, a repeated line folded with its count, the
// message named beside its number, the animation's draws a line per image.
TEST(HostProgram, TheCardComposeTranscriptReadsAsItHappened) {
  const ProgramRun run = RunWithErrors(GEARLOOM_SOURCE_DIR "/scenarios/card-compose.lua");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  const size_t start = run.output.find("\n== scenario ");
  ASSERT_NE(start, std::string::npos) << run.output;
  // Drops everything up to the end of the "== scenario" line, so neither the startup output nor
  // the rest of that header is compared. The search starts at start + 1 to pass over the newline
  // that the match itself begins with.
  const std::string transcript = run.output.substr(run.output.find('\n', start + 1) + 1);
  // The whole text is compared, so an added, missing or reordered line fails. In the request of
  // service 14, the groups 01 ff 0a 02, 01 ff 0b 01, 01 ff 0c 01 and 01 ff 1e 01 name bag cells
  // 10, 11, 12 and 30 in hexadecimal with the units taken: two cards from the first stack, one
  // from each of the next two, and the charm. The cost stays 0 until the fourth card is in and
  // then becomes 2000.
  EXPECT_EQ(transcript,
            "item 3100510 in 1:10\n"
            "item 3100510 in 1:11\n"
            "item 3100510 in 1:12\n"
            "item 21400005 in 1:30\n"
            "table 10: 1 rows\n"
            "table 19: 1 rows\n"
            "open EquipCardCompose 1\n"
            "player Enter:5\n"
            "ui OnOpenEquipComposeDlg (68) \"1\"\n"
            "note: two cards from the stack of two; a third is not taken, dropped twice\n"
            "drop 1:10 on 7:0 -> 1\n"
            "ui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n"
            "lua_CardCompose_GetCost() -> 0\n"
            "note: cost 0\n"
            "drop 1:10 on 7:1 -> 1\n"
            "ui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n"
            "lua_CardCompose_GetCost() -> 0\n"
            "note: cost 0\n"
            "drop 1:10 on 7:2 (2 times)\n"
            "note: two cards used\n"
            "use 1:11 -> 1\n"
            "ui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n"
            "lua_CardCompose_GetCost() -> 0\n"
            "note: cost 0\n"
            "use 1:12 -> 1\n"
            "ui OnUpdateEquipCompose (69) \"1, 3, 0, 'Compose Charm'\"\n"
            "lua_CardCompose_GetCost() -> 2000\n"
            "note: cost 2000\n"
            "draw cell 7:4 -> 1\n"
            "draw items x1\n"
            "tooltip 7:4 \"\"\n"
            "lua_CardCompose_GetInfo() -> {composeCost = 300, composeFlat = 50, composeLevel = 3, "
            "composePerMille = 100, composePoints = 45, composeValue = 120}\n"
            "note: info: points 45, cost 300, flat 50, per mille 100, value 120, level 3\n"
            "note: compose\n"
            "lua_CardCompose_Start(true, 0)\n"
            "posted {4200, 16} by 103 (Ex): 0xe7ad700b 0 0 0 0\n"
            "draw widgets 57, 58 x120\n"
            "request service 14: 05 01 04 00 01 ff 0a 02 01 ff 0b 01 01 ff 0c 01 01 ff 1e 01 00 00 "
            "00 00 00 00 00 00 02 (+109 zero)\n"
            "reply op 5 result 0\n"
            "ui OnUpdateEquipCompose (69) \"1, 3, 0, 'Compose Charm'\"\n"
            "lua_CardCompose_GetCost() -> 2000\n"
            "note: cost 2000\n"
            "message 20109 (composed)\n"
            "posted {4200, 16} by 103 (Ex): 0x7a9981f0 0 0 0 0\n"
            "ui OnUpdateEquipCompose (69) \"0, 0, 0, 0\"\n"
            "lua_CardCompose_GetCost() -> 0\n"
            "note: cost 0\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposestart.gsa x21 frames 0..5\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposework.gsa x50 frames 0..5\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposeglow.gsa x9 frames 0..2\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposesuccess.gsa x37 frames 0..9\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposeafter.gsa x9 frames 0..2\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposefinish1.gsa x21 frames 0..5\n"
            "draw Res\\UIRes\\ExEquipDlg\\cardcomposefinish2.gsa x21 frames 0..5\n"
            "lua_CardCompose_IsIdle() -> 1\n"
            "note: idle 1\n"
            "lua_CardCompose_Confirm()\n"
            "request service 5: 07 ff (+136 zero)\n"
            "reply op 7 result 0\n"
            "ui OnDoCardCompose (246) \"\"\n"
            "note: composed\n"
            "player Leave:5\n"
            "stopped 17 modules; 0 subscriptions left, 17 released through the owner\n");
}

// Malformed scenarios: each stops with its file and line, the program exits with status 2, and
// the modules come down cleanly (no sanitizer report under the asan preset).
TEST(HostProgram, AMalformedScenarioStopsAtItsLine) {
  // Repair mode with a blade in the repair cell: the next RepairRequest() reaches the server.
  const std::string ready =
      "host.template{ id = 5, kind = 2 }\nhost.item{ cell = 5, template = 5 }\n"
      "host.clock(5000)\nRepairSetMode(1)\nhost.use(1, 5)\n";
  // Every case runs in a program of its own, so scripts may break globals or use up a bound
  // without affecting the next one.
  struct Case {
    const char* what;
    std::string script;
    // Goes directly in front of the file name, so an option text that is not empty must end with a
    // space.
    const char* options;
    const char* error;  // after "case.lua:"
  };
  // A script that ends in error('done') checks that the lines before it are accepted: its own
  // error has to be the one reported, at its own line. The os.exit cases show that a script cannot
  // choose the program's exit status, since os.exit(3) and os.exit(true) must also end with 2, and
  // that pcall does not hold the exit back. Sizes are tested just past the limit: 8 + 256 = 264
  // bytes against 263, and 10254 against 10253.
  const Case cases[] = {
      {"a reply's address from a number", "host.event(2700, 22, 0, 4096)\n", "",
       "1: host.event: p2 of {2700, 22} is an address (host.reply sends replies)"},
      {"an item's address from a number", "host.note('x')\nhost.event(3300, 17, 4096, 8)\n", "",
       "2: host.event: p1 of {3300, 17} is an address (host.pick and host.useOn make them)"},
      {"a handler looked up under strict globals",
       "setmetatable(_G, { __index = function(_, k) error('undeclared ' .. k, 2) end })\n"
       "host.npc(83)\nhost.note(missing)\n",
       "", "3: undeclared missing"},
      {"a server answer without its operation",
       "function host.server() return { result = 0 } end\n" + ready +
           "RepairRequest()\nhost.note('after')\n",
       "", "7: host.server: the answer is not a reply table, bytes or nil"},
      {"a server answer of the wrong kind",
       "function host.server() return 5 end\n" + ready + "RepairRequest()\n", "",
       "7: host.server: the answer is not a reply table, bytes or nil"},
      {"a replaced host table", ready + "host = nil\nRepairRequest()\n", "",
       "7: host.server is not a function"},
      {"a bad template field", "host.template{ id = 5, level = 'high' }\n", "",
       "1: host.template: field 'level' is a string, not a number"},
      {"a misspelt field of an inline template",
       "host.item{ cell = 1, template = { id = 7, nme = 'x' } }\n", "",
       "1: host.item template: no field 'nme'"},
      {"a handler raising something not a text",
       "function OnOpenEquipRepairDlg() error({}) end\nhost.npc(83)\n", "",
       "1: an error whose value is a table, not a text"},
      {"a table raised at the top", "host.note('a')\nerror({ code = 5 })\n", "",
       "2: an error whose value is a table, not a text"},
      {"error() without a message", "host.note('a')\n\nerror()\n", "",
       "3: an error without a message"},
      {"a yield at the top", "host.note('a')\ncoroutine.yield(1)\n", "",
       "2: attempt to yield across metamethod/C-call boundary"},
      {"a handler that recurses until the C stack runs out",
       "local t = setmetatable({}, { __index = function(t, k) return t[k] end })\n"
       "function OnOpenEquipRepairDlg() return t.x end\nhost.npc(83)\n",
       "", "1: C stack overflow"},
      {"os.exit", "host.note('a')\nos.exit(3)\nhost.note('b')\n", "",
       "2: os.exit(3) ended the scenario"},
      {"os.exit caught by pcall", "\nprint(pcall(os.exit))\nhost.note('b')\n", "",
       "2: os.exit() ended the scenario"},
      {"os.exit in a handler", "function OnOpenEquipRepairDlg() os.exit(true) end\nhost.npc(83)\n",
       "", "1: os.exit(0) ended the scenario"},
      // The runner's C++ objects are alive while these are read: the errors leave none behind.
      {"host.call refusing an argument", "host.call('EquipSuit', 'BindShortcut', 'x')\n", "",
       "1: bad argument #3 to 'call' (number expected, got string)"},
      {"a metatable that raises on a host.item table",
       "local raising = { __index = function() error('read') end }\n"
       "host.item(setmetatable({ cell = 1, equip = setmetatable({}, raising),\n"
       "  traits = setmetatable({}, raising) }, raising))\nerror('done')\n",
       "", "4: done"},
      {"a raising __gc while host actions run",
       "local p = newproxy(true)\ngetmetatable(p).__gc = function() error('collected') end\n"
       "p = nil\nfor i = 1, 20000 do host.listRow('list', i); local t = { i, tostring(i) } end\n",
       "", "2: collected"},
      // The server's answers are of the size their kind has: zero-filled where they are shorter
      // (the modules read no further), an error where they are longer.
      {"a suit list shorter than its count byte says",
       "host.serverMessage('\\0\\0\\8\\37\\0\\0\\0\\127')\nhost.serve()\nerror('done')\n", "",
       "3: done"},
      {"a suit list longer than its records",
       "host.serverMessage('\\0\\0\\8\\37\\0\\0\\0\\1' .. string.rep('\\0', 256))\n", "",
       "1: host.serverMessage: 264 bytes, more than the 263 of its kind"},
      {"an exchange row shorter than its layout",
       "host.template{ id = 1, kind = 2 }\nhost.item{ container = 95, cell = 1, template = 1 }\n"
       "host.item{ cell = 4, template = 1 }\nhost.table(37, { '\\1\\0\\0\\0' })\nhost.use(1, 4)\n"
       "error('done')\n",
       "", "6: done"},
      {"a table row longer than its layout", "\nhost.table(37, { { size = 150, key = 1 } })\n", "",
       "2: host.table 37 row 1: 150 bytes, more than the table's 146"},
      {"a record longer than a record", "host.record(string.rep('x', 10254))\n", "",
       "1: host.record: 10254 bytes, more than a record's 10253"},
      // Each line is four instructions and an action: five steps; the third line is past ten.
      {"the bound counts exactly", "host.note('a')\nhost.note('b')\nhost.note('c')\n",
       "--max-steps 10 ", "3: the scenario ran past its bound of 10 steps (--max-steps)"},
      {"frames count against the bound", "host.frame(16, 1000000)\n", "--max-steps 1000 ",
       "1: the scenario ran past its bound of 1000 steps (--max-steps)"},
      {"an endless loop", "local n = 0\nwhile true do n = n + 1 end\n", "--max-steps 100000 ",
       "2: the scenario ran past its bound of 100000 steps (--max-steps)"},
      {"endless host actions", "while true do host.clock(1) end\n", "--max-steps 100000 ",
       "1: the scenario ran past its bound of 100000 steps (--max-steps)"},
      {"a handler that calls itself through the module",
       "function OnOpenEquipRepairDlg() host.npc(83) end\nhost.npc(83)\n", "",
       "1: host actions nested more than 40 deep"},
      {"endless replies",
       "host.template{ id = 1, kind = 2 }\nhost.item{ container = 95, cell = 1, template = 1 }\n"
       "host.item{ cell = 4, template = 1 }\n"
       "host.table(37, { { size = 146, key = 1, ints = { [4] = 1 } } })\n"
       "host.table(9, { { size = 4, key = 1 } })\nlocal n = 0\n"
       "function tradeNPC_EquipExchangeCutOff() n = n + 1; if n == 4 then n = 0; host.use(1, 4) "
       "end end\nhost.use(1, 4)\n",
       "--max-steps 20000 ", "7: the scenario ran past its bound of 20000 steps (--max-steps)"},
      {"endless memory", "local s = 'x'\nwhile true do s = s .. s end\n", "",
       "2: the scenario's script memory passed 256 MB"},
      {"endless memory in a handler",
       "function OnOpenEquipRepairDlg()\n  local s = 'x'\n  while true do s = s .. s end\nend\n"
       "host.npc(83)\n",
       "", "3: the scenario's script memory passed 256 MB"},
      {"an unknown item state field",
       "host.item{ cell = 1, template = 5, state = { refineLvl = 3 } }\n", "",
       "1: host.item state: no field 'refineLvl'"},
      {"an unknown field of a list's entry",
       "host.item{ cell = 1, state = { reserves = { { current = 1, totl = 2 } } } }\n", "",
       "1: host.item state reserves: no field 'totl'"},
      {"a template field past its width", "host.template{ id = 5, equipLevel = 40000 }\n", "",
       "1: host.template: field 'equipLevel' is 40000, not a whole number in -32768 .. 32767"},
      {"an unsigned field below 0",
       "host.item{ cell = 1, template = { id = 5, refinable = -1 } }\n", "",
       "1: host.item template: field 'refinable' is -1, not a whole number in 0 .. 255"},
      {"a fraction for a field", "host.item{ cell = 1, equip = { level = 1.5 } }\n", "",
       "1: host.item equip: field 'level' is 1.5, not a whole number in -128 .. 127"},
      {"a skill record field past its width",
       "host.skillRecord(1, { entries = { { value = 2 ^ 31 } } })\n", "",
       "1: host.skillRecord entries: field 'value' is 2147483648, not a whole number in "
       "-2147483648 .. 2147483647"},
      {"a text longer than its field", "host.template{ id = 5, memberName = 'Bartholomew' }\n", "",
       "1: host.template: field 'memberName' is 11 bytes, longer than its 7"},
      {"a list longer than its field", "host.template{ id = 5, blessRangeKeys = { 1, 2, 3 } }\n",
       "", "1: host.template: field 'blessRangeKeys' holds 3 entries, more than its 2"},
      {"a number for a list", "host.item{ cell = 1, state = { refineAttrs = 4 } }\n", "",
       "1: host.item state: field 'refineAttrs' is a number, not a list"},
      {"a precompiled chunk",
       "local f = loadstring(string.dump(function() end))\nassert(f, 'refused')\n", "",
       "2: refused"},
  };
  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    testing::WriteFile("case.lua", c.script);
    const ProgramRun run = RunWithErrors(std::string(c.options) + "case.lua");
    EXPECT_EQ(run.status, 2) << run.output << run.errors;
    // The newline at the end makes the match run to the end of the message, so an error with more
    // text after the expected part does not pass.
    EXPECT_NE(run.errors.find(std::string("scenario error: case.lua:") + c.error + "\n"),
              std::string::npos)
        << run.errors;
    // The modules must be stopped and their subscriptions gone after a failure too, including
    // those where the script hit its step or memory bound.
    EXPECT_NE(run.output.find("\nstopped 17 modules; 0 subscriptions left"), std::string::npos);
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
  }
}

// The command line: a usage text, options refused with it, the exit statuses, and the list of
// what each module registers.
TEST(HostProgram, TheCommandLineRefusesWhatItDoesNotKnow) {
  // An empty errors text means that stderr must be empty, whereas an empty output text checks
  // nothing, because an empty string is found in any output.
  struct Case {
    const char* arguments;
    int status;
    const char* errors;  // on stderr, "" for none
    const char* output;  // on stdout
  };
  // Refused options must not start a scenario, but a file that cannot be opened is noticed later:
  // the modules are already up, and the run still has to stop all 17. The three --list cases
  // repeat one command to look at different parts of its output.
  const Case cases[] = {
      {"--help", 0, "", "usage: gearloom-host [--library PATH] [--max-steps N] [SCENARIO.lua]\n"},
      {"--bogus", 2, "gearloom-host: unknown option --bogus\nusage: ", ""},
      {"--max-steps", 2, "gearloom-host: --max-steps wants a value\nusage: ", ""},
      {"--library", 2, "gearloom-host: --library wants a value\nusage: ", ""},
      {"--max-steps many ok.lua", 2,
       "gearloom-host: --max-steps wants a positive number, not many\n", ""},
      {"ok.lua other.lua", 2, "gearloom-host: one scenario at a time, not ok.lua and other.lua\n",
       ""},
      {"--list ok.lua", 2, "gearloom-host: --list runs no scenario\n", ""},
      {"missing.lua", 2, "scenario error: cannot open missing.lua", "\nstopped 17 modules"},
      {"ok.lua", 0, "", "\nnote: fine\nstopped 17 modules; 0 subscriptions left"},
      {"--list", 0, "", "\nEquipRefine (id 110)\n  events: {2, 1} {2, 4} "},
      {"--list", 0, "", "\n  script functions: lua_EquipRefine_Start, lua_EquipRefine_SetOpen, "},
      {"--list", 0, "",
       "\nEquipAttrRepair (id 101)\n  events: {2, 1} {2, 4} {3100, 9} {2700, 22}\n"
       "  hooks: kind 16, kind 15, kind 13\n"
       "  script functions: RepairSetMode, RepairCancel, RepairRequest\n"},
  };
  testing::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Only ok.lua is written, so missing.lua is a file that cannot be opened. The cases naming
  // ok.lua beside a wrong option are refused for the arguments and not for a missing file.
  testing::WriteFile("ok.lua", "host.note('fine')\n");
  for (const Case& c : cases) {
    CASE_TRACE(c.arguments);
    const ProgramRun run = RunWithErrors(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    // The texts are searched for and not compared whole, so a case can give just the beginning of
    // the usage text that follows an error.
    if (*c.errors != '\0') {
      EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    } else if (kErrorsApart) {
      // Checked only where the streams are kept apart; a successful run must write nothing to
      // stderr.
      EXPECT_EQ(run.errors, "");
    }
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace gearloom
