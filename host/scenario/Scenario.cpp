// The runner itself, every member of Scenario: the hooks it takes over in the stand-in, the
// scenario's chunk run in the modules' script state under its bounds, the UI events handed to
// the scenario's handlers, the transcript's lines, the scenario's actions and the scripted
// server.
#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "EventParams.h"
#include "Fields.h"
#include "HostTable.h"
#include "ScriptValues.h"
#include "Server.h"
#include "common/LuaArgs.h"
#include "common/UIEventNames.h"

namespace gearloom {
namespace standin {

namespace {

// The scripts' name of a UI event id, "" for none.
std::string UIEventNameOf(int id) {
  static const auto* const kByOffset = [] {
    static const char* names[kUIEventLastId - kUIEventFirstId + 1] = {};
    for (const UIEventName& row : kUIEventNames) names[row.id - kUIEventFirstId] = row.name;
    return names;
  }();
  if (id < kUIEventFirstId || id > kUIEventLastId) return "";
  const char* name = kByOffset[id - kUIEventFirstId];
  return name != nullptr ? name : "";
}

}  // namespace

Scenario::Scenario(Host& h)
    : host(h),
      L(h.quorel.L()),
      uiEventName(UIEventNameOf),
      m_journalLines(h, transcript, messageNames) {
  // The modules start before the scenario gives its table rows.
  host.cadrix.everyTable = true;
  host.tablesByName.everyTable = true;
  // As in the client, a display copy locks a unit of the bag item it shows.
  host.tessen.copiesLockUnits = true;
  // The client's widgets are there for every path a module looks up.
  host.quorel.makeWidgets = true;
  ModuleManager& manager = host.core.manager;
  m_previousOnPost = manager.onPost;
  manager.onPost = [this](const PostedEvent& e) {
    if (m_previousOnPost) m_previousOnPost(e);
    OnPosted(e);
  };
  m_previousOnRequest = host.requests.onRequest;
  host.requests.onRequest = [this](const RecordedRequest& r) {
    if (m_previousOnRequest) m_previousOnRequest(r);
    OnRequest(r);
  };
  host.core.logger.onLine = [this](const Logger::Line& line) {
    Line("log [" + line.channel + "] " + line.text);
  };
  host.quorel.onUIEvent = [this](const UIEvent& e) { OnUIEvent(e.id, e.text.c_str()); };
  host.requestBuffer.onSend = [this](const BufferSend& b) { OnBufferSend(b); };
  host.requestBuffer.onSwitch = [this](const RequestBuffer::AutoSwitch& a) { OnSwitch(a); };
  m_previousAlloc = lua_getallocf(L, &m_previousAllocData);
  m_memory = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
  lua_setallocf(L, &Scenario::Allocate, this);
  host.packets.onSend = [this](const PacketSend& p) { OnPacket(p); };
  Install();
}

Scenario::~Scenario() {
  ResumeCollector();
  lua_setallocf(L, m_previousAlloc, m_previousAllocData);
  lua_sethook(L, nullptr, 0, 0);
  host.core.manager.onPost = m_previousOnPost;
  host.requests.onRequest = m_previousOnRequest;
  host.core.logger.onLine = nullptr;
  host.quorel.onUIEvent = nullptr;
  host.requestBuffer.onSend = nullptr;
  host.requestBuffer.onSwitch = nullptr;
  host.packets.onSend = nullptr;
}

namespace {

// The registry key of the scenario a script state runs, for the step hook.
char g_scenarioKey;

// "file:line: " of the innermost Lua line running that is the scenario's (the runner's own
// default server is left out), else the fallback.
std::string ScenarioWhere(lua_State* L, const std::string& fallback) {
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0 && std::strcmp(ar.source, kPreludeName))
      return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
  }
  return fallback;
}

}  // namespace

