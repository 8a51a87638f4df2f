#include "Scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

namespace gearloom {
namespace standin {

void Transcript::Add(const std::string& line) {
  m_lines.push_back(line);
  if (echo) echo(line);
}

std::string HexBytes(const uint8_t* bytes, size_t size) {
  size_t used = size;
  while (used > 0 && bytes[used - 1] == 0) --used;
  std::string out;
  char hex[4];
  for (size_t i = 0; i < used; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
    out += hex;
  }
  if (used < size) out += (used ? " " : "") + std::string("(+") + std::to_string(size - used) + " zero)";
  return out;
}

namespace {

// A parameter word as the transcript shows it: small values in decimal, the rest in hex.
std::string Word(Param p) {
  char buf[32];
  if (p > -100000 && p < 100000)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(p));
  else
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(p) & 0xFFFFFFFFull);
  return buf;
}

// Lua numbers become parameter words only inside the int range.
Param CheckWord(lua_State* L, int arg) {
  const lua_Number n = luaL_optnumber(L, arg, 0);
  if (!(n >= -2147483648.0 && n <= 4294967295.0)) luaL_argerror(L, arg, "out of the 32-bit range");
  return static_cast<Param>(static_cast<long long>(n));
}

const char kPrelude[] = R"lua(
-- The default server: every request succeeds, answered with its own operation code.
function host.server(service, request)
  return { result = 0, op = request:byte(1) }
end
)lua";

}  // namespace

