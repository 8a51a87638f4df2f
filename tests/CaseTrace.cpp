#include "CaseTrace.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace gearloom {
namespace testing {

std::vector<std::string>& CaseTrace::Notes() {
  static std::vector<std::string> notes;
  return notes;
}

namespace {

// Prints the notes in scope after each failure, the innermost first.
class CaseTracePrinter : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    const std::vector<std::string>& notes = CaseTrace::Notes();
    if (!result.failed() || notes.empty()) return;
    std::printf("Case trace:\n");
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) std::printf("%s\n", it->c_str());
    std::fflush(stdout);
  }
};

// Appended before main runs the tests; the listener list owns it.
const bool kPrinterAppended = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseTracePrinter);
  return true;
}();

}  // namespace
}  // namespace testing
}  // namespace gearloom
