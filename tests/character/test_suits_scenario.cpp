// The bundled suit scenario, run by the stand-in host program: the server's list, a put
// into the preview, the dressed figure, the suit messages' bytes and the shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StandinHost.h"
#include "TestSupport.h"
#include "gearloom/exports.h"
#include "modules/character/EquipSuitProbe.h"
#include "scenario/Scenario.h"

namespace gearloom {
namespace {

// The SaveSuit of suit 1 "Court": its three entries, in whatever order the map gives them.
const char kSaveHead[] =
    "\npacket type 8: 22 01 43 6f 75 72 74 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 03 ";
const char* const kSaveEntries[] = {
    "00 ed 13 00 00 e9 03",  // the helm at 0, guid 1001 (the last entry's zeros are folded)
    "02 ee 13 00 00 ea 03",  // the mail put at 2, guid 1002
    "07 6f 17 00 00 ec 03",  // the ring the preview could not show
};

TEST(SuitScenario, TheBundledScenarioSavesRenamesAndPutsOnASuit) {
  const testing::ProgramRun run = testing::RunProgram(std::string(GEARLOOM_HOST_PROGRAM) + " " +
                                                      GEARLOOM_SOURCE_DIR "/scenarios/suits.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& out = run.output;
  for (const char* line : {
           "\nserver message: 00 00 08 25 00 00 00 02 00 48 75 6e 74 (+3 zero) ... (518 bytes)\n"
           "model 1 body 3 7\nmodel 1 clear parts 0..16\n",
           "\ndrop 1:4 on 67:2 -> 1\nitem lock check 1:4 -> 0\nmodel 1 body 3 7\n"
           "model 1 clear parts 0..16\nmodel 1 attach 5101 refine 0\n"
           "model 1 attach 5102 refine 0\n",
           "\ndraw widget 39 x1\ndraw model 1 at 160,240 angle 90\ndraw sprite at 133,213\n",
           "\nlua_EquipSuit_Rename(\"Dawn\")\npacket type 8: 24 01 44 61 77 6e (+9994 zero)\n"
           "server message: 00 00 08 24 (+3 zero)\n",
           "\ndraw cell 69:1\ndraw text \"Dawn\" at 16,323\n"
           "draw effect \"res/uires/equipsuit/SuitSelect.eff\" at 9,300\n",
           "\ntooltip 69:1 \"Suit 2: Dawn\\nUse to put on suit 2\"\n",
           "\ncall EquipSuit BindShortcut 9 1\ndraw cell 2:9\ndraw text \"Dawn\" at 204,519\n",
           "\npacket type 8: 23 01 04 00 02 01 (+9994 zero)\n",
           "\npacket type 8: 23 01 03 00 00 01 (+9994 zero)\n",
           "\nnote: done\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  const size_t save = out.find(kSaveHead);
  ASSERT_NE(save, std::string::npos) << out;
  const std::string saveLine = out.substr(save + 1, out.find('\n', save + 1) - save - 1);
  EXPECT_NE(saveLine.find("(+9932 zero)"), std::string::npos) << saveLine;
  for (const char* entry : kSaveEntries)
    EXPECT_NE(saveLine.find(entry), std::string::npos) << entry << "\n" << saveLine;
  // The use hook leaves the slot's own use to the host.
  EXPECT_EQ(out.find("use 2:9 -> "), std::string::npos);
}

// The runner's suit side on its own: a packet server a scenario replaces, server messages, a
// module's own operations and their errors.
TEST(SuitScenario, TheRunnerPlaysThePacketServerAndTheModulesOwnOperations) {
  standin::Host host;
  standin::Scenario scenario(host);
  host.BringUp(CreateEquipSuit, "EquipSuit");
  std::string error;
  ASSERT_TRUE(scenario.RunString(R"(
    function host.packetServer(type, message)
      host.note("packet " .. type .. " command " .. message:byte(1) .. " of " .. #message)
      return nil
    end
    lua_EquipSuit_Rename("A")
    host.serve()
    host.serverMessage("\0\0\8\36\0\0\0")
    host.note("after")
    assert(host.call("EquipSuit", "SuitOfShortcut", 3) == -1)
    host.call("EquipSuit", "BindShortcut", 3, 4)
    assert(host.call("EquipSuit", "SuitOfShortcut", 3) == 4))",
                                 "=test", &error))
      << error;
  const std::vector<std::string>& lines = scenario.transcript.Lines();
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("note: packet 8 command 34 of 10000"));
  EXPECT_TRUE(has("note: packet 8 command 36 of 10000"));
  EXPECT_TRUE(has("server message: 00 00 08 24 (+3 zero)"));
  EXPECT_TRUE(has("call EquipSuit BindShortcut 3 4"));
  EXPECT_STREQ(suits::StateProbe::SuitsOf(*CEquipSuitSystem::m_pSingleton)[0].name, "A");

  EXPECT_FALSE(scenario.RunString("host.call('EquipSuit', 'Fly', 1)", "=test", &error));
  EXPECT_EQ(error, "test:1: host.call: no operation Fly of EquipSuit");
  EXPECT_FALSE(scenario.RunString(
      "function host.packetServer() return 5 end\nlua_EquipSuit_Save()\nhost.serve()", "=test",
      &error));
  // Reported with the line that sent the message.
  EXPECT_EQ(error, "test:2: host.packetServer: the answer is not message bytes or nil");
}

}  // namespace
}  // namespace gearloom
