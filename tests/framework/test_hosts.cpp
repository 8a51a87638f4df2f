// Host lookups at ModuleStart (soft, hard and no check), registration only with "Quorel",
// images only with the render host, and what ModuleStop undoes. The modules here are test
// modules; each library module declares its own tables the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssertCapture.h"
#include "CaseTrace.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "common/ModuleStartup.h"
#include "common/UIHooks.h"
#include "gearloom/exports.h"

namespace gearloom {
namespace {

using standin::Host;

// Adds nothing to IModule; it only fills the interface argument of TModule for both test modules.
class ITestModule : public IModule {
 public:
  virtual ~ITestModule() = default;
};

// A soft-checking module: one check over the first three hosts, one over the render host,
// the clock (adjusted) unchecked.
constexpr char kSoftPath[] = "GameLogic/Gearloom/SoftModule.cpp";
// The first three hosts share this number, so they count as one check: one of them missing or all
// three gives the same single log line. The number is only text for that line and has no tie to
// this source.
constexpr int kHostsLine = 585;
constexpr int kRenderLine = 588;

struct SoftShared {
  IQuorel* quorel = nullptr;
  ITessen* tessen = nullptr;
  IOblen* oblen = nullptr;
  CRenderHost* render = nullptr;
  CClockHost* clock = nullptr;
  IImage* glow = nullptr;
  IImage* frame = nullptr;
};
// One instance for the whole process. The static tables in Startup() keep the addresses of its
// members, so it must not move, and its values carry over from one test to the next.
SoftShared& Soft() {
  static SoftShared shared;
  return shared;
}

class CSoftModule final : public TModule<CSoftModule, ITestModule> {
 public:
  static const EventMapEntry<CSoftModule> kEventMap[];

  int OnModuleStart(const ModuleEvent&) {
    StartModule(*this, GetKernel(), Startup());
    return 0;
  }
  // Stop gets the same description as start, so the hooks and images to undo are those that were
  // set up.
  int OnModuleStop(const ModuleEvent&) {
    StopModule(*this, Startup());
    return 0;
  }

  // lua_Soft_Next (n): n + 1.
  static int lua_Next(lua_State* L) {
    const lua_Number n = lua_tonumber(L, 1);
    lua_pushnumber(L, n + 1);
    return 1;
  }
  static int Tooltip(void* record, IWidget*) { return AnswerTooltip(record, "soft"); }

