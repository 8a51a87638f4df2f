#include "Scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "common/UIEventNames.h"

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
    ReplyBuilder reply(0);
    if (ReplyOf(L, 1, &reply)) s->m_replies.push_back(std::move(reply));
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

  // A server's answer: a string of reply bytes, or a table with result (s16), op (u8) and
  // data (the bytes after them). False for anything else.
  static bool ReplyOf(lua_State* L, int index, ReplyBuilder* out) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    size_t n = 0;
    if (lua_type(L, index) == LUA_TSTRING) {
      const char* b = lua_tolstring(L, index, &n);
      uint8_t header[ServerReply::kHeaderBytes] = {};
      std::memcpy(header, b, std::min(n, sizeof header));
      *out = ReplyBuilder(header[2], static_cast<int16_t>(header[0] | header[1] << 8));
      if (n > sizeof header) out->PutBytes(sizeof header, b + sizeof header, n - sizeof header);
      return true;
    }
    if (!lua_istable(L, index)) return false;
    lua_getfield(L, index, "result");
    lua_getfield(L, index, "op");
    lua_getfield(L, index, "data");
    const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
    const char* data = lua_tolstring(L, -1, &n);
    const bool ok = result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
    if (ok) {
      *out = ReplyBuilder(static_cast<uint8_t>(op), static_cast<int16_t>(result));
      if (data != nullptr && n > 0) out->PutBytes(ServerReply::kHeaderBytes, data, n);
    }
    lua_pop(L, 3);
    return ok;
  }
};

Scenario::Scenario(CoreHost& h, lua_State* state)
    : uiEventName(UIEventNameOf), host(h), L(state) {
  m_previousOnPost = host.manager.onPost;
  host.manager.onPost = [this](const PostedEvent& e) {
    if (m_previousOnPost) m_previousOnPost(e);
    OnPosted(e);
  };
  m_requests.Attach(host.manager);
  m_requests.onRequest = [this](const RecordedRequest& r) { OnRequest(r); };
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
  if (e.event == ServiceRequest.event && e.sub == ServiceRequest.sub) return;  // a request
  std::string line = "posted {" + std::to_string(e.event) + ", " + std::to_string(e.sub) +
                     "} by " + std::to_string(e.sender) + (e.ex ? " (Ex):" : ":");
  for (int i = 0; i < (e.ex ? 5 : 4); ++i) line += " " + Word(e.p[i]);
  transcript.Add(line);
}

void Scenario::OnRequest(const RecordedRequest& request) {
  if (request.bytes.empty()) {
    transcript.Add("request service " + std::to_string(request.service) + " without payload");
    return;
  }
  transcript.Add("request service " + std::to_string(request.service) + ": " +
                 HexBytes(request.bytes.data(), request.bytes.size()));
  lua_getglobal(L, "host");
  lua_getfield(L, -1, "server");
  lua_remove(L, -2);
  lua_pushinteger(L, request.service);
  lua_pushlstring(L, reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size());
  if (lua_pcall(L, 2, 1, 0) != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "server";
    lua_pop(L, 1);
    return;
  }
  ReplyBuilder reply(0);
  const bool none = lua_isnil(L, -1) || (lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  if (!none && ScenarioLua::ReplyOf(L, -1, &reply))
    m_replies.push_back(std::move(reply));
  else if (!none && pendingError.empty())
    pendingError = "host.server: the answer is not a reply table, bytes or nil";
  lua_pop(L, 1);
}

void Scenario::Flush() {
  if (m_flushing) return;  // a reply handler's own requests are answered by this loop
  m_flushing = true;
  while (!m_replies.empty()) {
    const ReplyBuilder reply = std::move(m_replies.front());
    m_replies.pop_front();
    const std::vector<uint8_t>& b = reply.Bytes();
    const int result = static_cast<int16_t>(b[0] | b[1] << 8);
    // The data up to its last byte that is not zero (replies are padded with zeros).
    size_t data = b.size();
    while (data > ServerReply::kHeaderBytes && b[data - 1] == 0) --data;
    data -= ServerReply::kHeaderBytes;
    std::string line = "reply op " + std::to_string(b[2]) + " result " + std::to_string(result);
    if (data > 0) line += ": " + HexBytes(b.data() + ServerReply::kHeaderBytes, data);
    transcript.Add(line);
    if (DeliverReply(host.manager, reply) == 0) transcript.Add("  (no module took it)");
  }
  m_flushing = false;
}

}  // namespace standin
}  // namespace gearloom
