// The bundled reservoir and reputation scenarios, run by the stand-in host program on the
// built library: their key transcript lines.
#include <gtest/gtest.h>

#include <string>

#include "CaseTrace.h"
#include "TestSupport.h"

namespace gearloom {
namespace {

// Runs one scenario through the host program and looks for each expected text anywhere in its
// whole output. Each search starts again from the beginning, so the order of the list is not
// itself checked; only a text that spans several lines fixes the order of those lines.
void ExpectLines(const char* scenario, std::initializer_list<const char*> lines) {
  const testing::ProgramRun run = testing::RunProgram(std::string(GEARLOOM_HOST_PROGRAM) + " " +
                                                      GEARLOOM_SOURCE_DIR "/scenarios/" + scenario);
  // A failed run ends only this helper, not the calling test, so the second scenario is still run
  // after the first one fails.
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* line : lines) {
    CASE_TRACE(line);
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  }
}

TEST(CharacterScenarios, TheReservoirAndReputationScenariosRun) {
  // A text with a newline at both ends matches whole lines only. The sends shown all come to 64
  // bytes: six bytes and 58 zeros, or seven bytes and 57 zeros.
  ExpectLines(
      "reservoir.lua",
      {"\ncall HpMpContainer RequestSlotOp 5\nsend type 121: 02 05 12 00 00 79 (+58 zero)\n"
       "reply {2700, 121} op 2 result 0: 05\nui UpdateHpMpContainerInfo (550) \"\"\n",
       "\nnote: put on: HP 5/1000, MP 800/1000, gold need 1, auto 0\n",
       "\nlua_UpdateHpMpContainerInfo(1)\nauto switch 0 1 6\nrecord {2700, 15}: 37 01 00 01\nui "
       "UpdateHpMpContainerInfo "
       "(550) \"\"\n"
       "note: switch asked\n",
       "\nframe 16 ms x260\nsend type 121: 01 05 12 00 00 79 (+58 zero)\n"
       "reply {2700, 121} op 1 result 0\nmessage 55395 (automatic refill paid) kind 0 \"1\"\n",
       "\nnote: refilled: HP 1000/1000, MP 1000/1000, gold need 0, auto 1\n",
       "\neffect \"KV40_30000.eff\" attached by Brevan.Fennic at 13310\n"
       "number 13 +100 at 400,220\nui UpdateHpMpContainerInfo (550) \"0\"\n",
       "\ndraw res/uires/hpmpcontainer/HpBk.gsa x1 frames 0\n",
       "\ndraw cell 1810:3\neffect move 0 to -1,67\n",
       "\nsend type 31: 64 34 12 00 00 79 03 (+57 zero)\nreply {2700, 121} op 3 result 0\n"
       "message 55394 (reservoir taken off)\n",
       "\nnote: has reservoir: false\n"});
  // The record's bytes bc 02 are 700, low byte first, and the reported change of 450 is 700 less
  // the 250 posted beside it.
  ExpectLines(
      "reputation.lua",
      {"\nrecord 14 07 00 bc 02\nposted {4600, 3} by 115 (Ex): 7 700 250 0 0\n"
       "message 22400 (reputation changed) kind 0 \"450,Valor\"\n"
       "message 22401 (reputation level reached) kind 0 \"Valor,Honoured\"\n",
       "\nposted {4600, 2} by 0 (Ex): 7 700 0 0 0\n",
       "\nposted {4600, 3} by 115 (Ex): 7 700 700 0 0\nrecord ",
       "\nmessage 22400 (reputation changed) kind 0 \"-1350,Valor\"\nrecord 14 64 00 05\ncall ",
       "\ncall ReputationSystem GetLevelText 7 350 = \"Friend(50)\"\n",
       "\ncall ReputationSystem GetLevelText 7 -20 = \"Stranger(-20)\"\n"});
}

}  // namespace
}  // namespace gearloom