  // The tables and the description are static, so they are built on the first call and shared by
  // every later start and stop.
  static const ModuleStartup& Startup() {
    SoftShared& s = Soft();
    // The order here is the order of the lookups, which the tests compare name by name. The last
    // entry has no line number, so a missing clock is not reported.
    static const HostLookup kHosts[] = {
        HostLookup::Plain(hostname::kQuorel, &s.quorel, kHostsLine),
        HostLookup::Stored(&hostname::StoredTessen, &s.tessen, kHostsLine),
        HostLookup::Plain(hostname::kOblen, &s.oblen, kHostsLine),
        HostLookup::Stored(&hostname::RenderHost, &s.render, kRenderLine),
        HostLookup::Stored(&hostname::ClockHost, &s.clock),
    };
    static const HookRegistration kHooks[] = {
        {kHookCellTooltip, &Tooltip, 7},
        {kHookCellDraw, &DefaultUIHook, 7},
    };
    static const ScriptFunction kFunctions[] = {
        {[] { return GL_STORED("lua_Soft_Next"); }, &lua_Next},
    };
    static const ImageSlot kImages[] = {
        {[] { return "Res\\UIRes\\glow.gsa"; }, &s.glow},
        {[] { return GL_STORED("Res\\UIRes\\frame.gsa"); }, &s.frame},
    };
    // The description takes the addresses of the quorel and render pointers, not their values,
    // because it is built before the lookups fill them. A later start with other hosts therefore
    // works with the same description.
    static const ModuleStartup startup = ModuleStartup(kSoftPath, HostCheck::kSoft)
                                             .Hosts(kHosts)
                                             .Quorel(&s.quorel)
                                             .Hooks(kHooks)
                                             .Functions(kFunctions)
                                             .Images(&s.render, kImages);
    return startup;
  }
};
// The class declares the array without a size, so the empty last entry marks its end.
const EventMapEntry<CSoftModule> CSoftModule::kEventMap[] = {
    {ModuleStart, &CSoftModule::OnModuleStart},
    {ModuleStop, &CSoftModule::OnModuleStop},
    {},
};

std::string SoftLine(int line) {
  return "Assert File:" + std::string(kSoftPath) + " Line:" + std::to_string(line);
}

// Besides collecting the texts, this checks the channel of each line, so a line on another channel
// fails the calling test.
std::vector<std::string> LogTexts(const Host& host) {
  std::vector<std::string> texts;
  for (const auto& l : host.core.logger.lines) {
    EXPECT_EQ(l.channel, "MirevaleLog");
    texts.push_back(l.text);
  }
  return texts;
}

struct MissingCase {
  std::vector<std::string> leftOut;
  std::vector<int> lines;  // the check lines reported, in order
  bool registers;
  bool loadsImages;
};

TEST(ModuleStart, SoftCheckWritesOneLinePerFailedCheckAndRegistersOnlyWithQuorel) {
  const MissingCase kCases[] = {
      {{}, {}, true, true},
      {{"Quorel"}, {kHostsLine}, false, true},
      {{"Oblen"}, {kHostsLine}, true, true},
      {{"Quorel", "Tessen", "Oblen"}, {kHostsLine}, false, true},
      {{hostname::kRenderHostText}, {kRenderLine}, true, false},
      {{"Tessen", hostname::kRenderHostText}, {kHostsLine, kRenderLine}, true, false},
      {{hostname::kClockHostText}, {}, true, true},  // looked up, not checked
  };
  for (const MissingCase& c : kCases) {
    CASE_TRACE(c.leftOut.empty() ? "none left out" : c.leftOut[0]);
    Host host;
    // Hosts have to be left out before BringUp, because the lookups happen during it.
    for (const std::string& name : c.leftOut) host.Leave(name);
    IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
    ASSERT_NE(m, nullptr);

    std::vector<std::string> expected;
    for (int line : c.lines) expected.push_back(SoftLine(line));
    EXPECT_EQ(LogTexts(host), expected);
    // Every host is looked up, in order, under its plain text.
    EXPECT_EQ(host.core.manager.lookups,
              (std::vector<std::string>{"Quorel", "Tessen", "Oblen", "Gfx.Render", "Sys.Clock"}));
    // The hosts that were there are stored whatever else is missing.
    auto present = [&](const char* name) {
      for (const std::string& l : c.leftOut)
        if (l == name) return false;
      return true;
    };
    // Soft() still holds the pointers of the previous case, so a null here proves that a failed
    // lookup overwrites the old pointer.
    EXPECT_EQ(Soft().tessen != nullptr, present("Tessen"));
    EXPECT_EQ(Soft().oblen != nullptr, present("Oblen"));

    EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), c.registers ? 2u : 0u);
    EXPECT_EQ(host.quorel.luaFunctions.size(), c.registers ? 1u : 0u);
    lua_getglobal(host.quorel.L(), "lua_Soft_Next");
    EXPECT_EQ(lua_isfunction(host.quorel.L(), -1), c.registers);
    lua_pop(host.quorel.L(), 1);

    EXPECT_EQ(host.render.loads.size(), c.loadsImages ? 2u : 0u);
    EXPECT_EQ(Soft().glow != nullptr, c.loadsImages);
    // The module has to go down while this case's host still exists, since stopping it works on
    // that host's hooks and images.
    host.BringDown(m);
  }
}

TEST(ModuleStart, WithoutLoggerNothingIsWrittenAndStartGoesOn) {
  Host host;
  host.core.kernel.logger = nullptr;
  // A missing host makes the check fail, so there would be a line to write. Without a logger the
  // line is lost, but both hooks are still registered.
  host.Leave("Oblen");
  IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
  EXPECT_TRUE(host.core.logger.lines.empty());
  EXPECT_EQ(Soft().oblen, nullptr);
  EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), 2u);
  host.BringDown(m);
}

TEST(ModuleStart, AdjustedHostIsConvertedAndANullStaysNull) {
  {
    Host host;
    IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
    // The manager hands out the IModule part, which is not the clock interface's address.
    CClockHost* clock = &host.clock;
    // A precondition of the test: if both addresses were equal, the next check would pass even
    // without a conversion.
    ASSERT_NE(static_cast<void*>(host.clock.AsModule()), static_cast<void*>(clock));
    EXPECT_EQ(Soft().clock, clock);
    host.clock.now = 1234;
    EXPECT_EQ(Soft().clock->GetTime(), 1234u);
    host.BringDown(m);
  }
  Host host;
  // Until this start, Soft().clock still points into the first host, which ended with its block.
  // The failed lookup must replace it with null.
  host.Leave(hostname::kClockHostText);
  IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
  EXPECT_EQ(Soft().clock, nullptr);
  // Null needs its own check, because moving it by the distance between the two parts would give a
  // pointer that looks valid.
  EXPECT_EQ(HostCast<CClockHost>(nullptr), nullptr);
  host.BringDown(m);
}

