// The runner itself: the hooks it takes over in the stand-in, the scenario's chunk run in the
// modules' script state under its bounds, and the UI events handed to the scenario's handlers.
#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "Character.h"
#include "HostTable.h"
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

// A UI event's text is a Lua argument list ("%d, '%s'"): its values are pushed as the client's
// scripts receive them. Only literals are taken (numbers, strings, true, false, nil), read by
// Lua 5.1's rules; anything else is "" with the count, else the reason it is not a list.
class ArgList {
 public:
  ArgList(lua_State* L, const std::string& text) : L(L), t(text) {}

  // Pushes the values; on failure pushes nothing and returns false with the reason.
  bool Push(int* count, std::string* why) {
    const int base = lua_gettop(L);
    *count = 0;
    Skip();
    while (i < t.size()) {
      if (!lua_checkstack(L, 2)) return Fail(base, "too many values", why);
      const size_t at = i;
      if (!Value()) {
        i = at;  // the value's first byte
        return Fail(base, m_why, why);
      }
      ++*count;
      Skip();
      if (i == t.size()) break;
      if (t[i] != ',') return Fail(base, "'" + std::string(1, t[i]) + "' after a value", why);
      ++i;
      Skip();
      if (i == t.size()) return Fail(base, "a value missing after ','", why);
    }
    return true;
  }

 private:
  bool Fail(int base, const std::string& reason, std::string* why) {
    lua_settop(L, base);
    *why = reason + " at byte " + std::to_string(i + 1);
    return false;
  }
  void Skip() {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  }
  bool Error(const char* reason) {
    m_why = reason;
    return false;
  }
  bool Value() {
    const char c = t[i];
    if (c == '\'' || c == '"') return String(c);
    if (c == '-') {
      ++i;
      Skip();
      return Number(true);
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number(false);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t from = i;
      while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
      const std::string word = t.substr(from, i - from);
      if (word == "true" || word == "false")
        lua_pushboolean(L, word == "true");
      else if (word == "nil")
        lua_pushnil(L);
      else
        return Error("a name where a value belongs");
      return true;
    }
    return Error("not a value");
  }
  // As Lua's lexer reads a numeral, converted by Lua's own rule.
  bool Number(bool negative) {
    const size_t from = i;
    while (i < t.size() &&
           (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '_' ||
            ((t[i] == '+' || t[i] == '-') && (t[i - 1] == 'e' || t[i - 1] == 'E'))))
      ++i;
    if (i == from || !(std::isdigit(static_cast<unsigned char>(t[from])) || t[from] == '.'))
      return Error("not a number");
    lua_pushlstring(L, t.data() + from, i - from);
    const bool ok = lua_isnumber(L, -1) != 0;
    const lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (!ok) return Error("malformed number");
    lua_pushnumber(L, negative ? -n : n);
    return true;
  }
  // A quoted string with Lua 5.1's escapes; a line break inside ends it unfinished.
  bool String(char quote) {
    std::string out;
    for (++i; i < t.size(); ++i) {
      const char c = t[i];
      if (c == quote) {
        ++i;
        lua_pushlstring(L, out.data(), out.size());
        return true;
      }
      if (c == '\n' || c == '\r') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i == t.size()) break;
      static const char kFrom[] = "abfnrtv\n\r", kTo[] = "\a\b\f\n\r\t\v\n\n";
      const char* e = std::strchr(kFrom, t[i]);
      if (e != nullptr && *e != '\0') {
        out += kTo[e - kFrom];
      } else if (std::isdigit(static_cast<unsigned char>(t[i]))) {
        int v = 0;
        for (int k = 0; k < 3 && i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
             ++k, ++i)
          v = v * 10 + (t[i] - '0');
        --i;
        if (v > 255) return Error("escape sequence too large");
        out += static_cast<char>(v);
      } else {
        out += t[i];  // \\, \", \' and any other character stand for themselves
      }
    }
    return Error("unfinished string");
  }

  lua_State* const L;
  const std::string& t;
  size_t i = 0;
  std::string m_why;
};

}  // namespace

Scenario::Scenario(Host& h) : host(h), L(h.quorel.L()), uiEventName(UIEventNameOf) {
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
  // The reservoir's messages have answers of their own; the others go to host.server.
  host.requestBuffer.onSend = [this](const BufferSend& b) {
    if (!AnswerCharacterSend(*this, b)) OnBufferSend(b);
  };
  AnswerCharacterRequests(*this);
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

// Whether a message starts with "name:line:", as Lua's own messages with a position do.
bool HasWhere(const std::string& message) {
  const size_t end = std::min(message.find('\n'), message.size());
  for (size_t colon = message.find(':'); colon < end; colon = message.find(':', colon + 1)) {
    size_t digits = colon + 1;
    while (digits < end && std::isdigit(static_cast<unsigned char>(message[digits]))) ++digits;
    if (digits > colon + 1 && digits < end && message[digits] == ':') return true;
  }
  return false;
}

// A Lua value as the transcript shows a call's argument or result; a table with its fields,
// one level deep, in key order.
std::string ValueText(lua_State* L, int index, bool nested = false) {
  char number[40];
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
      std::snprintf(number, sizeof number, "%.14g", lua_tonumber(L, index));
      return number;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* text = lua_tolstring(L, index, &n);
      return Quoted(std::string(text, n));
    }
    case LUA_TTABLE: {
      if (nested || !lua_checkstack(L, 3)) return "{...}";
      if (index < 0) index = lua_gettop(L) + index + 1;
      const int top = lua_gettop(L);
      std::vector<std::string> fields;
      lua_pushnil(L);
      bool more = false;
      while (lua_next(L, index) != 0) {
        if (fields.size() == 32) {
          more = true;
          break;
        }
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2)
                                                               : "[" + ValueText(L, -2, true) + "]";
        fields.push_back(key + " = " + ValueText(L, -1, true));
        lua_pop(L, 1);
      }
      lua_settop(L, top);  // also when the list was cut short
      std::sort(fields.begin(), fields.end());
      if (more) fields.push_back("...");
      std::string out = "{";
      for (size_t i = 0; i < fields.size(); ++i) out += (i ? ", " : "") + fields[i];
      return out + "}";
    }
    default:
      return luaL_typename(L, index);
  }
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
  if (!ArgList(L, text).Push(&count, &why)) {
    lua_pop(L, 1);
    transcript.Add("  error: not an argument list: " + why);
    return;
  }
  // The modules' code is under way: the handler's actions are not the scenario's own, so no
  // reply arrives in the middle of it.
  const int depth = m_depth++;
  const int status = ProtectedCall(count, 0);
  m_depth = depth;
  if (status != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
}

void Scenario::OnPosted(const PostedEvent& e) {
  if (e.event == ServiceRequest.event && e.sub == ServiceRequest.sub) return;  // a request
  std::string line = "posted {" + std::to_string(e.event) + ", " + std::to_string(e.sub) + "} by " +
                     std::to_string(e.sender) + (e.ex ? " (Ex):" : ":");
  for (int i = 0; i < (e.ex ? 5 : 4); ++i) line += " " + Word(e.p[i]);
  Line(line);
}

}  // namespace standin
}  // namespace gearloom
