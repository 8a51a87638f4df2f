// The library's own diagnostics and what it does at load: FormatText, ReportAssert, LogMessage,
// the "client.log" size rule and the mail component.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "CaseTrace.h"
#include "TestSupport.h"
#include "common/Diagnostics.h"
#include "platform/Platform.h"

namespace gearloom {
namespace {

using testing::FileExists;
using testing::ScratchDir;
using testing::WriteFile;

TEST(FormatText, CutsAtTheBufferAndAlwaysEndsWithNul) {
  struct Case {
    size_t size;
    const char* text;
  };
  const Case cases[] = {{16, "id 42 of 7"}, {6, "id 42"}, {1, ""}};
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(FormatText(buf, c.size, "id %d of %s", 42, "7"), 10);  // the formatter's count
    EXPECT_STREQ(buf, c.text);
  }
}

TEST(ReportAssert, WritesItsReportToAStreamThatGoesNowhere) {
  std::stringbuf captured;
  std::ostream& stream = TheAssertStream();
  EXPECT_FALSE(TheAssertStream().is_open());
  std::streambuf* saved = stream.rdbuf(&captured);
  ReportAssert("pMoveItem", "GameLogic/Gearloom/EquipExchange.cpp", 318);
  ReportAssert("lua_gettop(ls) == 1 %s%n", "file", -1);  // texts are never formats
  stream.rdbuf(saved);
  EXPECT_EQ(captured.str(),
            "ASSERT Detected:\n  expression is: pMoveItem\n  file = "
            "GameLogic/Gearloom/EquipExchange.cpp\n  line=318\n\n"
            "ASSERT Detected:\n  expression is: lua_gettop(ls) == 1 %s%n\n  file = file\n"
            "  line=-1\n\n");
}

TEST(LogMessage, KeepsEachDistinctTextOnce) {
  const std::vector<std::string>& texts = TheLogHistory().Texts();
  const size_t before = texts.size();
  LogMessage("refine %d failed", 3);
  LogMessage("refine %d failed", 3);
  LogMessage("%s", "refine 3 failed");  // the same text from another format
  LogMessage("refine %d failed", 4);
  LogMessage("%s", std::string(3000, 'z').c_str());
  ASSERT_EQ(texts.size(), before + 3);
  EXPECT_EQ(texts[before], "refine 3 failed");
  EXPECT_EQ(texts[before + 1], "refine 4 failed");
  EXPECT_EQ(texts[before + 2], std::string(1023, 'z'));  // the 1024-byte log buffer
}

TEST(LogSizeRule, OnlyALogLargerThanOneMebibyteIsDeleted) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    long long size;  // -1: no file; -2: a directory of that name, which is never measured
    bool deleted;
  };
  // Past 2 GiB and 4 GiB the size no longer fits a 32-bit offset; those files are sparse.
  const Case cases[] = {
      {-1, false},     {0, false},      {1048575, false},        {1048576, false},
      {1048577, true}, {3000000, true}, {(1LL << 31) + 1, true}, {(1LL << 32) + 5, true},
      {-2, false}};
  for (const Case& c : cases) {
    CASE_TRACE(c.size);
    if (c.size == -2) {
      ASSERT_TRUE(std::filesystem::create_directory(kLogFileName));
      EXPECT_FALSE(ApplyLogSizeRule(kLogFileName));
      EXPECT_TRUE(std::filesystem::is_directory(kLogFileName));
      std::filesystem::remove(kLogFileName);
      continue;
    }
    if (c.size >= 0) {
      const long long written = c.size <= 3000000 ? c.size : 0;
      WriteFile(kLogFileName, std::string(static_cast<size_t>(written), 'L'));
      if (written != c.size) std::filesystem::resize_file(kLogFileName, c.size);
    }
    EXPECT_EQ(ApplyLogSizeRule(kLogFileName), c.deleted);
    EXPECT_EQ(FileExists(kLogFileName), c.size >= 0 && !c.deleted);
    std::remove(kLogFileName);
  }
}