TEST(ModuleStart, RegisteredScriptFunctionIsCallableUnderTheModuleId) {
  Host host;
  IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
  ASSERT_EQ(host.quorel.luaFunctions.size(), 1u);
  EXPECT_EQ(host.quorel.luaFunctions[0].name, "lua_Soft_Next");
  EXPECT_EQ(host.quorel.luaFunctions[0].moduleId, m->GetId());
  // RunLua returns the error text, so an empty string means the script ran. The argument 41 passes
  // through lua_Next and comes back as 42.
  EXPECT_EQ(host.quorel.RunLua("result = lua_Soft_Next(41)"), "");
  lua_getglobal(host.quorel.L(), "result");
  EXPECT_EQ(lua_tonumber(host.quorel.L(), -1), 42);
  lua_pop(host.quorel.L(), 1);
  host.BringDown(m);
}

TEST(ModuleStop, DropsOnlyThisModulesHooksAndReleasesItsImages) {
  Host host;
  host.render.AddImage("Res\\UIRes\\frame.gsa", 128, 64, 8);
  // This hook has the same kind and container as one of the module's own and differs in the id
  // 999, so it survives the stop only if removal goes by module id.
  host.quorel.RegisterUIHook(kHookCellDraw, &DefaultUIHook, 999, 7, 0, 0, 0);
  IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
  const int id = m->GetId();
  ASSERT_EQ(host.quorel.HookCountOf(id), 2u);
  // The eight frames are those of the image added above, so the stored path of this slot led to
  // the same file name.
  EXPECT_EQ(Soft().frame->FrameCount(), 8);
  EXPECT_EQ(host.render.LiveImages(), 2u);

  host.BringDown(m);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
  EXPECT_EQ(host.quorel.HookCountOf(999), 1u);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  // Exactly one release for each image: zero would leave it alive, and two would release it again
  // after it was given up.
  for (const auto& image : host.render.images) EXPECT_EQ(image->releases, 1);
  EXPECT_EQ(Soft().glow, nullptr);
  EXPECT_EQ(Soft().frame, nullptr);
  // The hosts stay stored for a later start.
  EXPECT_NE(Soft().quorel, nullptr);
}

TEST(ModuleStart, ALaterStartLooksEveryHostUpAgain) {
  Host host;
  IModule* m = host.BringUp(&CreateModule<CSoftModule>, "Soft");
  // The events are sent directly, so the same module object goes through stop and a second start,
  // without being taken down in between.
  standin::SendEvent(m, ModuleStop.event, ModuleStop.sub);
  EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), 0u);
  host.Leave("Quorel");
  // Cleared so that the five lookups counted below belong to the second start alone.
  host.core.manager.lookups.clear();
  standin::SendEvent(m, ModuleStart.event, ModuleStart.sub);
  EXPECT_EQ(host.core.manager.lookups.size(), 5u);
  // The stop left the old pointer stored and its host still exists, so using it would go unnoticed
  // without this check.
  EXPECT_EQ(Soft().quorel, nullptr);  // not the pointer of the first start
  EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), 0u);
  EXPECT_EQ(LogTexts(host), std::vector<std::string>{SoftLine(kHostsLine)});
  host.BringDown(m);
}

// A hard-checking module: each host has its own line; the first missing one stops the start.
constexpr char kHardPath[] = "GameLogic/Gearloom/HardModule.cpp";
struct HardShared {
  IQuorel* quorel = nullptr;
  ITessen* tessen = nullptr;
  IOblen* oblen = nullptr;
};
HardShared& Hard() {
  static HardShared shared;
  return shared;
}