// Every Lua instruction is a step. Past the bound, or once os.exit was called, the running Lua
// code stops with the error at its own line; only Lua frames lie between here and the
// protected call that catches it. The collector runs for Lua code.
void ScenarioStepHook(lua_State* L, lua_Debug*) {
  lua_pushlightuserdata(L, &g_scenarioKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* s = static_cast<Scenario*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (s == nullptr) return;
  s->ResumeCollector();
  if (!s->m_exit.empty()) {
    lua_pushstring(L, s->m_exit.c_str());
    lua_error(L);
  }
  if (s->Step()) return;
  s->m_errorText = ScenarioWhere(L, "") + s->StepError();
  lua_pushlstring(L, s->m_errorText.data(), s->m_errorText.size());
  lua_error(L);
}

// The message handler of ProtectedCall: the error as a text that names the scenario's file
// and the line Lua was at in it.
int ScenarioErrorMessage(lua_State* L) {
  auto* s = static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(1)));
  s->HoldCollector();
  const std::string where = ScenarioWhere(L, s->Fallback());
  if (lua_type(L, 1) == LUA_TSTRING) {
    const std::string message = lua_tostring(L, 1);
    s->m_errorText = HasWhere(message) ? message : where + message;
  } else if (lua_isnoneornil(L, 1)) {
    s->m_errorText = where + "an error without a message";
  } else {
    s->m_errorText = where + "an error whose value is a " + luaL_typename(L, 1) + ", not a text";
  }
  lua_pushlstring(L, s->m_errorText.data(), s->m_errorText.size());
  return 1;
}

// A script function of a module, as the scenario calls it: its line with the arguments, ended
// by its results once it returns.
int ScenarioEchoedCall(lua_State* L) {
  auto* s = static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(3)));
  if (!s->m_exit.empty()) {
    lua_pushstring(L, s->m_exit.c_str());
    return lua_error(L);
  }
  s->HoldCollector();
  const int args = lua_gettop(L);
  s->OpenCall(args);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, args, LUA_MULTRET);  // the modules' functions raise no error
  s->CloseCall();
  s->ResumeCollector();
  return lua_gettop(L);
}

// os.exit in a scenario: the scenario ends as with an error, and the program stops its
// modules and says so.
int ScenarioExit(lua_State* L) {
  auto* s = static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (s->m_exit.empty()) {
    const lua_Number code = lua_isboolean(L, 1) ? !lua_toboolean(L, 1) : lua_tonumber(L, 1);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.14g", code);
    s->m_exit = ScenarioWhere(L, s->Fallback()) + "os.exit(" +
                (lua_isnoneornil(L, 1) ? std::string() : shown) + ") ended the scenario";
  }
  lua_pushstring(L, s->m_exit.c_str());
  return lua_error(L);
}

void Scenario::OpenCall(int args) {
  const bool opens = m_lineOpens;
  m_lineOpens = false;
  std::string line = lua_tostring(L, lua_upvalueindex(2));
  line += "(";
  for (int i = 1; i <= args; ++i) line += (i > 1 ? ", " : "") + ValueText(L, i);
  Begin(line + ")");
  m_calls.push_back({m_actionBase, opens});
  m_actionBase = transcript.OpenCount() - 1;
}

void Scenario::CloseCall() {
  std::string results;
  for (int i = 1; i <= lua_gettop(L); ++i) results += (i > 1 ? ", " : " -> ") + ValueText(L, i);
  Result(results);
  m_actionBase = m_calls.back().base;
  m_lineOpens = m_calls.back().lineOpens;
  m_calls.pop_back();
}

std::string Scenario::Fallback() const {
  return !m_lastWhere.empty() ? m_lastWhere : m_chunk + ": ";
}

void Scenario::HoldCollector() {
  if (m_collectorHeld) return;
  lua_gc(L, LUA_GCSTOP, 0);
  m_collectorHeld = true;
}

void Scenario::ResumeCollector() {
  if (!m_collectorHeld) return;
  lua_gc(L, LUA_GCRESTART, 0);
  m_collectorHeld = false;
}

// Lua's memory error has no message handler and no line: the message names where the bound
// was passed instead.
void Scenario::ReplaceMemoryError() {
  lua_pop(L, 1);
  m_errorText = (m_memoryWhere.empty() ? Fallback() : m_memoryWhere) +
                "the scenario's script memory passed " + std::to_string(kMaxScriptMemory >> 20) +
                " MB";
  m_memoryWhere.clear();
  lua_pushlstring(L, m_errorText.data(), m_errorText.size());
}

