// Test helpers over the stand-in host's records, shared by the module tests.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CoreHost.h"
#include "StandinHost.h"
#include "common/Requests.h"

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

// A payload of 138 bytes: the given leading bytes, the rest zero.
inline std::vector<uint8_t> Payload(std::vector<uint8_t> head) {
  head.resize(RequestPayload::kBytes, 0);
  return head;
}

// The base of every module test: a fresh stand-in host, the module under test brought up as
// the client does and brought down after the test, and the calls a test makes as the host
// would, with what the host's own request log recorded.
class ModuleTest : public ::testing::Test {
 protected:
  void TearDown() override { BringDownModule(); }

  IModule* BringUpModule(GearloomFactory factory, const char* name) {
    module = host.BringUp(factory, name);
    return module;
  }
  // Brings the module down before the test ends (nothing is left for the tear-down).
  void BringDownModule() {
    if (module == nullptr) return;
    host.BringDown(module);
    module = nullptr;
  }

  // Runs a script chunk; its error text, or "".
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  // Calls a script function with numbers, as the scripts do; its first result as a number.
  double Call(const char* name, std::initializer_list<double> args = {}) {
    return CallScript(host.quorel.L(), name, args);
  }
  // Sends one event to the module's listener, as the host does.
  int Send(EventPair pair, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) {
    return standin::SendEvent(module, pair.event, pair.sub, p1, p2, p3, p4);
  }

  // The payload of the last service request (empty when none), with its service in *service.
  std::vector<uint8_t> LastRequest(int* service = nullptr) const {
    if (requests.requests.empty()) return {};
    if (service != nullptr) *service = requests.requests.back().service;
    return requests.requests.back().bytes;
  }
  // The payload of the last request to a service (empty when none).
  std::vector<uint8_t> LastRequestTo(int service) const {
    for (auto it = requests.requests.rbegin(); it != requests.requests.rend(); ++it)
      if (it->service == service) return it->bytes;
    return {};
  }
  size_t RequestCount(int service) const {
    size_t n = 0;
    for (const standin::RecordedRequest& r : requests.requests) n += r.service == service;
    return n;
  }

  standin::Host host;
  standin::RequestLog& requests = host.requests;
  IModule* module = nullptr;
};

}  // namespace testing
}  // namespace gearloom