class CHardModule final : public TModule<CHardModule, ITestModule> {
 public:
  static const EventMapEntry<CHardModule> kEventMap[];
  int OnModuleStart(const ModuleEvent&) {
    HardShared& s = Hard();
    // Each host has its own number here, so the assert text tells which one was missing; in this
    // test the 302 names Tessen.
    static const HostLookup kHosts[] = {
        HostLookup::Plain(hostname::kQuorel, &s.quorel, 301),
        HostLookup::Plain(hostname::kTessen, &s.tessen, 302),
        HostLookup::Plain(hostname::kOblen, &s.oblen, 303),
    };
    static const HookRegistration kHooks[] = {{kHookCellDrop, &DefaultUIHook, 0}};
    static const ModuleStartup startup =
        ModuleStartup(kHardPath, HostCheck::kHard).Hosts(kHosts).Quorel(&s.quorel).Hooks(kHooks);
    // The result is kept because, unlike the soft check, a hard check can end the start early; the
    // test reads it to see that.
    started = StartModule(*this, GetKernel(), startup);
    return 0;
  }
  bool started = false;
};
const EventMapEntry<CHardModule> CHardModule::kEventMap[] = {
    {ModuleStart, &CHardModule::OnModuleStart},
    {},
};

TEST(ModuleStart, HardCheckStopsAtTheFirstMissingHost) {
  Host host;
  host.Leave("Tessen");
  IOblen* const untouched = &host.oblen;
  // Filled beforehand, so the check below would also notice a start that clears the pointers it
  // does not get to.
  Hard().oblen = untouched;
  // Has to exist before BringUp, since the assert is raised during the start.
  testing::AssertCapture asserts;
  IModule* m = host.BringUp(&CreateModule<CHardModule>, "Hard");
  EXPECT_EQ(asserts.Text(),
            "ASSERT Detected:\n  expression is: false\n  file = GameLogic/Gearloom/HardModule.cpp\n"
            "  line=302\n\n");
  // The cast is valid because the module was made by CreateModule for this very class.
  EXPECT_FALSE(static_cast<CHardModule*>(m)->started);
  EXPECT_EQ(host.core.manager.lookups, (std::vector<std::string>{"Quorel", "Tessen"}));
  EXPECT_EQ(Hard().oblen, untouched);       // never looked up, so never stored
  EXPECT_EQ(host.quorel.hooks.size(), 0u);  // "Quorel" was found, yet nothing registered
  // A failed hard check is reported through the assert alone and writes nothing to the log.
  EXPECT_TRUE(host.core.logger.lines.empty());
  host.BringDown(m);
}

// Every host a library module looks up is one the stand-in provides: with all of them up,
// no soft check fails, and every module unregisters what it registered.
TEST(ModuleStart, EveryLibraryModuleFindsItsHostsOnTheStandIn) {
  Host host;
  host.tablesByName.everyTable = true;  // the tables found by name, as the client has them
  std::vector<IModule*> modules;
  // All modules are brought up on one host and stay up together, so the hook counts below also
  // show that stopping one removes its own hooks while the others are still running.
  for (int i = 0; i < 17; ++i) {
    // The export name without "Create" is the name the client gives the module.
    const std::string name = std::string(kGearloomFactoryNames[i]).substr(6);
    modules.push_back(host.BringUp(kGearloomFactories[i], name.c_str()));
    ASSERT_NE(modules.back(), nullptr) << name;
  }
  std::vector<std::string> missing;
  // A name that was asked for but is not among the manager's modules is collected, so a failure
  // lists every missing host at once, including those looked up without a check.
  for (const std::string& lookup : host.core.manager.lookups)
    if (host.core.manager.modules.count(lookup) == 0) missing.push_back(lookup);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(LogTexts(host), std::vector<std::string>{});
  for (IModule* m : modules) {
    // The id is read first, because the module is not used again after BringDown.
    const int id = m->GetId();
    host.BringDown(m);
    EXPECT_EQ(host.quorel.HookCountOf(id), 0u) << id;
  }
}

TEST(HostNames, TheLibraryHoldsOnlyTheStoredFormOfEachScrambledLookupName) {
  const std::string binary = testing::ReadFile(GEARLOOM_LIBRARY_PATH);
  // An empty result would contain none of the texts, and the search below would pass without
  // having looked at anything.
  ASSERT_FALSE(binary.empty());
  for (const char* text : hostname::kStoredHostTexts)
    EXPECT_EQ(binary.find(text), std::string::npos) << "in the clear: " << text;
  // The other half of the rule: the name is absent from the file in plain form, yet the function
  // must still return exactly that text at run time.
  EXPECT_STREQ(hostname::RequestBufferHost(), hostname::kRequestBufferHostText);
}

}  // namespace
}  // namespace gearloom
