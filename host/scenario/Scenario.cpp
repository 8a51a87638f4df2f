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
constexpr int kHookInstructions = 1000;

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

// A block past the bound is refused: Lua raises its memory error in the script that asked.
void* Scenario::Allocate(void* self, void* block, size_t oldSize, size_t newSize) {
  auto* s = static_cast<Scenario*>(self);
  if (block == nullptr) oldSize = 0;
  if (newSize > oldSize &&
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

// Every kHookInstructions Lua instructions count as that many steps. Past the bound the
// running Lua code stops with the error at its own line; only Lua frames lie between here and
// the protected call that catches it.
void ScenarioStepHook(lua_State* L, lua_Debug*) {
  lua_pushlightuserdata(L, &g_scenarioKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* s = static_cast<Scenario*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (s == nullptr || s->Step(kHookInstructions)) return;
  {
    const std::string message = ScenarioWhere(L, "") + s->StepError();
    lua_pushlstring(L, message.data(), message.size());
  }  // nothing of C++ is left alive when the error is raised
  lua_error(L);
}

void Scenario::Install() {
  SetHostTable(this);
  lua_pushlightuserdata(L, &g_scenarioKey);
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_sethook(L, ScenarioStepHook, LUA_MASKCOUNT, kHookInstructions);
  std::string error;
  RunString(kPrelude, kPreludeName, &error);
}

bool Scenario::Finish(int status, std::string* error) {
  if (status == 0) status = lua_pcall(L, 0, 0, 0);
  if (status == LUA_ERRMEM) {  // Lua's message has no line
    lua_pop(L, 1);
    *error = m_memoryWhere + "the scenario's script memory passed " +
             std::to_string(kMaxScriptMemory >> 20) + " MB";
    m_memoryWhere.clear();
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
  const int status = lua_pcall(L, count, 0, 0);
  m_depth = depth;
  if (status != 0) {
    if (lua_type(L, -1) == LUA_TSTRING) {
      if (pendingError.empty()) pendingError = lua_tostring(L, -1);
    } else {
      Complain(name + " raised an error that is not a text");
    }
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
