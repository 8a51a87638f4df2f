// Collects what ReportAssert writes while its debug switch is off.
#pragma once

#include <sstream>
#include <string>

#include "common/Diagnostics.h"

namespace gearloom {
namespace testing {

class AssertCapture {
 public:
  AssertCapture() : m_saved(Stream().rdbuf(&m_text)) { Stream().clear(); }
  ~AssertCapture() {
    Stream().rdbuf(m_saved);
    Stream().clear();
  }
  AssertCapture(const AssertCapture&) = delete;
  AssertCapture& operator=(const AssertCapture&) = delete;
  std::string Text() const { return m_text.str(); }

 private:
  static std::ostream& Stream() { return TheAssertStream(); }
  std::stringbuf m_text;
  std::streambuf* m_saved;
};

}  // namespace testing
}  // namespace gearloom