// The rule at load: the built library, loaded in a working directory holding a log of the
// given size. Each case runs in a process of its own, so the library is loaded afresh.
class LogSizeAtLoad : public ::testing::TestWithParam<long long> {};

TEST_P(LogSizeAtLoad, TheLibraryAppliesTheRuleWhenLoaded) {
  if (testing::IsLibraryLoaded(GEARLOOM_LIBRARY_PATH))
    GTEST_SKIP() << "the library was loaded before in this process";
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  WriteFile(kLogFileName, std::string(static_cast<size_t>(GetParam()), 'L'));
  void* lib = platform::LoadLibrary(GEARLOOM_LIBRARY_PATH);
  ASSERT_NE(lib, nullptr) << platform::LastLoadError();
  EXPECT_EQ(FileExists(kLogFileName), GetParam() <= kLogSizeLimit);
  testing::UnloadLibrary(lib);
}
INSTANTIATE_TEST_SUITE_P(Boundary, LogSizeAtLoad, ::testing::Values(1048576, 1048577),
                         testing::NameCases());

TEST(MailHelper, LoadsTheEntryPointsOnlyWhenWinIniSaysSo) {
#if defined(_WIN32)
  GTEST_SKIP() << "WIN.INI is read from the Windows folder, which the test does not own";
#endif
  struct Case {
    const char* what;
    const char* winIni;  // null: no file
    bool enabled;
  };
  const Case cases[] = {
      {"no WIN.INI", nullptr, false},
      {"MAPI 0", "[MAIL]\nMAPI=0\n", false},
      {"MAPI 1", "[Mail]\r\n mapi = 1\r\n", true},
      {"MAPI in another section", "[MAILER]\nMAPI=1\n[MAIL]\nOther=1\n", false},
      {"MAPI empty", "[MAIL]\nMAPI=\n", true},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    if (c.winIni != nullptr) WriteFile("WIN.INI", c.winIni);
    MailHelper mail;  // loads at construction, as at start-up
    EXPECT_EQ(mail.Enabled(), c.enabled);
    EXPECT_EQ(mail.Profile(), c.enabled ? "outlook" : "");
    // No "MAPI32.dll" here: the entry points stay null, enabled or not.
    for (int i = 0; i < MailHelper::kEntryCount; ++i) EXPECT_EQ(mail.Entry(i), nullptr);

    WriteFile("WIN.INI", "[MAIL]\nMAPI=0\n");
    mail.Load();  // loading again starts afresh
    EXPECT_FALSE(mail.Enabled());
    EXPECT_EQ(mail.Profile(), "");
  }
  EXPECT_STREQ(MailHelper::kEntryNames[0], "MAPILogon");
  EXPECT_STREQ(MailHelper::kEntryNames[10], "MAPISaveMail");
}

// Both systems' profile readers give the same values for a file named by its path.
TEST(ProfileString, ReadsSectionAndKeyWithoutCaseFromTheNamedFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.path() + "/profile.ini";
  WriteFile(path,
            "; a comment\r\n[Other]\r\nMAPI=2\r\n[Mail]\r\n  mapi  =  1  \r\nEmpty=\r\n"
            "[MAIL2]\nKey=later\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"MAIL", "MAPI", "1"},     {"mail", "Mapi", "1"},    {"Other", "MAPI", "2"},
      {"MAIL", "Empty", ""},     {"MAIL", "Missing", "0"}, {"Nowhere", "MAPI", "0"},
      {"MAIL2", "key", "later"},
  };
  for (const Case& c : cases) {
    CASE_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(platform::ProfileString(c.section, c.key, "0", path.c_str()), c.value);
  }
  EXPECT_EQ(platform::ProfileString("MAIL", "MAPI", "fallback", (path + ".none").c_str()),
            "fallback");
}

}  // namespace
}  // namespace gearloom