int Scenario::ProtectedCall(int args, int results) {
  HoldCollector();
  const int function = lua_gettop(L) - args;
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, ScenarioErrorMessage, 1);
  lua_insert(L, function);
  const size_t open = transcript.OpenCount();
  const size_t base = m_actionBase;
  const bool lineOpens = m_lineOpens;
  const size_t calls = m_calls.size();
  m_lineOpens = false;
  ResumeCollector();
  int status = lua_pcall(L, args, results, function);
  HoldCollector();
  lua_remove(L, function);
  m_actionBase = base;
  m_lineOpens = lineOpens;
  m_calls.resize(std::min(calls, m_calls.size()));
  if (status == 0) return 0;
  transcript.CloseAbove(open, " (error)");
  if (status == LUA_ERRMEM) ReplaceMemoryError();
  if (status == LUA_ERRERR) {  // the handler itself failed: the C stack ran out
    lua_pop(L, 1);
    m_errorText = Fallback() + "error in error handling (the C stack ran out)";
    lua_pushlstring(L, m_errorText.data(), m_errorText.size());
  }
  return status;
}

// A block past the bound is refused while Lua code runs: Lua raises its memory error in the
// script that asked. While C++ code runs (the collector is held then), no error may jump over
// it, so what it asks for is given.
void* Scenario::Allocate(void* self, void* block, size_t oldSize, size_t newSize) {
  auto* s = static_cast<Scenario*>(self);
  if (block == nullptr) oldSize = 0;
  if (!s->m_collectorHeld && newSize > oldSize &&
      newSize - oldSize > kMaxScriptMemory - std::min(s->m_memory, kMaxScriptMemory)) {
    if (s->m_memoryWhere.empty()) s->m_memoryWhere = ScenarioWhere(s->L, s->m_lastWhere);
    return nullptr;
  }
  void* result = s->m_previousAlloc(s->m_previousAllocData, block, oldSize, newSize);
  if (result != nullptr || newSize == 0) s->m_memory = s->m_memory - oldSize + newSize;
  return result;
}

void Scenario::Complain(const std::string& message) {
  if (m_actionError.empty()) m_actionError = ScenarioWhere(L, m_lastWhere) + message;
}

bool Scenario::Step(long long steps) {
  if (m_steps <= maxSteps) m_steps += steps;
  return m_steps <= maxSteps;
}

std::string Scenario::StepError() const {
  return "the scenario ran past its bound of " + std::to_string(maxSteps) + " steps (--max-steps)";
}

void Scenario::WrapScriptFunctions() {
  for (const LuaRegistration& r : host.quorel.luaFunctions) {
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == &ScenarioEchoedCall) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ScenarioEchoedCall, 3);
    lua_pushlstring(L, r.name.data(), r.name.size());
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
}

void Scenario::ReplaceExit() {
  lua_pushliteral(L, "os");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "exit");
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ScenarioExit, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

void Scenario::Install() {
  SetHostTable(this);
  lua_pushlightuserdata(L, &g_scenarioKey);
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_sethook(L, ScenarioStepHook, LUA_MASKCOUNT, 1);
  HoldCollector();
  std::string error;
  RunString(kPrelude, kPreludeName, &error);
  m_steps = 0;  // the runner's own code is not the scenario's
}

bool Scenario::Finish(int status, std::string* error) {
  WrapScriptFunctions();
  ReplaceExit();
  if (status == 0)
    status = ProtectedCall(0, 0);
  else if (status == LUA_ERRMEM)
    ReplaceMemoryError();  // the chunk too big to load
  if (!m_exit.empty()) {   // however the scenario went on after it
    if (status != 0) lua_pop(L, 1);
    *error = m_exit;
    m_exit.clear();
    pendingError.clear();
    m_actionError.clear();
    return false;
  }
  if (status != 0) {
    *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message";
    lua_pop(L, 1);
    return false;
  }
  Flush();
  Collect();
  // Found after the chunk ended: at the scenario's last host action.
  if (pendingError.empty()) pendingError.swap(m_actionError);
  m_actionError.clear();
  if (!pendingError.empty()) {
    *error = pendingError;
    pendingError.clear();
    return false;
  }
  return true;
}

