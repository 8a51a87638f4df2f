// Test helpers over the stand-in host's records, shared by the module tests.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CoreHost.h"

namespace gearloom {
namespace testing {

// Calls a script function with numbers, as the scripts do; its first result as a number. A call
// that raises an error fails the test and gives -999.
inline double CallScript(lua_State* L, const char* name, std::initializer_list<double> args = {}) {
  lua_settop(L, 0);
  lua_getglobal(L, name);
  for (double a : args) lua_pushnumber(L, a);
  if (lua_pcall(L, static_cast<int>(args.size()), 1, 0) != 0) {
    ADD_FAILURE() << name << ": " << lua_tostring(L, -1);
    lua_settop(L, 0);
    return -999;
  }
  const double result = lua_tonumber(L, -1);
  lua_settop(L, 0);
  return result;
}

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
