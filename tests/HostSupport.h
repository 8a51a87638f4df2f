// Test helpers over the stand-in host's records, shared by the module tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreHost.h"

namespace gearloom {
namespace testing {

// The codes of the OperationProgressEvents {4200, 16} posted so far, in order.
inline std::vector<uint32_t> ProgressCodesOf(const standin::ModuleManager& manager) {
  std::vector<uint32_t> codes;
  for (const standin::PostedEvent& e : manager.posted)
    if (e.event == 4200 && e.sub == 16) codes.push_back(static_cast<uint32_t>(e.p[0]));
  return codes;
}

// Every line stands in the output, each after the one before it.
template <class Lines>
::testing::AssertionResult HasLinesInOrder(const std::string& output, const Lines& lines) {
  size_t at = 0;
  for (const auto& line : lines) {
    const size_t found = output.find(line, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing in order: " << line << "\n" << output;
    at = found;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing
}  // namespace gearloom