bool Scenario::RunString(const std::string& chunk, const std::string& chunkName,
                         std::string* error) {
  m_chunk =
      chunkName.substr(chunkName.empty() || (chunkName[0] != '=' && chunkName[0] != '@') ? 0 : 1);
  m_lastWhere.clear();
  return Finish(luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName.c_str()), error);
}

bool Scenario::RunFile(const std::string& path, std::string* error) {
  Line("== scenario " + path);
  // Lua 5.1 runs precompiled chunks unchecked; a scenario is source text.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    const int first = std::fgetc(f);
    std::fclose(f);
    if (first == LUA_SIGNATURE[0]) {
      *error = path + ":1: a precompiled chunk, not a scenario's source";
      return false;
    }
  }
  m_chunk = path;
  m_lastWhere.clear();
  return Finish(luaL_loadfile(L, path.c_str()), error);  // chunk "@path": errors name the file
}

void Scenario::OnUIEvent(int id, const char* eventText) {
  const std::string name = uiEventName ? uiEventName(id) : std::string();
  const std::string text = eventText != nullptr ? eventText : "";  // the record may move
  Line("ui " + (name.empty() ? "#" + std::to_string(id) : name) + " (" + std::to_string(id) + ") " +
       Quoted(text));
  if (name.empty() || !Step()) return;
  // The client's scripts define handlers as globals named after the event; looked up raw, so
  // no script code runs (and raises) in the middle of the modules' code.
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  int count = 0;
  std::string why;
  if (!PushArgList(L, text, &count, &why)) {
    lua_pop(L, 1);
    transcript.Add("  error: not an argument list: " + why);
    return;
  }
  // The modules' code is under way: the handler's actions are not the scenario's own, so no
  // reply arrives in the middle of it.
  NestedCall(count, 0);
}

// ---- The transcript's lines

void Scenario::Line(const std::string& line) {
  if (m_lineOpens) {  // the action's own line: its result ends it
    m_lineOpens = false;
    Begin(line);
    return;
  }
  Collect(false);
  transcript.Add(line);
}

void Scenario::Begin(const std::string& line) {
  Collect(false);
  transcript.Open(line);
}

void Scenario::Result(int result) {
  Result(result != 0 ? " -> " + std::to_string(result) : std::string());
}

void Scenario::Result(const std::string& end) {
  Collect(false);
  if (transcript.OpenCount() > m_actionBase)
    transcript.Close(end);
  else if (!end.empty())
    transcript.Add(" " + end);
}

void Scenario::Collect(bool withDraws) { m_journalLines.Read(withDraws); }

void Scenario::OnPosted(const PostedEvent& e) {
  if (e.event == ServiceRequest.event && e.sub == ServiceRequest.sub) return;  // a request
  std::string line = "posted {" + std::to_string(e.event) + ", " + std::to_string(e.sub) + "} by " +
                     std::to_string(e.sender) + (e.ex ? " (Ex):" : ":");
  for (int i = 0; i < (e.ex ? 5 : 4); ++i) line += " " + Word(e.p[i]);
  Line(line);
}

// ---- The scenario's actions

Scenario* Scenario::OfUpvalue(lua_State* L) {
  return static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(1)));
}

namespace {
constexpr int kMaxDepth = 40;  // host actions inside handlers inside host actions ...
}  // namespace