// The `host` table's functions. Each action reads its arguments first (a bad one raises the
// error before anything is built), acts, and returns; Action then lets the queued replies
// arrive and raises an error a script handler left meanwhile. Errors are raised only where no
// C++ object is alive, since raising one leaves the C++ frames without unwinding them.
struct ScenarioLua {
  static Scenario* Self(lua_State* L) {
    return static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(1)));
  }
  template <int (*Impl)(lua_State*, Scenario*)>
  static int Action(lua_State* L) {
    Scenario* s = Self(L);
    const int results = Impl(L, s);
    s->Flush();
    if (s->pendingError.empty()) return results;
    lua_pushstring(L, s->pendingError.c_str());
    s->pendingError.clear();
    return lua_error(L);
  }

  // The action's line comes first, so what the modules do about it follows it.
  static int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub,
                     Param p1, Param p2, Param p3 = 0, Param p4 = 0) {
    s->transcript.Add(line);
    const int r = s->host.manager.Deliver(event, sub, p1, p2, p3, p4);
    if (r != 0) s->transcript.Add("  -> " + std::to_string(r));
    lua_pushinteger(L, r);
    return 1;
  }
  static int Deliver(lua_State* L, Scenario* s, const char* what, EventPair pair, Param p1,
                     Param p2) {
    return Deliver(L, s, std::string(what) + " " + Word(p1) + (p2 != 0 ? " " + Word(p2) : ""),
                   pair.event, pair.sub, p1, p2);
  }

  static int Event(lua_State* L, Scenario* s) {
    const int event = static_cast<int>(CheckWord(L, 1));
    const int sub = static_cast<int>(CheckWord(L, 2));
    const Param p1 = CheckWord(L, 3), p2 = CheckWord(L, 4), p3 = CheckWord(L, 5),
                p4 = CheckWord(L, 6);
    return Deliver(L, s,
                   "event {" + std::to_string(event) + ", " + std::to_string(sub) + "} " +
                       Word(p1) + " " + Word(p2) + " " + Word(p3) + " " + Word(p4),
                   event, sub, p1, p2, p3, p4);
  }
  static int Grant(lua_State* L, Scenario* s) {
    return Deliver(L, s, "grant", LockOperationGranted, CheckWord(L, 1), 0);
  }
  static int Choose(lua_State* L, Scenario* s) {
    return Deliver(L, s, "choose", ChoiceSelected, CheckWord(L, 1), CheckWord(L, 2));
  }
  static int Confirm(lua_State* L, Scenario* s) {
    return Deliver(L, s, "confirm", ChoiceConfirmed, CheckWord(L, 1), CheckWord(L, 2));
  }
  static int Cancel(lua_State* L, Scenario* s) {
    return Deliver(L, s, "cancel", ChoiceCancelled, CheckWord(L, 1), 0);
  }
  static int Answer(lua_State* L, Scenario* s) {
    return Deliver(L, s, "answer", MessageAnswered, CheckWord(L, 1), CheckWord(L, 2));
  }
  static int Npc(lua_State* L, Scenario* s) {
    const Param service = CheckWord(L, 1);
    return Deliver(L, s, "npc service " + Word(service), NpcServiceChosen.event,
                   NpcServiceChosen.sub, 0, service);
  }
  // host.reply{result=, op=, data=} or host.reply(bytes): a reply the server did not ask for.
  static int Reply(lua_State* L, Scenario* s) {
    if (!lua_istable(L, 1) && lua_type(L, 1) != LUA_TSTRING)
      return luaL_argerror(L, 1, "a reply table or its bytes");
    std::vector<uint8_t> bytes;
    if (ReplyBytes(L, 1, &bytes)) s->m_replies.push_back({std::move(bytes)});
    else s->pendingError = "host.reply: result or op out of range";
    return 0;
  }
  static int Serve(lua_State*, Scenario*) { return 0; }
  static int Note(lua_State* L, Scenario* s) {
    const char* text = luaL_checkstring(L, 1);
    s->transcript.Add(std::string("note: ") + text);
    return 0;
  }
  static int State(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    s->host.manager.stateName = name;
    return 0;
  }

  // A server's answer: nil or false for none, a string of reply bytes, or a table with
  // result (s16), op (u8) and data (bytes after them).
  static bool ReplyBytes(lua_State* L, int index, std::vector<uint8_t>* out) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    if (lua_type(L, index) == LUA_TSTRING) {
      size_t n;
      const char* b = lua_tolstring(L, index, &n);
      out->assign(b, b + n);
      return true;
    }
    if (!lua_istable(L, index)) return false;
    lua_getfield(L, index, "result");
    lua_getfield(L, index, "op");
    lua_getfield(L, index, "data");
    const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
    size_t n = 0;
    const char* data = lua_tolstring(L, -1, &n);
    const bool ok = result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
    if (ok) {
      const int r = static_cast<int>(result);
      // ServerReply: s16 result (little-endian), u8 operation, the operation's data.
      out->push_back(static_cast<uint8_t>(r & 0xFF));
      out->push_back(static_cast<uint8_t>((r >> 8) & 0xFF));
      out->push_back(static_cast<uint8_t>(op));
      if (data != nullptr) out->insert(out->end(), data, data + n);
    }
    lua_pop(L, 3);
    return ok;
  }
};

Scenario::Scenario(CoreHost& h, lua_State* state) : host(h), L(state) {
  m_previousOnPost = host.manager.onPost;
  host.manager.onPost = [this](const PostedEvent& e) {
    if (m_previousOnPost) m_previousOnPost(e);
    OnPosted(e);
  };
  host.logger.onLine = [this](const Logger::Line& line) {
    transcript.Add("log [" + line.channel + "] " + line.text);
  };
  Install();
}

Scenario::~Scenario() {
  host.manager.onPost = m_previousOnPost;
  host.logger.onLine = nullptr;
}

void Scenario::Install() {
  static const luaL_Reg kFunctions[] = {
      {"event", ScenarioLua::Action<ScenarioLua::Event>},
      {"grant", ScenarioLua::Action<ScenarioLua::Grant>},
      {"choose", ScenarioLua::Action<ScenarioLua::Choose>},
      {"confirm", ScenarioLua::Action<ScenarioLua::Confirm>},
      {"cancel", ScenarioLua::Action<ScenarioLua::Cancel>},
      {"answer", ScenarioLua::Action<ScenarioLua::Answer>},
      {"npc", ScenarioLua::Action<ScenarioLua::Npc>},
      {"reply", ScenarioLua::Action<ScenarioLua::Reply>},
      {"serve", ScenarioLua::Action<ScenarioLua::Serve>},
      {"note", ScenarioLua::Action<ScenarioLua::Note>},
      {"state", ScenarioLua::Action<ScenarioLua::State>},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, f->func, 1);
    lua_setfield(L, -2, f->name);
  }
  lua_setglobal(L, "host");
  std::string error;
  RunString(kPrelude, "=host", &error);
}

