// CASE_TRACE(message): while in scope, every failure the test reports is followed by the
// message, with the file and line of the trace, as SCOPED_TRACE does. It keeps its notes in a
// plain list: GoogleTest's own per-thread notes start, on Windows, a thread that races the end
// of the test program, and under wine about one run in a hundred then crashed after its test
// had passed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace gearloom {
namespace testing {

class CaseTrace {
 public:
  template <class T>
  CaseTrace(const char* file, int line, const T& message) {
    std::ostringstream text;
    text << file << ":" << line << ": " << message;
    Notes().push_back(text.str());
  }
  ~CaseTrace() { Notes().pop_back(); }
  CaseTrace(const CaseTrace&) = delete;
  CaseTrace& operator=(const CaseTrace&) = delete;

  // The notes in scope, the innermost last.
  static std::vector<std::string>& Notes();
};

}  // namespace testing
}  // namespace gearloom

#define GEARLOOM_CASE_TRACE_NAME2(line) gearloomCaseTrace##line
#define GEARLOOM_CASE_TRACE_NAME(line) GEARLOOM_CASE_TRACE_NAME2(line)
#define CASE_TRACE(message)                                                                   \
  const ::gearloom::testing::CaseTrace GEARLOOM_CASE_TRACE_NAME(__LINE__)(__FILE__, __LINE__, \
                                                                          (message))