int Scenario::RunAction(lua_State* L, HostAction action) {
  if (!m_exit.empty()) {  // os.exit ended the scenario, even if it went on
    lua_pushstring(L, m_exit.c_str());
    return lua_error(L);
  }
  if (!Step()) {
    lua_pushstring(L, StepError().c_str());
    return luaL_error(L, "%s", lua_tostring(L, -1));
  }
  // A handler that takes an action that calls the handler again never ends.
  if (m_depth >= kMaxDepth)
    return luaL_error(L, "host actions nested more than %d deep", kMaxDepth);
  // The scenario's own action, not one a handler or the server takes in the middle of the
  // modules' code (m_depth counts those; an error raised here leaves it as it was).
  const bool own = m_depth == 0;
  HoldCollector();
  if (own) {
    // An action that raised its error left its line open: nothing can end it now.
    transcript.CloseAbove(0, "");
    m_actionBase = 0;
    m_lineOpens = false;
    // Where the scenario is, for errors found once its chunk ended.
    luaL_where(L, 1);
    m_lastWhere = lua_tostring(L, -1);
    lua_pop(L, 1);
    // The answers to what a module's script function sent come before the next action, and
    // so does a complaint found since the last one.
    Flush();
    if (RaisePending()) return lua_error(L);
  }
  const size_t base = m_actionBase;
  m_actionBase = transcript.OpenCount();
  m_lineOpens = true;  // the action's first line is its own
  const int results = action(L, this);
  m_lineOpens = false;
  Collect(false);  // what the action did before its line ends
  transcript.CloseAbove(m_actionBase, "");
  m_actionBase = base;
  // Replies arrive once the modules' code is done, and draws are summed up once: after the
  // scenario's own action.
  if (own) Flush();
  Collect(own);
  if (pendingError.empty() && !Step(0)) Complain(StepError());
  if (RaisePending()) return lua_error(L);
  ResumeCollector();
  return results;
}

bool Scenario::RaisePending() {
  std::string& error = !m_actionError.empty() ? m_actionError : pendingError;
  if (error.empty()) return false;
  lua_pushlstring(L, error.data(), error.size());
  m_actionError.clear();
  pendingError.clear();
  return true;
}

// ---- The scripted server

void Scenario::OnRequest(const RecordedRequest& request) {
  if (request.bytes.empty()) {
    Line("request service " + std::to_string(request.service) + " without payload");
    return;
  }
  Line("request service " + std::to_string(request.service) + ": " +
       HexBytes(request.bytes.data(), request.bytes.size()));
  CallServer(request.service, request.bytes.data(), request.bytes.size(), nullptr);
}

void Scenario::OnBufferSend(const BufferSend& send) {
  Collect(false);  // the send's own line
  CallServer(send.type, send.bytes.data(), send.bytes.size(), "buffer");
}

// Read raw: a replaced host table or server is an error of the scenario's, not a script error
// raised through the modules' code.
bool Scenario::PushHostFunction(const char* name) {
  lua_pushliteral(L, "host");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool Scenario::NestedCall(int args, int results) {
  const int depth = m_depth++;
  const int status = ProtectedCall(args, results);
  m_depth = depth;
  if (status == 0) return true;
  if (pendingError.empty()) pendingError = lua_tostring(L, -1);
  lua_pop(L, 1);
  return false;
}

void Scenario::CallServer(int service, const uint8_t* bytes, size_t size, const char* path) {
  if (!Step()) return;
  if (!PushHostFunction("server")) {
    Complain("host.server is not a function");
    return;
  }
  lua_pushinteger(L, service);
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes), size);
  if (path != nullptr)
    lua_pushstring(L, path);
  else
    lua_pushnil(L);
  if (!NestedCall(3, 2)) return;
  // The answer, and the {2700, sub} it comes as: a ServiceReply unless the server says.
  const bool subGiven = !lua_isnil(L, -1);
  const int sub = subGiven ? LuaIntArg(L, -1) : ServiceReply.sub;
  ReplyBuilder reply(0);
  const bool none = lua_isnil(L, -2) || (lua_isboolean(L, -2) && !lua_toboolean(L, -2));
  if (none) {
  } else if (!ReplyOf(L, -2, &reply)) {
    Complain("host.server: the answer is not a reply table, bytes or nil");
  } else if (subGiven && lua_type(L, -1) != LUA_TNUMBER) {
    Complain("host.server: the answer's second value is not the sub of its event");
  } else if (sub == ServiceReply.sub) {
    m_replies.push_back(std::move(reply));
  } else if (sub == kReservoirReply.sub) {
    m_events.emplace_back(kReservoirReply, std::move(reply));
  } else if (sub == RecordUpdate.sub) {
    reply.Put8(kRecordUpdateBytes - 1, 0);  // a whole record, zero-filled
    m_events.emplace_back(RecordUpdate, std::move(reply));
  } else {
    Complain("host.server: an answer comes as {2700, 22}, {2700, 121} or {2700, 15}, not {2700, " +
             std::to_string(sub) + "}");
  }
  lua_pop(L, 2);
}