bool Scenario::Finish(int status, std::string* error) {
  if (status == 0) status = lua_pcall(L, 0, 0, 0);
  if (status != 0) {
    *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message";
    lua_pop(L, 1);
    return false;
  }
  Flush();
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
  transcript.Add("== scenario " + path);
  return Finish(luaL_loadfile(L, path.c_str()), error);  // chunk "@path": errors name the file
}

void Scenario::OnUIEvent(int id, const char* text) {
  const std::string name = uiEventName ? uiEventName(id) : std::string();
  transcript.Add("ui " + (name.empty() ? "#" + std::to_string(id) : name) + " (" +
                 std::to_string(id) + ") \"" + (text ? text : "") + "\"");
  if (name.empty()) return;
  // The client's scripts define handlers as globals named after the event.
  lua_getglobal(L, name.c_str());
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, text ? text : "");
  lua_pushinteger(L, id);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : name;
    lua_pop(L, 1);
  }
}

void Scenario::OnPosted(const PostedEvent& e) {
  if (e.event == ServiceRequest.event && e.sub == ServiceRequest.sub) {
    OnRequest(static_cast<int>(e.p[0]), reinterpret_cast<const uint8_t*>(e.p[1]));
    return;
  }
  std::string line = "posted {" + std::to_string(e.event) + ", " + std::to_string(e.sub) +
                     "} by " + std::to_string(e.sender) + (e.ex ? " (Ex):" : ":");
  for (int i = 0; i < (e.ex ? 5 : 4); ++i) line += " " + Word(e.p[i]);
  transcript.Add(line);
}

void Scenario::OnRequest(int service, const uint8_t* payload) {
  if (payload == nullptr) {
    transcript.Add("request service " + std::to_string(service) + " without payload");
    return;
  }
  // The host copies the payload during the call: the module may reuse its record.
  const std::string bytes(reinterpret_cast<const char*>(payload), kRequestPayloadSize);
  transcript.Add("request service " + std::to_string(service) + ": " +
                 HexBytes(payload, kRequestPayloadSize));
  lua_getglobal(L, "host");
  lua_getfield(L, -1, "server");
  lua_remove(L, -2);
  lua_pushinteger(L, service);
  lua_pushlstring(L, bytes.data(), bytes.size());
  if (lua_pcall(L, 2, 1, 0) != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "server";
    lua_pop(L, 1);
    return;
  }
  std::vector<uint8_t> reply;
  if (ScenarioLua::ReplyBytes(L, -1, &reply))
    m_replies.push_back({std::move(reply)});
  else if (!lua_isnil(L, -1) && !(lua_isboolean(L, -1) && !lua_toboolean(L, -1)) &&
           pendingError.empty())
    pendingError = "host.server: the answer is not a reply table, bytes or nil";
  lua_pop(L, 1);
}

void Scenario::Flush() {
  if (m_flushing) return;  // a reply handler's own requests are answered by this loop
  m_flushing = true;
  while (!m_replies.empty()) {
    Reply r = std::move(m_replies.front());
    m_replies.pop_front();
    r.bytes.resize(std::max<size_t>(r.bytes.size(), 3), 0);
    const int result = static_cast<int16_t>(r.bytes[0] | (r.bytes[1] << 8));
    transcript.Add("reply op " + std::to_string(r.bytes[2]) + " result " +
                   std::to_string(result) +
                   (r.bytes.size() > 3 ? ": " + HexBytes(r.bytes.data() + 3, r.bytes.size() - 3)
                                       : std::string()));
    const int handled = host.manager.Deliver(ServiceReply.event, ServiceReply.sub, 0,
                                             reinterpret_cast<Param>(r.bytes.data()));
    if (handled == 0) transcript.Add("  (no module took it)");
  }
  m_flushing = false;
}

}  // namespace standin
}  // namespace gearloom