void Scenario::OnSwitch(const RequestBuffer::AutoSwitch& a) {
  Collect(false);  // the switch's own line
  // The request: the three values as 32-bit words.
  uint8_t request[12];
  const int32_t values[3] = {a.zero, a.on, a.mode};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k)
      request[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(values[i]) >> (8 * k));
  CallServer(0, request, sizeof request, "switch");
}

void Scenario::OnPacket(const PacketSend& packet) {
  Collect(false);       // the packet's own line
  if (!Step()) return;  // a call of the packet server is a step
  if (!PushHostFunction("packetServer")) return;
  lua_pushinteger(L, packet.type);
  lua_pushlstring(L, reinterpret_cast<const char*>(packet.bytes.data()), packet.bytes.size());
  if (!NestedCall(2, 1)) return;
  size_t n = 0;
  if (lua_type(L, -1) == LUA_TSTRING) {
    const char* b = lua_tolstring(L, -1, &n);
    if (n > ItemMessageBytes(reinterpret_cast<const uint8_t*>(b), n))
      Complain("host.packetServer: the answer is longer than a message of its kind");
    else
      m_messages.emplace_back(b, b + n);
  } else if (!lua_isnil(L, -1)) {
    Complain("host.packetServer: the answer is not message bytes or nil");
  }
  lua_pop(L, 1);
}

void Scenario::Flush() {
  if (m_flushing) return;  // a reply handler's own requests are answered by this loop
  m_flushing = true;
  while (!m_replies.empty()) {
    if (!Step()) {  // endless replies: the rest are dropped
      m_replies.clear();
      Complain(StepError());
      break;
    }
    const ReplyBuilder reply = std::move(m_replies.front());
    m_replies.pop_front();
    Line(ReplyLine(reply));
    // Taken when a module said so or acted on it (some handlers act and return 0): the host
    // recorded something.
    const size_t before = host.journal.Size();
    const bool taken = DeliverReply(host.core.manager, reply) != 0;
    Collect(false);
    if (!taken && host.journal.Size() == before) transcript.Add("  (no module took it)");
  }
  while (!m_messages.empty()) {
    if (!Step()) {  // each message delivered is a step
      m_messages.clear();
      Complain(StepError());
      break;
    }
    const std::vector<uint8_t> message = std::move(m_messages.front());
    m_messages.pop_front();
    // A long message shows its head and its length.
    constexpr size_t kShown = 16;
    Line("server message: " + (message.size() > kShown
                                   ? HexBytes(message.data(), kShown) + " ... (" +
                                         std::to_string(message.size()) + " bytes)"
                                   : HexBytes(message.data(), message.size())));
    // Of the size its kind has, zero-filled, as the host keeps it.
    std::vector<uint8_t> padded(message);
    padded.resize(std::max(message.size(), ItemMessageBytes(message.data(), message.size())), 0);
    host.core.manager.Deliver(ItemMessage.event, ItemMessage.sub, 0,
                              reinterpret_cast<Param>(padded.data()));
  }
  // The other pairs ({2700, 121}, record updates) come once the replies before them are in.
  if (!m_events.empty() && Step()) {
    const std::pair<EventPair, ReplyBuilder> e = std::move(m_events.front());
    m_events.pop_front();
    Line(AnswerLine(e.first, e.second));
    if (DeliverReply(host.core.manager, e.second, e.first) == 0)
      transcript.Add("  (no module took it)");
  } else if (!m_events.empty()) {
    m_events.clear();
    Complain(StepError());
  }
  m_flushing = false;
  // What the messages' and records' handlers asked for.
  if (!m_replies.empty() || !m_events.empty()) Flush();
}

void Scenario::QueueReply(ReplyBuilder reply) { m_replies.push_back(std::move(reply)); }

void Scenario::QueueServerMessage(std::vector<uint8_t> message) {
  m_messages.push_back(std::move(message));
}

}  // namespace standin
}  // namespace gearloom
