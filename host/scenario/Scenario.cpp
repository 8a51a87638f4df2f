#include "Scenario.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include "Character.h"
#include "common/SkillData.h"
#include "EventParams.h"
#include "common/ItemRecords.h"
#include "common/SkillData.h"
#include "common/UIEventNames.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipOther.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "gearloom/modules/IEquipRefine.h"
#include "gearloom/modules/IEquipSuitSystem.h"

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
  if (used < size)
    out += std::string(used ? " " : "") + "(+" + std::to_string(size - used) + " zero)";
  return out;
}

namespace {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The modules' fixed texts are GBK: shown in UTF-8 where the system converts them, else with
// the bytes above 0x7F escaped.
std::string ToUtf8(const std::string& text) {
  if (IsUtf8(text)) return text;
#if !defined(_WIN32)
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string out(text.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* o = &out[0];
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (done != static_cast<size_t>(-1) && inLeft == 0) {
      out.resize(out.size() - outLeft);
      return out;
    }
  }
#endif
  std::string out;
  char hex[8];
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// A text on one transcript line: readable, with line breaks and tabs escaped.
std::string Readable(const std::string& text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}
std::string Quoted(const std::string& text) { return "\"" + Readable(text) + "\""; }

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

// The panels other host code opens, each through its module's own operation.
bool OpenPanelOf(IModule* module, Param arg) {
  if (auto* refine = dynamic_cast<IEquipRefine*>(module)) {
    refine->OpenPanel(static_cast<uint8_t>(arg));
    return true;
  }
  if (auto* compose = dynamic_cast<IEquipCardCompose*>(module)) {
    compose->OpenPanel(static_cast<uint8_t>(arg));
    return true;
  }
  if (auto* decompose = dynamic_cast<IEquipCardDecompose*>(module)) {
    decompose->OpenPanel();
    return true;
  }
  if (auto* beset = dynamic_cast<IEquipBeset*>(module)) {
    beset->OpenPanel();
    return true;
  }
  return false;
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

// What makes the addresses an event's parameters carry, for host.event's refusal: a script's
// numbers never become one.
const char* AddressMaker(int event) {
  return event == ItemPicked.event ? "host.pick and host.useOn make them"
                                   : "host.reply sends replies";
}

// The fields a set-up table may have, with the Lua types each takes (a second type, or
// LUA_TNONE).
struct FieldSpec {
  const char* key;
  int type, other;
};
constexpr int N = LUA_TNUMBER, S = LUA_TSTRING, T = LUA_TTABLE, B = LUA_TBOOLEAN, X = LUA_TNONE;
const FieldSpec kTemplateFields[] = {{"id", N, X},    {"kind", N, X},       {"name", S, N},
                                     {"level", N, X}, {"class", N, X},      {"subtype", N, X},
                                     {"bytes", T, X}, {"repairable", N, B}, {}};
const FieldSpec kItemFields[] = {{"container", N, X}, {"cell", N, X},   {"template", N, T},
                                 {"count", N, X},     {"bound", N, B},  {"equip", T, X},
                                 {"bytes", T, X},     {"traits", T, X}, {"guid", N, T},
                                 {"ints", T, X},      {"props", T, X},  {}};
const FieldSpec kEquipFields[] = {{"level", N, X}, {"quality", N, X}, {"enhancement", N, X},
                                  {"holes", N, X}, {"sockets", T, X}, {}};
const FieldSpec kSocketFields[] = {{"hole", N, X}, {"gem", N, X}, {}};
const FieldSpec kTraitFields[] = {
    {"expired", N, B},     {"busy", N, B},       {"quality", N, X},   {"grade", N, X},
    {"refineLevel", N, X}, {"condition", N, X},  {"equipPos", N, X},  {"lockable", N, B},
    {"tooltip", S, X},     {"mayWear", N, B},    {"wearState", N, B}, {"canSplit", N, B},
    {"splitFee", N, B},    {"restricted", N, B}, {"names", T, X},     {}};
const FieldSpec kPlayerFields[] = {{"level", N, X},
                                   {"npc", N, X},
                                   {"appearanceA", N, X},
                                   {"appearanceB", N, X},
                                   {"id", N, X},
                                   {"blocked", N, B},
                                   {}};
const FieldSpec kCurrencyFields[] = {{"gold", N, X}, {"money", N, X}, {"second", N, X}, {}};
const FieldSpec kReplyFields[] = {{"result", N, X}, {"op", N, X}, {"data", S, X}, {}};
const FieldSpec kRowFields[] = {{"size", N, X},  {"key", N, X},  {"bytes", T, X},
                                {"words", T, X}, {"ints", T, X}, {}};
const FieldSpec kScrollFields[] = {{"found", N, B}, {"entries", T, X}, {}};
const FieldSpec kWidgetFields[] = {{"path", S, X}, {"id", N, X}, {"x", N, X},          {"y", N, X},
                                   {"w", N, X},    {"h", N, X},  {"properties", T, X}, {}};
const FieldSpec kFightEntryFields[] = {{"index", N, X},   {"id", N, X},         {"name", S, N},
                                       {"parts", N, X},   {"partLevels", N, X}, {"stats", T, X},
                                       {"record", N, X},  {"power", N, X},      {"attr121", N, X},
                                       {"attr122", N, X}, {"bonus", T, X},      {}};
const FieldSpec kFightValueFields[] = {{"a", N, X}, {"b", N, X}, {}};

constexpr int kMaxDepth = 40;  // host actions inside handlers inside host actions ...

const char kPreludeName[] = "=host";
// A module's own operation that other host code calls, by name; false when the module has
// no such operation.
bool CallOperationOf(IModule* module, const std::string& op, Param a, Param b, int* result) {
  auto* suit = dynamic_cast<IEquipSuitSystem*>(module);
  if (suit == nullptr) return false;
  const int x = static_cast<int>(a), y = static_cast<int>(b);
  *result = 0;
  if (op == "BindShortcut")
    suit->BindShortcut(x, y);
  else if (op == "SetPreviewVariant")
    suit->SetPreviewVariant(x);
  else if (op == "SuitOfShortcut")
    *result = suit->SuitOfShortcut(x);
  else if (op == "ActivateShortcut")
    *result = suit->ActivateShortcut(x);
  else if (op == "SendPendingPut")
    *result = suit->SendPendingPut();
  else if (op == "IsBagPutEnabled")
    *result = suit->IsBagPutEnabled();
  else if (op == "GetLockState")
    *result = suit->GetLockState();
  else
    return false;
  return true;
}

const char kPrelude[] = R"lua(
-- Precompiled chunks are not loaded: Lua 5.1 runs their bytecode unchecked.
do
  local loadstring, load, type, error = loadstring, load, type, error
  local BINARY = "^\27"
  function _G.loadstring(text, name)
    if type(text) == "string" and text:find(BINARY) then
      return nil, "precompiled chunks are not loaded"
    end
    return loadstring(text, name)
  end
  function _G.load(reader, name)
    local first = true
    return load(function()
      local piece = reader()
      if first and type(piece) == "string" and piece ~= "" then
        first = false
        if piece:find(BINARY) then error("precompiled chunks are not loaded") end
      end
      return piece
    end, name)
  end
  local function source(path)
    local file = type(path) == "string" and io.open(path, "rb")
    if not file then return nil, "cannot open " .. tostring(path) end
    local text = file:read("*a")
    file:close()
    if text:find(BINARY) then return nil, "precompiled chunks are not loaded" end
    return loadstring((text:gsub("^#[^\n]*", "")), "@" .. path)
  end
  _G.loadfile = source
  function _G.dofile(path)
    local chunk, message = source(path)
    if not chunk then error(message, 2) end
    return chunk()
  end
end

-- The default server: every request succeeds, answered with its own operation code.
function host.server(service, request)
  return { result = 0, op = request:byte(1) }
end
-- The default packet server: a RenameSuit (36) is confirmed with server message 36.
function host.packetServer(type, message)
  if message:byte(1) == 36 then return "\0\0\8\36\0\0\0" end
  return nil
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
    if (!s->Step()) {
      lua_pushstring(L, s->StepError().c_str());
      return luaL_error(L, "%s", lua_tostring(L, -1));
    }
    // A handler that takes an action that calls the handler again never ends.
    if (s->m_depth >= kMaxDepth)
      return luaL_error(L, "host actions nested more than %d deep", kMaxDepth);
    // The scenario's own action, not one a handler or the server takes in the middle of the
    // modules' code (m_depth counts those; an error raised here leaves it as it was).
    const bool own = s->m_depth == 0;
    if (own) {  // where the scenario is, for errors found once its chunk ended
      luaL_where(L, 1);
      s->m_lastWhere = lua_tostring(L, -1);
      lua_pop(L, 1);
      // The answers to what a module's script function sent come before the next action,
      // and so does a complaint found since the last one.
      s->Flush();
      std::string& error = s->pendingError.empty() ? s->m_actionError : s->pendingError;
      if (!error.empty()) {
        lua_pushstring(L, error.c_str());
        s->m_actionError.clear();
        s->pendingError.clear();
        return lua_error(L);
      }
    }
    const int results = Impl(L, s);
    // Replies arrive once the modules' code is done, and draws are summed up once: after the
    // scenario's own action.
    if (own) s->Flush();
    s->Collect(own);
    if (s->pendingError.empty() && !s->Step(0)) s->Complain(s->StepError());
    if (!s->m_actionError.empty()) {  // the runner's own complaint, with its line
      lua_pushstring(L, s->m_actionError.c_str());
      s->m_actionError.clear();
      s->pendingError.clear();
      return lua_error(L);
    }
    if (s->pendingError.empty()) return results;
    lua_pushstring(L, s->pendingError.c_str());
    s->pendingError.clear();
    return lua_error(L);
  }

  // The action's line comes first, so what the modules do about it follows it.
  static int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub,
                     Param p1, Param p2, Param p3 = 0, Param p4 = 0) {
    s->Line(line);
    const int r = s->host.core.manager.Deliver(event, sub, p1, p2, p3, p4);
    if (r != 0) s->Line("  -> " + std::to_string(r));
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
    for (int p = 1; p <= 4; ++p)
      if (EventParamKind(event, sub, p) != ParamKind::kWord)
        return luaL_error(L, "host.event: p%d of {%d, %d} is an address (%s)", p, event, sub,
                          AddressMaker(event));
    return Deliver(L, s,
                   "event {" + std::to_string(event) + ", " + std::to_string(sub) + "} " +
                       Word(p1) + " " + Word(p2) + " " + Word(p3) + " " + Word(p4),
                   event, sub, p1, p2, p3, p4);
  }
  // host.grant(): "Wardel" grants the permissions asked for so far; host.grant(op): the
  // grant of one lock operation, asked for or not.
  static int Grant(lua_State* L, Scenario* s) {
    if (!lua_isnoneornil(L, 1))
      return Deliver(L, s, "grant", LockOperationGranted, CheckWord(L, 1), 0);
    std::string ops;
    for (int op : s->host.wardel.pending) ops += " " + std::to_string(op);
    s->Line("grant pending" + (ops.empty() ? std::string(" (none)") : ops));
    const int r = s->host.wardel.GrantPending();
    if (r != 0) s->Line("  -> " + std::to_string(r));
    lua_pushinteger(L, r);
    return 1;
  }
  // host.lock("refuse") makes "Wardel" forbid every operation; host.lock("allow") undoes it.
  static int Lock(lua_State* L, Scenario* s) {
    static const char* const kAnswers[] = {"allow", "refuse", nullptr};
    const int answer = luaL_checkoption(L, 1, nullptr, kAnswers);
    s->host.wardel.answer = answer == 0 ? Wardel::Answer::kAllow : Wardel::Answer::kRefuse;
    return 0;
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
    if (lua_istable(L, 1)) CheckFields(L, 1, "host.reply", kReplyFields);
    ReplyBuilder reply(0);
    if (ReplyOf(L, 1, &reply))
      s->m_replies.push_back(std::move(reply));
    else
      s->Complain("host.reply: a reply needs op 0..255 (and result -32768..32767)");
    return 0;
  }
  static int Serve(lua_State*, Scenario*) { return 0; }
  static int Note(lua_State* L, Scenario* s) {
    const char* text = luaL_checkstring(L, 1);
    s->Line("note: " + Readable(text));
    return 0;
  }
  static int State(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    s->host.core.manager.stateName = name;
    return 0;
  }

  // --- The client's side over the stand-in's item model and user interface.

  // host.template{ id=, kind=, name=, level=, class=, subtype=, repairable=, bytes={[o]=b} }
  static int AddTemplate(lua_State* L, int t, Scenario* s) {
    const int id = FieldInt(L, t, "id", 0);
    TemplateBuilder b(id, FieldInt(L, t, "kind", 1));
    const std::string name = FieldString(L, t, "name");
    if (!name.empty()) b.Name(name);
    if (HasField(L, t, "level")) b.Level(static_cast<int16_t>(FieldInt(L, t, "level", 0)));
    if (HasField(L, t, "class")) b.Class(static_cast<uint8_t>(FieldInt(L, t, "class", 0)));
    if (HasField(L, t, "subtype")) b.Subtype(static_cast<uint16_t>(FieldInt(L, t, "subtype", 0)));
    if (HasField(L, t, "repairable"))
      b.Repairable(static_cast<uint8_t>(FieldInt(L, t, "repairable", 0)));
    ForBytes(L, t, "bytes", [&](size_t o, int v) { b.Byte(o, static_cast<uint8_t>(v)); });
    s->host.tessen.AddTemplate(b);
    return id;
  }
  static int Template(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.template", kTemplateFields);
    lua_pushinteger(L, AddTemplate(L, 1, s));
    return 1;
  }
  // host.item{ container=1, cell=, template=id or {...}, count=1, bound=,
  //            equip={ level=, quality=, enhancement=, holes=, sockets= }, bytes={}, ints={},
  //            traits={...} }
  static int Item(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.item", kItemFields);
    RawField(L, 1, "template");
    const bool inlineTemplate = lua_istable(L, -1);
    const int templateId =
        inlineTemplate ? AddTemplate(L, lua_gettop(L), s) : ClampInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    const int container = FieldInt(L, 1, "container", kBag);
    const int cell = FieldInt(L, 1, "cell", 0);
    StateBuilder state;
    if (HasField(L, 1, "bound")) state.Bound(static_cast<uint8_t>(FieldInt(L, 1, "bound", 0)));
    RawField(L, 1, "equip");
    if (lua_istable(L, -1)) {
      const int e = lua_gettop(L);
      EquipRecordBuilder equip;
      if (HasField(L, e, "level")) equip.Level(static_cast<int8_t>(FieldInt(L, e, "level", 0)));
      if (HasField(L, e, "quality"))
        equip.Quality(static_cast<uint8_t>(FieldInt(L, e, "quality", 0)));
      if (HasField(L, e, "enhancement"))
        equip.Enhancement(static_cast<int8_t>(FieldInt(L, e, "enhancement", 0)));
      if (HasField(L, e, "holes")) equip.Holes(static_cast<uint8_t>(FieldInt(L, e, "holes", 0)));
      // sockets={ {hole=, gem=}, ... }: the socket entries in order.
      lua_getfield(L, e, "sockets");
      if (lua_istable(L, -1)) {
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
          lua_rawgeti(L, -1, i);
          if (lua_istable(L, -1)) {
            const int entry = lua_gettop(L);
            equip.Socket(static_cast<int8_t>(FieldInt(L, entry, "hole", 0)),
                         FieldInt(L, entry, "gem", 0));
          }
          lua_pop(L, 1);
        }
      }
      lua_pop(L, 1);
      state.Equip(equip);
    }
    lua_pop(L, 1);
    ForBytes(L, 1, "bytes", [&](size_t o, int v) { state.Byte(o, static_cast<uint8_t>(v)); });
    ForBytes(L, 1, "ints", [&](size_t o, int v) { state.Int(o, static_cast<uint32_t>(v)); });
    ItemObject& item =
        s->host.tessen.AddItem(container, cell, templateId, state, FieldInt(L, 1, "count", 1));
    ForBytes(L, 1, "props", [&](size_t n, int v) { item.SetProp(static_cast<int>(n), v); });
    RawField(L, 1, "traits");
    if (lua_istable(L, -1)) {
      const int t = lua_gettop(L);
      ItemTraits& tr = item.traits;
      tr.expired = FieldInt(L, t, "expired", tr.expired) != 0;
      tr.busy = FieldInt(L, t, "busy", tr.busy);
      tr.quality = FieldInt(L, t, "quality", tr.quality);
      tr.grade = FieldInt(L, t, "grade", tr.grade);
      tr.refineLevel = FieldInt(L, t, "refineLevel", tr.refineLevel);
      tr.condition = FieldInt(L, t, "condition", tr.condition);
      tr.equipPos = FieldInt(L, t, "equipPos", tr.equipPos);
      tr.lockable = FieldInt(L, t, "lockable", tr.lockable) != 0;
      tr.tooltip = FieldString(L, t, "tooltip");
      tr.canSplit = FieldInt(L, t, "canSplit", tr.canSplit) != 0;
      tr.splitFee = FieldInt(L, t, "splitFee", tr.splitFee) != 0;
      tr.restricted = FieldInt(L, t, "restricted", tr.restricted) != 0;
      RawField(L, t, "names");  // { first, second }: a tool's two name texts
      if (lua_istable(L, -1)) {
        for (int i = 0; i < 2; ++i) {
          lua_rawgeti(L, -1, i + 1);
          if (lua_isstring(L, -1)) tr.nameTexts[i] = lua_tostring(L, -1);
          lua_pop(L, 1);
        }
      }
      lua_pop(L, 1);
      tr.mayWear = FieldInt(L, t, "mayWear", tr.mayWear);
      tr.wearState = FieldInt(L, t, "wearState", tr.wearState) != 0;
    }
    lua_pop(L, 1);
    // guid: a number below 2^53, or { low, high }.
    lua_getfield(L, 1, "guid");
    if (lua_istable(L, -1)) {
      lua_rawgeti(L, -1, 1);
      lua_rawgeti(L, -2, 2);
      item.SetGuid(static_cast<uint32_t>(FieldWord(L, -2)),
                   static_cast<uint32_t>(FieldWord(L, -1)));
      lua_pop(L, 2);
    } else if (lua_isnumber(L, -1)) {
      const lua_Number g = lua_tonumber(L, -1);
      const uint64_t guid = g >= 0 && g < 9007199254740992.0 ? static_cast<uint64_t>(g) : 0;
      item.SetGuid(static_cast<uint32_t>(guid), static_cast<uint32_t>(guid >> 32));
    }
    lua_pop(L, 1);
    s->Line("item " + std::to_string(templateId) + " in " + std::to_string(container) + ":" +
            std::to_string(cell));
    return 0;
  }
  // A table row: a string of its bytes, or { size=, key= (s32 at 0), bytes={[offset]=u8},
  // words={[offset]=u16}, ints={[offset]=u32} }.
  static ByteBuilder RowOf(lua_State* L, int r) {
    if (lua_type(L, r) == LUA_TSTRING) {
      size_t n;
      const char* b = lua_tolstring(L, r, &n);
      ByteBuilder row(n);
      if (n > 0) row.PutBytes(0, b, n);
      return row;
    }
    const int size = FieldInt(L, r, "size", 0);
    ByteBuilder row(static_cast<size_t>(size < 0 ? 0 : size > 65536 ? 65536 : size));
    if (HasField(L, r, "key")) row.Put32(0, static_cast<uint32_t>(FieldInt(L, r, "key", 0)));
    ForBytes(L, r, "bytes", [&](size_t o, int v) { row.Put8(o, static_cast<uint8_t>(v)); });
    ForBytes(L, r, "words", [&](size_t o, int v) { row.Put16(o, static_cast<uint16_t>(v)); });
    ForBytes(L, r, "ints", [&](size_t o, int v) { row.Put32(o, static_cast<uint32_t>(v)); });
    return row;
  }
  // The rows of argument 2, appended to the table.
  static void CheckRows(lua_State* L, const char* what) {
    luaL_checktype(L, 2, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, i);
      if (lua_istable(L, -1)) CheckFields(L, lua_gettop(L), what, kRowFields);
      lua_pop(L, 1);
    }
  }
  static int AddRows(lua_State* L, ConfigTable& table) {
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, i);
      if (lua_istable(L, -1) || lua_type(L, -1) == LUA_TSTRING) table.Add(RowOf(L, lua_gettop(L)));
      lua_pop(L, 1);
    }
    return count;
  }
  // host.table(id, rows): configuration table `id` of "Cadrix" gets the rows.
  static int Table(lua_State* L, Scenario* s) {
    const int id = static_cast<int>(CheckWord(L, 1));
    CheckRows(L, "host.table row");
    const int rows = AddRows(L, s->host.cadrix.Table(id));
    s->Line("table " + std::to_string(id) + ": " + std::to_string(rows) + " rows");
    return 0;
  }
  // host.tableByName(name, rows): the same for a table found by name.
  static int TableByName(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    CheckRows(L, "host.tableByName row");
    const int rows = AddRows(L, s->host.tablesByName.Table(name));
    s->Line(std::string("table ") + name + ": " + std::to_string(rows) + " rows");
    return 0;
  }
  // host.open(moduleName, arg): what other host code does to open a module's panel, through
  // the module's own interface.
  static int Open(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    const Param arg = CheckWord(L, 2);
    IModule* module = s->host.core.manager.FindModule(name);
    s->Line(std::string("open ") + name + " " + Word(arg));
    if (!OpenPanelOf(module, arg)) s->Complain(std::string("host.open: no panel ") + name);
    return 0;
  }
  // host.call(moduleName, operation, a, b): one of the module's own operations, as other host
  // code calls it; its result.
  static int Call(lua_State* L, Scenario* s) {
    if (IsCharacterModule(s->host.core.manager.FindModule(luaL_checkstring(L, 1))))
      return ScenarioCall(L, s);  // operations with results of their own kinds
    const char* name = luaL_checkstring(L, 1);
    const std::string op = luaL_checkstring(L, 2);
    const Param a = CheckWord(L, 3), b = CheckWord(L, 4);
    IModule* module = s->host.core.manager.FindModule(name);
    s->Line(std::string("call ") + name + " " + op + " " + Word(a) + " " + Word(b));
    int result = 0;
    if (!CallOperationOf(module, op, a, b, &result))
      s->Complain(std::string("host.call: no operation ") + op + " of " + name);
    return Played(L, s, result);
  }
  // host.serverMessage(bytes): an item message {2700, 8} from the server; it arrives after
  // the action.
  static int ServerMessage(lua_State* L, Scenario* s) {
    size_t n = 0;
    const char* b = luaL_checklstring(L, 1, &n);
    s->m_messages.emplace_back(b, b + n);
    return 0;
  }
  // host.itemLock(answer): what the item-lock test answers from now on (0: free).
  static int ItemLock(lua_State* L, Scenario* s) {
    s->host.itemLocks.answer = static_cast<uint8_t>(CheckWord(L, 1));
    return 0;
  }
  // host.currency{ gold=, money=, second= }
  static int Currency(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.currency", kCurrencyFields);
    Tessen& t = s->host.tessen;
    t.gold = FieldNumber(L, 1, "gold", t.gold);
    t.money = FieldNumber(L, 1, "money", t.money);
    t.secondMoney = FieldNumber(L, 1, "second", t.secondMoney);
    return 0;
  }
  // host.player{ level=, npc= }
  static int Player(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.player", kPlayerFields);
    if (HasField(L, 1, "level")) s->host.actors.player.attributes[103] = FieldInt(L, 1, "level", 0);
    s->host.hollin.npcId = FieldInt(L, 1, "npc", s->host.hollin.npcId);
    s->host.actors.player.id = FieldInt(L, 1, "id", s->host.actors.player.id);
    s->host.actors.blocked = FieldInt(L, 1, "blocked", s->host.actors.blocked) != 0;
    Actor& player = s->host.actors.player;
    player.appearanceA = FieldInt(L, 1, "appearanceA", player.appearanceA);
    player.appearanceB = FieldInt(L, 1, "appearanceB", player.appearanceB);
    return 0;
  }
  static std::string CellText(int container, int cell) {
    return std::to_string(container) + ":" + std::to_string(cell);
  }
  // A hook's result, shown when it is not 0 and returned to the scenario.
  static int Played(lua_State* L, Scenario* s, int result) {
    if (result != 0) s->Line("  -> " + std::to_string(result));
    lua_pushinteger(L, result);
    return 1;
  }
  static int Drop(lua_State* L, Scenario* s) {
    const int sc = static_cast<int>(CheckWord(L, 1)), scell = static_cast<int>(CheckWord(L, 2));
    const int tc = static_cast<int>(CheckWord(L, 3)), tcell = static_cast<int>(CheckWord(L, 4));
    s->Line("drop " + CellText(sc, scell) + " on " + CellText(tc, tcell));
    return Played(L, s, s->host.quorel.PlayDrop(sc, scell, tc, tcell));
  }
  // host.move(sc, scell, tc, tcell): the player moves an item between cells (ItemMoved).
  static int Move(lua_State* L, Scenario* s) {
    const Param sc = CheckWord(L, 1), scell = CheckWord(L, 2);
    const Param tc = CheckWord(L, 3), tcell = CheckWord(L, 4);
    return Deliver(L, s,
                   "move " + CellText(static_cast<int>(sc), static_cast<int>(scell)) + " to " +
                       CellText(static_cast<int>(tc), static_cast<int>(tcell)),
                   ItemMoved.event, ItemMoved.sub, sc, scell, tc, tcell);
  }
  // host.button(id): the player presses a dialog's button (DialogButtonClicked).
  static int Button(lua_State* L, Scenario* s) {
    return Deliver(L, s, "button", DialogButtonClicked, CheckWord(L, 1), 0);
  }
  static int Use(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line("use " + CellText(c, cell));
    return Played(L, s, s->host.quorel.PlayCellUse(c, cell));
  }
  static int Click(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line("click " + CellText(c, cell));
    return Played(L, s, s->host.quorel.PlayCellClick(c, cell));
  }
  // host.tooltip(c, cell[, x, y]): the tooltip over a cell with the cursor at (x, y).
  static int Tooltip(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    const int x = static_cast<int>(CheckWord(L, 3)), y = static_cast<int>(CheckWord(L, 4));
    std::string text;
    s->host.quorel.PlayTooltip(c, cell, &text, x, y);
    s->Line("tooltip " + CellText(c, cell) + " " + Quoted(text));
    lua_pushstring(L, text.c_str());
    return 1;
  }
  // The item taken into the hand: ItemPicked with the item, where it lay, its class and
  // subtype (template bytes 572 and 573).
  static int Pick(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    IItemObject* item = s->host.tessen.GetItemAt(c, cell);
    const uint8_t* t = item != nullptr ? item->GetTemplate() : nullptr;
    s->m_hand = {c, cell};
    s->m_handItem = item;
    return Deliver(L, s, "pick " + CellText(c, cell), ItemPicked.event, ItemPicked.sub,
                   reinterpret_cast<Param>(item), reinterpret_cast<Param>(s->m_hand.data()),
                   t != nullptr ? t[572] : 0, t != nullptr ? (t[573] | t[574] << 8) : 0);
  }
  // A module that ends the item-in-hand mode (CancelItemUse) is answered with PickCancelled,
  // as the host does.
  static int UseOn(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->m_target = {c, cell};
    const int cancels = s->host.tessen.itemUseCancels;
    const int results = Deliver(L, s, "use hand on " + CellText(c, cell), ItemUsedOnTarget.event,
                                ItemUsedOnTarget.sub, reinterpret_cast<Param>(s->m_handItem), 0,
                                reinterpret_cast<Param>(s->host.tessen.GetItemAt(c, cell)),
                                reinterpret_cast<Param>(s->m_target.data()));
    if (s->host.tessen.itemUseCancels != cancels) {
      s->m_handItem = nullptr;
      s->Line("item use cancelled");
      s->host.core.manager.Deliver(PickCancelled.event, PickCancelled.sub, 0, 0);
    }
    return results;
  }
  static int CancelPick(lua_State* L, Scenario* s) {
    s->m_handItem = nullptr;
    return Deliver(L, s, "cancel pick", PickCancelled.event, PickCancelled.sub, 0, 0);
  }
  // host.draw(widgetNumber or {numbers...}, frames, path): the widgets' per-frame draw hook,
  // frame by frame, the listed widgets in their order each frame; replies the server queued
  // arrive between frames. Without a path each number draws the widget host.widget gave it.
  static int Draw(lua_State* L, Scenario* s) {
    constexpr int kMaxWidgets = 16;
    int numbers[kMaxWidgets];
    int count = 0;
    if (lua_istable(L, 1)) {
      const int listed = static_cast<int>(lua_objlen(L, 1));
      if (listed < 1 || listed > kMaxWidgets) return luaL_argerror(L, 1, "1 to 16 widget numbers");
      for (int i = 1; i <= listed; ++i) {
        lua_rawgeti(L, 1, i);
        const bool number = lua_isnumber(L, -1) != 0;
        const lua_Number v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!number || !(v >= -2147483648.0 && v <= 2147483647.0))
          return luaL_argerror(L, 1, "a list of widget numbers");
        numbers[count++] = static_cast<int>(v);
      }
    } else {
      numbers[count++] = static_cast<int>(CheckWord(L, 1));
    }
    const lua_Number n = luaL_optnumber(L, 2, 1);
    const int frames = n < 0 ? 0 : n > 100000 ? 100000 : static_cast<int>(n);
    const bool hasPath = !lua_isnoneornil(L, 3);
    const char* path = luaL_optstring(L, 3, "");
    Widget* widgets[kMaxWidgets];
    std::string list;
    for (int k = 0; k < count; ++k) {
      Widget* widget = hasPath ? nullptr : s->host.quorel.WidgetAt(NumberedWidget(numbers[k]));
      if (widget == nullptr) widget = s->host.quorel.WidgetAt(path);
      if (widget == nullptr) widget = &s->host.quorel.AddWidget(path);
      widget->rect = RectOf(L, 4, widget->rect);
      widgets[k] = widget;
      list += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
    }
    s->Line((count == 1 ? "draw widget " : "draw widgets ") + list + " x" + std::to_string(frames));
    for (int i = 0; i < frames && s->Step(); ++i) {
      for (int k = 0; k < count; ++k) s->host.quorel.PlayWidgetFrameDraw(numbers[k], widgets[k]);
      if (s->m_depth == 0) s->Flush();
    }
    return 0;
  }
  // The widget host.draw uses for a number when no path is given.
  static std::string NumberedWidget(int number) { return "widget " + std::to_string(number); }
  // host.widget(number, x, y, w, h): the screen rectangle of that widget; host.widget{...}
  // describes a widget by its path (AddWidget).
  static int WidgetRectOf(lua_State* L, Scenario* s) {
    if (lua_istable(L, 1)) return AddWidget(L, s);
    const int number = static_cast<int>(CheckWord(L, 1));
    const WidgetRect rect{
        static_cast<int32_t>(CheckWord(L, 2)), static_cast<int32_t>(CheckWord(L, 3)),
        static_cast<int32_t>(CheckWord(L, 4)), static_cast<int32_t>(CheckWord(L, 5))};
    const std::string name = NumberedWidget(number);
    if (Widget* widget = s->host.quorel.WidgetAt(name))
      widget->rect = rect;
    else
      s->host.quorel.AddWidget(name, rect);
    return 0;
  }
  // host.image(path, width, height, frames): the shape the image at path loads with; images
  // loaded from it already (at start-up) take it too.
  static int Image(lua_State* L, Scenario* s) {
    const char* path = luaL_checkstring(L, 1);
    const int width = static_cast<int>(CheckWord(L, 2)), height = static_cast<int>(CheckWord(L, 3));
    const int frames = static_cast<int>(CheckWord(L, 4));
    s->host.render.AddImage(path, width, height, frames);
    for (const std::unique_ptr<standin::Image>& image : s->host.render.images) {
      if (image->path != path) continue;
      image->width = width;
      image->height = height;
      image->frames = frames;
    }
    return 0;
  }
  // host.counters{ skill = 38947, value =, level =, points = }: the family skill's value and
  // level, and the player's own points.
  static int Counters(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int skill = FieldInt(L, 1, "skill", 38947);
    CounterHostA& a = s->host.counterA;
    if (HasField(L, 1, "value")) a.values[skill] = FieldInt(L, 1, "value", 0);
    if (HasField(L, 1, "level")) a.levels[skill] = FieldInt(L, 1, "level", 0);
    if (HasField(L, 1, "points")) s->host.counterB.points = FieldInt(L, 1, "points", 0);
    return 0;
  }
  // host.skillRecord(id, row): the skill data record of that id (skill id * 1000 + level), a
  // row as host.table takes it, padded to a whole record.
  static int SkillRecord(lua_State* L, Scenario* s) {
    const int id = static_cast<int>(CheckWord(L, 1));
    if (!lua_istable(L, 2) && lua_type(L, 2) != LUA_TSTRING)
      return luaL_argerror(L, 2, "a row table or its bytes");
    std::vector<uint8_t> bytes = RowOf(L, 2).Bytes();
    if (bytes.size() < SkillDataRecord::kSize) bytes.resize(SkillDataRecord::kSize, 0);
    s->host.skillData.records[id] = std::move(bytes);
    return 0;
  }
  // host.drawCell(c, cell[, {x=, y=, w=, h=}[, flags]]): the cell's draw hook over its
  // rectangle (32 x 32 at 0, 0 by default) with the record's flags byte.
  static int DrawCell(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    const WidgetRect rect = RectOf(L, 3, {0, 0, 32, 32});
    const auto flags = static_cast<uint8_t>(CheckWord(L, 4));
    s->Line("draw cell " + CellText(c, cell));
    return Played(L, s, s->host.quorel.PlayDraw(c, cell, rect, flags));
  }
  // host.widget{ path=, id=, x=, y=, w=, h=, properties={ {id=, index=, value=}, ... } }: a
  // widget of the user interface by its path, with its number, rectangle and property values.
  static int AddWidget(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.widget", kWidgetFields);
    const std::string path = FieldString(L, 1, "path");
    Widget* widget = s->host.quorel.WidgetAt(path);
    if (widget == nullptr) widget = &s->host.quorel.AddWidget(path);
    widget->id = FieldInt(L, 1, "id", widget->id);
    widget->rect = {FieldInt(L, 1, "x", widget->rect.x), FieldInt(L, 1, "y", widget->rect.y),
                    FieldInt(L, 1, "w", widget->rect.w), FieldInt(L, 1, "h", widget->rect.h)};
    RawField(L, 1, "properties");
    if (lua_istable(L, -1)) {
      const int t = lua_gettop(L);
      for (int i = 1; i <= static_cast<int>(lua_objlen(L, t)); ++i) {
        lua_rawgeti(L, t, i);
        if (lua_istable(L, -1)) {
          const int p = lua_gettop(L);
          WidgetProperty property;
          property.property = FieldInt(L, p, "id", 0);
          property.index = FieldInt(L, p, "index", 0);
          RawField(L, p, "value");
          property.value = lua_tonumber(L, -1);
          lua_pop(L, 1);
          widget->Put(property);
        }
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
    return 0;
  }
  // host.fightEntry{ index=, id=, name=, parts=, partLevels=, stats={4 numbers}, record=,
  //                  power=, attr121=, attr122=, bonus={up to 3 bytes} }
  static int FightEntryOf(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.fightEntry", kFightEntryFields);
    FightEntry& e = s->host.fightEntries.Add(FieldInt(L, 1, "index", 0));
    e.id = FieldInt(L, 1, "id", 0);
    e.partCount = FieldInt(L, 1, "parts", 0);
    e.partLevelSum = FieldInt(L, 1, "partLevels", 0);
    e.power = FieldInt(L, 1, "power", 0);
    e.attr121 = FieldInt(L, 1, "attr121", 0);
    e.attr122 = FieldInt(L, 1, "attr122", 0);
    if (HasField(L, 1, "record")) e.RecordValue(FieldInt(L, 1, "record", 0));
    if (HasField(L, 1, "name")) e.Name(FieldString(L, 1, "name"));
    int values[4] = {};
    const int stats = IntList(L, "stats", values, 4);
    for (int k = 0; k < stats; ++k) e.stats[k] = values[k];
    const int bonus = IntList(L, "bonus", values, 3);
    if (bonus > 0)
      e.Bonus(static_cast<uint8_t>(bonus), static_cast<uint8_t>(values[0]),
              static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]));
    s->Line("fight entry " + std::to_string(FieldInt(L, 1, "index", 0)));
    return 0;
  }
  // Up to `most` numbers of the list in field `key` of argument 1; how many there were.
  static int IntList(lua_State* L, const char* key, int* out, int most) {
    RawField(L, 1, key);
    int n = 0;
    if (lua_istable(L, -1)) {
      for (; n < most && n < static_cast<int>(lua_objlen(L, -1)); ++n) {
        lua_rawgeti(L, -1, n + 1);
        out[n] = ClampInt(lua_tonumber(L, -1));
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
    return n;
  }
  // host.skillRows(category, {keys}): the keys of the rows the skill host gives for it.
  static int SkillRows(lua_State* L, Scenario* s) {
    const int category = static_cast<int>(CheckWord(L, 1));
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<int32_t>& keys = s->host.skills.categoryKeys[category];
    keys.clear();
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
      lua_rawgeti(L, 2, i);
      keys.push_back(ClampInt(lua_tonumber(L, -1)));
      lua_pop(L, 1);
    }
    return 0;
  }
  // host.fightValues{ a=, b= }: the two fighting values.
  static int FightValues(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.fightValues", kFightValueFields);
    s->host.fightValuesA.value = FieldInt(L, 1, "a", s->host.fightValuesA.value);
    s->host.fightValuesB.value = FieldInt(L, 1, "b", s->host.fightValuesB.value);
    return 0;
  }
  // host.cursorPos(x, y): where the cursor host puts the cursor.
  static int CursorPos(lua_State* L, Scenario* s) {
    s->host.cursorPos.x = static_cast<int>(CheckWord(L, 1));
    s->host.cursorPos.y = static_cast<int>(CheckWord(L, 2));
    return 0;
  }
  static std::string IdList(const std::vector<int32_t>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    return out + "]";
  }
  // host.listRow(widgetPath, rowId): the list's layout and path hooks over one of its rows;
  // returns the row's children as a list, for walking the list.
  static int ListRow(lua_State* L, Scenario* s) {
    const char* path = luaL_checkstring(L, 1);
    const int row = static_cast<int>(CheckWord(L, 2));
    Widget* widget = s->host.quorel.WidgetAt(path);
    RowLayout layout{};
    std::vector<int32_t> ids;
    const int laid = s->host.quorel.PlayListRowLayout(widget, row, &layout);
    const int walked = s->host.quorel.PlayListRowPath(widget, row, &ids);
    if (laid == 0 && walked == 0) {
      s->Line("row " + std::to_string(row) + ": not handled");
    } else {
      s->Line("row " + std::to_string(row) + " at " + std::to_string(layout.x) + "," +
              std::to_string(layout.y) + " " + std::to_string(layout.width) + "x" +
              std::to_string(layout.height) + " children " + IdList(layout.children) + " path " +
              IdList(ids));
    }
    lua_createtable(L, static_cast<int>(layout.children.size()), 0);
    for (size_t i = 0; i < layout.children.size(); ++i) {
      lua_pushinteger(L, layout.children[i]);
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
  }
  static int Clock(lua_State* L, Scenario* s) {
    const Param ms = CheckWord(L, 1);
    s->host.clock.Advance(static_cast<uint32_t>(ms));
    s->Line("clock +" + std::to_string(ms) + " = " + std::to_string(s->host.clock.now));
    return 0;
  }
  // host.box(boxId, button): the player closes a message box (1 = the first button).
  static int Box(lua_State* L, Scenario* s) {
    const int boxId = static_cast<int>(CheckWord(L, 1));
    const int button = static_cast<int>(CheckWord(L, 2));
    int style = 0;
    for (const MessageBox& b : s->host.quorel.messageBoxes)
      if (b.boxId == boxId) style = b.style;
    if (!lua_isnoneornil(L, 3)) style = static_cast<int>(CheckWord(L, 3));  // a box of the host
    s->Line("box " + std::to_string(boxId) + " button " + std::to_string(button));
    return Played(L, s, s->host.quorel.PlayMessageBoxClosed(style, button, boxId));
  }

  // host.mouse(x, y): MouseMoved with the 16-bit coordinates in p2's halves.
  static int Mouse(lua_State* L, Scenario* s) {
    const Param x = CheckWord(L, 1) & 0xFFFF, y = CheckWord(L, 2) & 0xFFFF;
    const Param p2 =
        static_cast<Param>(static_cast<uintptr_t>(x) | static_cast<uintptr_t>(y) << 16);
    return Deliver(L, s, "mouse " + Word(x) + "," + Word(y), MouseMoved.event, MouseMoved.sub, 0,
                   p2);
  }
  // host.cursor(): the host asks which cursor to show; the result and the record's flag.
  static int Cursor(lua_State* L, Scenario* s) {
    uint8_t supplied = 0;
    s->Line("cursor query");
    const int result = s->host.quorel.PlayCursorQuery(&supplied);
    if (result != 0)
      s->Line("  -> " + std::to_string(result) + " flag " + std::to_string(supplied));
    lua_pushinteger(L, result);
    lua_pushinteger(L, supplied);
    return 2;
  }
  // host.enter(c, cell): the mouse enters a cell.
  static int Enter(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line("enter " + CellText(c, cell));
    return Played(L, s, s->host.quorel.PlayMouseEnter(c, cell));
  }
  // host.hook14(c, cell): the cell hook of kind 14.
  static int Hook14(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line("hook 14 " + CellText(c, cell));
    return Played(L, s, s->host.quorel.PlayCell14(c, cell));
  }
  // host.fillBuffer(byte): every byte of the shared send buffer set, so a message shows what
  // it leaves alone.
  static int FillBuffer(lua_State* L, Scenario* s) {
    const Param value = CheckWord(L, 1);
    s->host.requestBuffer.Fill(static_cast<uint8_t>(value));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(value & 0xFF));
    s->Line(std::string("send buffer filled with ") + hex);
    return 0;
  }

  // The item tool module, as other host code reaches it.
  static IEquipOther* ItemTools(Scenario* s) {
    return dynamic_cast<IEquipOther*>(s->host.core.manager.FindModule("EquipOther"));
  }
  // host.mode(on): the split-tool mode switched through the module's own operation.
  static int Mode(lua_State* L, Scenario* s) {
    const bool on = lua_isnumber(L, 1) ? lua_tonumber(L, 1) != 0 : lua_toboolean(L, 1) != 0;
    IEquipOther* tools = ItemTools(s);
    s->Line(std::string("mode ") + (on ? "on" : "off"));
    const bool changed = tools != nullptr && tools->SetMode(on);
    if (tools == nullptr) s->m_actionError = "host.mode: no item tool module";
    return Played(L, s, changed ? 1 : 0);
  }
  // host.checkItem(c, cell)
  static int CheckItem(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    IEquipOther* tools = ItemTools(s);
    s->Line("check item " + CellText(c, cell));
    if (tools == nullptr) s->m_actionError = "host.checkItem: no item tool module";
    return Played(L, s, tools != nullptr && tools->CheckItem(0, c, cell) ? 1 : 0);
  }
  // host.menu(item, flag, kind): a menu with room for five entries, filled and printed.
  static int Menu(lua_State* L, Scenario* s) {
    const int item = static_cast<int>(CheckWord(L, 1));
    const bool flag = lua_toboolean(L, 2) != 0;
    const int kind = static_cast<int>(CheckWord(L, 3));
    constexpr size_t kEntry = 23108;
    std::vector<uint8_t> menu(4 + 5 * kEntry, 0);
    s->Line("menu of item " + std::to_string(item) + (flag ? " (flag)" : "") + " kind " +
            std::to_string(kind));
    if (IEquipOther* tools = ItemTools(s))
      tools->AddMenuEntries(menu.data(), menu.size(), item, flag, kind);
    int32_t count = 0;
    std::memcpy(&count, menu.data(), 4);
    for (int32_t i = 0; i < count && i < 5; ++i) {
      const uint8_t* e = menu.data() + 4 + kEntry * static_cast<size_t>(i);
      int32_t command = 0, text = 0;
      std::memcpy(&command, e + 4, 4);
      std::memcpy(&text, e + 23080, 4);
      s->Line("  entry " + std::to_string(command) + " " +
              Quoted(std::string(reinterpret_cast<const char*>(e + 8),
                                 strnlen(reinterpret_cast<const char*>(e + 8), 1024))) +
              " text " + std::to_string(text));
    }
    lua_pushinteger(L, count);
    return 1;
  }
  // host.stage(stage, value): the hook of kind 35.
  static int Stage(lua_State* L, Scenario* s) {
    const int stage = static_cast<int>(CheckWord(L, 1)), value = static_cast<int>(CheckWord(L, 2));
    s->Line("stage " + std::to_string(stage) + " value " + std::to_string(value));
    return Played(L, s, s->host.quorel.PlayStage(stage, value));
  }
  // host.cancelMode(): the host asks whether a mode ends; the result and the flag.
  static int CancelMode(lua_State* L, Scenario* s) {
    int32_t flag = 0;
    s->Line("cancel mode");
    const int result = s->host.quorel.PlayCancelModeQuery(&flag);
    if (result != 0) s->Line("  -> " + std::to_string(result) + " flag " + std::to_string(flag));
    lua_pushinteger(L, result);
    lua_pushinteger(L, flag);
    return 2;
  }
  // host.actorUsed(actorId, itemTemplateId): an actor used an item.
  static int ActorUsed(lua_State* L, Scenario* s) {
    const Param actor = CheckWord(L, 1), item = CheckWord(L, 2);
    std::array<uint8_t, 16> record{};
    detail::StoreLittleEndian(record.data() + 4, static_cast<uint32_t>(actor), 4);
    detail::StoreLittleEndian(record.data() + 12, static_cast<uint32_t>(item), 4);
    return Deliver(L, s, "actor " + Word(actor) + " used " + Word(item), 2600, 1153,
                   reinterpret_cast<Param>(record.data()), 0);
  }

  // host.gate(open): whether the exchange's gate lets it take and give back its source.
  static int Gate(lua_State* L, Scenario* s) {
    luaL_checkany(L, 1);
    s->host.exchangeGate.open = lua_toboolean(L, 1) != 0;
    s->Line(std::string("gate ") + (s->host.exchangeGate.open ? "open" : "closed"));
    return 0;
  }
  // host.scrolls{ found=, entries={u32, ...} }: what the item host's quality-scroll search
  // answers and the 4-byte entries it writes.
  static int Scrolls(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.scrolls", kScrollFields);
    Tessen& t = s->host.tessen;
    t.scrollsFound = FieldInt(L, 1, "found", 0) != 0;
    t.scrollEntries.clear();
    RawField(L, 1, "entries");
    const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    for (int i = 1; i <= count && i <= 64; ++i) {
      lua_rawgeti(L, -1, i);
      const lua_Number n = lua_tonumber(L, -1);
      t.scrollEntries.push_back(n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : 0);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    s->Line(std::string("scrolls ") + (t.scrollsFound ? "found" : "not found") + ", " +
            std::to_string(t.scrollEntries.size()) + " entries");
    return 0;
  }
  // host.attrNames{ [id] = name, ... }: the item host's attribute names.
  static int AttrNames(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
      if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TSTRING)
        s->host.tessen.attrNames[ClampInt(lua_tonumber(L, -2))] = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    return 0;
  }
  // host.units(container, cell, count[, locked]): the stack in a cell holds `count` units
  // (property 2), `locked` of them locked (property 4). host.units(count): the display copies
  // the modules create from now on hold `count` units.
  static int Units(lua_State* L, Scenario* s) {
    if (lua_gettop(L) <= 1) {
      s->host.tessen.copyUnits = static_cast<int>(CheckWord(L, 1));
      s->Line("units of new display copies = " + std::to_string(s->host.tessen.copyUnits));
      return 0;
    }
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    const int count = static_cast<int>(CheckWord(L, 3));
    const bool hasLocked = !lua_isnoneornil(L, 4);
    const int locked = static_cast<int>(CheckWord(L, 4));
    IItemObject* item = s->host.tessen.GetItemAt(c, cell);
    if (item == nullptr) {
      s->Complain("host.units: no item in " + CellText(c, cell));
      return 0;
    }
    item->SetProp(kPropStackCount, count);
    if (hasLocked) item->SetProp(kPropLockedUnits, locked);
    s->Line("units " + CellText(c, cell) + " = " + std::to_string(count) +
            (hasLocked ? " (" + std::to_string(locked) + " locked)" : std::string()));
    return 0;
  }
  // host.cell(container, cell): what the cell shows, as a transcript line; returns the
  // template id and the units, or nothing for an empty cell.
  static int Cell(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    ItemObject* item = static_cast<ItemObject*>(s->host.tessen.GetItemAt(c, cell));
    if (item == nullptr) {
      s->Line("cell " + CellText(c, cell) + ": empty");
      return 0;
    }
    const int units = item->GetProp(kPropStackCount);
    std::string line = "cell " + CellText(c, cell) + ": " + std::to_string(item->templateId);
    const std::string name = s->host.tessen.GetItemName(item->templateId);
    if (!name.empty()) line += " " + Quoted(name);
    line += " x" + std::to_string(units);
    if (item->kind == kKindDisplayCopy && item->sourceCell >= 0)
      line += " (copy of " + CellText(item->sourceContainer, item->sourceCell) + ")";
    s->Line(line);
    lua_pushinteger(L, item->templateId);
    lua_pushinteger(L, units);
    return 2;
  }

  // A set-up table is checked whole before anything is built from it: an unknown field or a
  // field of the wrong type is an error at the scenario's line. Offset tables ({[offset] =
  // value}) take numbers for both.
  static void CheckFields(lua_State* L, int t, const char* what, const FieldSpec* known) {
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      if (lua_type(L, -2) != LUA_TSTRING)
        luaL_error(L, "%s: a field named by a %s", what, luaL_typename(L, -2));
      const char* key = lua_tostring(L, -2);
      const FieldSpec* f = known;
      while (f->key != nullptr && std::strcmp(f->key, key) != 0) ++f;
      if (f->key == nullptr) luaL_error(L, "%s: no field '%s'", what, key);
      const int type = lua_type(L, -1);
      if (type != f->type && type != f->other)
        luaL_error(L, "%s: field '%s' is a %s, not a %s", what, key, lua_typename(L, type),
                   lua_typename(L, f->type));
      if (type == LUA_TTABLE) CheckOffsets(L, lua_gettop(L), what, key);
      lua_pop(L, 1);
    }
  }
  static void CheckOffsets(lua_State* L, int t, const char* what, const char* field) {
    if (std::strcmp(field, "equip") == 0) return CheckFields(L, t, "host.item equip", kEquipFields);
    if (std::strcmp(field, "traits") == 0)
      return CheckFields(L, t, "host.item traits", kTraitFields);
    if (std::strcmp(field, "template") == 0)
      return CheckFields(L, t, "host.item template", kTemplateFields);
    if (std::strcmp(field, "entries") == 0) return;     // read as a list
    if (std::strcmp(field, "properties") == 0) return;  // a list of property tables
    if (std::strcmp(field, "names") == 0) {             // { first, second }: two texts
      for (int i = 1; i <= 2; ++i) {
        lua_rawgeti(L, t, i);
        if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TSTRING)
          luaL_error(L, "%s: names wants {first, second} texts", what);
        lua_pop(L, 1);
      }
      return;
    }
    if (std::strcmp(field, "sockets") == 0) {  // a list of {hole=, gem=}
      lua_pushnil(L);
      while (lua_next(L, t) != 0) {
        if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TTABLE)
          luaL_error(L, "%s: sockets wants a list of {hole=, gem=}", what);
        CheckFields(L, lua_gettop(L), "host.item socket", kSocketFields);
        lua_pop(L, 1);
      }
      return;
    }
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER)
        luaL_error(L, "%s: %s wants {[offset] = number}, not a %s key with a %s", what, field,
                   luaL_typename(L, -2), luaL_typename(L, -1));
      lua_pop(L, 1);
    }
  }
  static void CheckTable(lua_State* L, int arg, const char* what, const FieldSpec* known) {
    luaL_checktype(L, arg, LUA_TTABLE);
    CheckFields(L, arg, what, known);
  }

  // A 32-bit word at a stack index: 0 outside 0 .. 2^32 - 1.
  static uint32_t FieldWord(lua_State* L, int index) {
    const lua_Number n = lua_tonumber(L, index);
    return n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : 0;
  }
  // A rectangle { x=, y=, w=, h= } at a stack index; `fallback` when there is none.
  static WidgetRect RectOf(lua_State* L, int index, WidgetRect fallback) {
    if (!lua_istable(L, index)) return fallback;
    return {FieldInt(L, index, "x", 0), FieldInt(L, index, "y", 0), FieldInt(L, index, "w", 0),
            FieldInt(L, index, "h", 0)};
  }

  // Table fields: numbers are clamped into the int range before they are converted.
  static int ClampInt(lua_Number n) {
    if (!(n == n)) return 0;
    if (n <= -2147483648.0) return INT32_MIN;
    if (n >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(n);
  }
  // Fields are read raw: no metamethod of a scenario's table runs (and raises) while the
  // runner's objects are alive.
  static void RawField(lua_State* L, int t, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, t < 0 && t > LUA_REGISTRYINDEX ? t - 1 : t);
  }
  static bool HasField(lua_State* L, int t, const char* key) {
    RawField(L, t, key);
    const bool has = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return has;
  }
  static int FieldInt(lua_State* L, int t, const char* key, int fallback) {
    RawField(L, t, key);
    const int v = lua_isnumber(L, -1)    ? ClampInt(lua_tonumber(L, -1))
                  : lua_isboolean(L, -1) ? lua_toboolean(L, -1)
                                         : fallback;
    lua_pop(L, 1);
    return v;
  }
  static int64_t FieldNumber(lua_State* L, int t, const char* key, int64_t fallback) {
    RawField(L, t, key);
    lua_Number n = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : static_cast<lua_Number>(fallback);
    lua_pop(L, 1);
    if (!(n == n)) n = 0;
    if (n > 9.0e18) n = 9.0e18;
    if (n < -9.0e18) n = -9.0e18;
    return static_cast<int64_t>(n);
  }
  static std::string FieldString(lua_State* L, int t, const char* key) {
    RawField(L, t, key);
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return v;
  }
  // A field of the form { [offset] = value, ... }; offsets past 64 KiB are left out.
  template <class Put>
  static void ForBytes(lua_State* L, int t, const char* field, Put put) {
    RawField(L, t, field);
    if (lua_istable(L, -1)) {
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        const int offset = lua_isnumber(L, -2) ? ClampInt(lua_tonumber(L, -2)) : -1;
        if (offset >= 0 && offset < 65536)
          put(static_cast<size_t>(offset), ClampInt(lua_tonumber(L, -1)));
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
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
    RawField(L, index, "result");
    RawField(L, index, "op");
    RawField(L, index, "data");
    // op is needed; result (0 when left out) and data must be of their kind when given.
    const bool shaped = (lua_isnil(L, -3) || lua_type(L, -3) == LUA_TNUMBER) &&
                        lua_type(L, -2) == LUA_TNUMBER &&
                        (lua_isnil(L, -1) || lua_type(L, -1) == LUA_TSTRING);
    const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
    const char* data = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
    const bool ok = shaped && result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
    if (ok) {
      *out = ReplyBuilder(static_cast<uint8_t>(op), static_cast<int16_t>(result));
      if (data != nullptr && n > 0) out->PutBytes(ServerReply::kHeaderBytes, data, n);
    }
    lua_pop(L, 3);
    return ok;
  }
};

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

}  // namespace

namespace {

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
      {"template", ScenarioLua::Action<ScenarioLua::Template>},
      {"item", ScenarioLua::Action<ScenarioLua::Item>},
      {"currency", ScenarioLua::Action<ScenarioLua::Currency>},
      {"player", ScenarioLua::Action<ScenarioLua::Player>},
      {"drop", ScenarioLua::Action<ScenarioLua::Drop>},
      {"use", ScenarioLua::Action<ScenarioLua::Use>},
      {"click", ScenarioLua::Action<ScenarioLua::Click>},
      {"tooltip", ScenarioLua::Action<ScenarioLua::Tooltip>},
      {"pick", ScenarioLua::Action<ScenarioLua::Pick>},
      {"useOn", ScenarioLua::Action<ScenarioLua::UseOn>},
      {"cancelPick", ScenarioLua::Action<ScenarioLua::CancelPick>},
      {"draw", ScenarioLua::Action<ScenarioLua::Draw>},
      {"drawCell", ScenarioLua::Action<ScenarioLua::DrawCell>},
      {"clock", ScenarioLua::Action<ScenarioLua::Clock>},
      {"box", ScenarioLua::Action<ScenarioLua::Box>},
      {"open", ScenarioLua::Action<ScenarioLua::Open>},
      {"lock", ScenarioLua::Action<ScenarioLua::Lock>},
      {"table", ScenarioLua::Action<ScenarioLua::Table>},
      {"tableByName", ScenarioLua::Action<ScenarioLua::TableByName>},
      {"frame", ScenarioLua::Action<ScenarioFrame>},
      {"record", ScenarioLua::Action<ScenarioRecord>},
      {"heal", ScenarioLua::Action<ScenarioHeal>},
      {"widget", ScenarioLua::Action<ScenarioLua::WidgetRectOf>},
      {"image", ScenarioLua::Action<ScenarioLua::Image>},
      {"counters", ScenarioLua::Action<ScenarioLua::Counters>},
      {"skillRecord", ScenarioLua::Action<ScenarioLua::SkillRecord>},
      {"gate", ScenarioLua::Action<ScenarioLua::Gate>},
      {"scrolls", ScenarioLua::Action<ScenarioLua::Scrolls>},
      {"attrNames", ScenarioLua::Action<ScenarioLua::AttrNames>},
      {"units", ScenarioLua::Action<ScenarioLua::Units>},
      {"cell", ScenarioLua::Action<ScenarioLua::Cell>},
      {"call", ScenarioLua::Action<ScenarioLua::Call>},
      {"serverMessage", ScenarioLua::Action<ScenarioLua::ServerMessage>},
      {"itemLock", ScenarioLua::Action<ScenarioLua::ItemLock>},
      {"fightEntry", ScenarioLua::Action<ScenarioLua::FightEntryOf>},
      {"skillRows", ScenarioLua::Action<ScenarioLua::SkillRows>},
      {"fightValues", ScenarioLua::Action<ScenarioLua::FightValues>},
      {"cursorPos", ScenarioLua::Action<ScenarioLua::CursorPos>},
      {"listRow", ScenarioLua::Action<ScenarioLua::ListRow>},
      {"mouse", ScenarioLua::Action<ScenarioLua::Mouse>},
      {"cursor", ScenarioLua::Action<ScenarioLua::Cursor>},
      {"enter", ScenarioLua::Action<ScenarioLua::Enter>},
      {"hook14", ScenarioLua::Action<ScenarioLua::Hook14>},
      {"fillBuffer", ScenarioLua::Action<ScenarioLua::FillBuffer>},
      {"mode", ScenarioLua::Action<ScenarioLua::Mode>},
      {"checkItem", ScenarioLua::Action<ScenarioLua::CheckItem>},
      {"menu", ScenarioLua::Action<ScenarioLua::Menu>},
      {"stage", ScenarioLua::Action<ScenarioLua::Stage>},
      {"cancelMode", ScenarioLua::Action<ScenarioLua::CancelMode>},
      {"actorUsed", ScenarioLua::Action<ScenarioLua::ActorUsed>},
      {"move", ScenarioLua::Action<ScenarioLua::Move>},
      {"button", ScenarioLua::Action<ScenarioLua::Button>},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, f->func, 1);
    lua_setfield(L, -2, f->name);
  }
  lua_setglobal(L, "host");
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

void Scenario::CallServer(int service, const uint8_t* bytes, size_t size, const char* path) {
  if (!Step()) return;
  // host.server, read raw: a replaced host table or server is an error of the scenario's, not
  // a script error raised through the modules' code.
  lua_pushliteral(L, "host");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "server");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    Complain("host.server is not a function");
    return;
  }
  lua_pushinteger(L, service);
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes), size);
  if (path != nullptr)
    lua_pushstring(L, path);
  else
    lua_pushnil(L);
  const int depth = m_depth++;  // as for a handler
  const int status = lua_pcall(L, 3, 1, 0);
  m_depth = depth;
  if (status != 0) {
    if (lua_type(L, -1) == LUA_TSTRING) {
      if (pendingError.empty()) pendingError = lua_tostring(L, -1);
    } else {
      Complain("host.server raised an error that is not a text");
    }
    lua_pop(L, 1);
    return;
  }
  ReplyBuilder reply(0);
  const bool none = lua_isnil(L, -1) || (lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  if (!none && ScenarioLua::ReplyOf(L, -1, &reply))
    m_replies.push_back(std::move(reply));
  else if (!none)
    Complain("host.server: the answer is not a reply table, bytes or nil");
  lua_pop(L, 1);
}

size_t Scenario::Activity() {
  const Container* bag = host.tessen.ContainerAt(kBag);
  return transcript.Lines().size() + host.quorel.events.size() + host.oblen.messages.size() +
         host.oblen.formatted.size() + host.core.manager.posted.size() +
         host.tessen.created.size() + host.lumeth.calls.size() + host.effects.calls.size() +
         host.requestBuffer.sends.size() + host.wardel.checks.size() +
         (bag != nullptr ? bag->markCalls.size() : 0) + host.packets.sends.size() +
         host.quorel.propertySets.size();
}

void Scenario::OnPacket(const PacketSend& packet) {
  Collect(false);  // the packet's own line
  lua_getglobal(L, "host");
  lua_getfield(L, -1, "packetServer");
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushinteger(L, packet.type);
  lua_pushlstring(L, reinterpret_cast<const char*>(packet.bytes.data()), packet.bytes.size());
  const int depth = m_depth;
  const int status = lua_pcall(L, 2, 1, 0);
  m_depth = depth;
  if (status != 0) {
    if (pendingError.empty())
      pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "packet server";
    lua_pop(L, 1);
    return;
  }
  size_t n = 0;
  if (lua_type(L, -1) == LUA_TSTRING) {
    const char* b = lua_tolstring(L, -1, &n);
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
    const std::vector<uint8_t>& b = reply.Bytes();
    const int result = static_cast<int16_t>(b[0] | b[1] << 8);
    // The data up to its last byte that is not zero (replies are padded with zeros).
    size_t data = b.size();
    while (data > ServerReply::kHeaderBytes && b[data - 1] == 0) --data;
    data -= ServerReply::kHeaderBytes;
    std::string line = "reply op " + std::to_string(b[2]) + " result " + std::to_string(result);
    if (data > 0) line += ": " + HexBytes(b.data() + ServerReply::kHeaderBytes, data);
    Line(line);
    // Taken when a module said so or acted on it (some handlers act and return 0).
    const size_t before = Activity();
    const bool taken = DeliverReply(host.core.manager, reply) != 0;
    Collect(false);
    if (!taken && Activity() == before) transcript.Add("  (no module took it)");
  }
  while (!m_messages.empty()) {
    const std::vector<uint8_t> message = std::move(m_messages.front());
    m_messages.pop_front();
    // A long message shows its head and its length.
    constexpr size_t kShown = 16;
    Line("server message: " + (message.size() > kShown
                                   ? HexBytes(message.data(), kShown) + " ... (" +
                                         std::to_string(message.size()) + " bytes)"
                                   : HexBytes(message.data(), message.size())));
    // Read past its end as zeros, as a host buffer would be.
    std::vector<uint8_t> padded(message);
    padded.resize(std::max<size_t>(message.size(), 16), 0);
    host.core.manager.Deliver(ItemMessage.event, ItemMessage.sub, 0,
                              reinterpret_cast<Param>(padded.data()));
  }
  // The other pairs ({2700, 121}, record updates) come once the replies before them are in.
  if (!m_events.empty() && Step()) {
    const std::pair<EventPair, ReplyBuilder> e = std::move(m_events.front());
    m_events.pop_front();
    Line(DescribeCharacterEvent(e.first, e.second));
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

void Scenario::QueueEvent(EventPair pair, ReplyBuilder bytes) {
  m_events.emplace_back(pair, std::move(bytes));
}

void Scenario::Line(const std::string& line) {
  Collect(false);
  transcript.Add(line);
}

namespace {

// The image draws of one action in summary: consecutive draws of an image become one line
// with its path, the number of calls and the frames shown.
void SummariseDraws(const std::vector<ImageDraw>& draws, size_t from, Transcript& out) {
  for (size_t i = from; i < draws.size();) {
    size_t j = i;
    int low = draws[i].frame, high = draws[i].frame;
    while (j < draws.size() && draws[j].path == draws[i].path) {
      low = std::min(low, draws[j].frame);
      high = std::max(high, draws[j].frame);
      ++j;
    }
    out.Add("draw " + draws[i].path + " x" + std::to_string(j - i) + " frames " +
            std::to_string(low) + ".." + std::to_string(high));
    i = j;
  }
}

}  // namespace

// The model calls since the last call: dressing calls as they come, each draw (with the
// moves and flags around it) at the end of an action, consecutive like draws as one line.
void Scenario::CollectModels(bool withDraws) {
  const std::vector<ModelCall>& calls = host.actors.modelCalls;
  size_t& i = m_seen.models;
  auto isDraw = [](const ModelCall& c) {
    return c.kind == ModelCall::kPosition || c.kind == ModelCall::kAngle ||
           c.kind == ModelCall::kFlag || c.kind == ModelCall::kDraw;
  };
  std::string pending;  // the line of the draws being counted
  int pendingCount = 0;
  auto flush = [&] {
    if (pendingCount > 0)
      transcript.Add(pending + (pendingCount > 1 ? " x" + std::to_string(pendingCount) : ""));
    pendingCount = 0;
  };
  int x = 0, y = 0;
  while (i < calls.size()) {
    const ModelCall& c = calls[i];
    const std::string model = "model " + std::to_string(c.actor) + " ";
    if (isDraw(c)) {
      if (!withDraws) break;
      if (c.kind == ModelCall::kPosition) {
        x = c.a;
        y = c.b;
      }
      if (c.kind == ModelCall::kDraw) {
        const std::string line = "draw " + model + "at " + std::to_string(x) + "," +
                                 std::to_string(y) + " angle " +
                                 std::to_string(static_cast<int>(c.angle));
        if (pendingCount > 0 && line != pending) flush();
        pending = line;
        ++pendingCount;
      }
      ++i;
      continue;
    }
    flush();
    if (c.kind == ModelCall::kBody) {
      transcript.Add(model + "body " + std::to_string(c.a) + " " + std::to_string(c.b));
    } else if (c.kind == ModelCall::kClearPart) {
      size_t j = i;
      while (j + 1 < calls.size() && calls[j + 1].kind == ModelCall::kClearPart &&
             calls[j + 1].actor == c.actor)
        ++j;
      transcript.Add(model + "clear parts " + std::to_string(c.a) + ".." +
                     std::to_string(calls[j].a));
      i = j;
    } else {
      transcript.Add(model + "attach " + std::to_string(c.a) + " refine " + std::to_string(c.d));
    }
    ++i;
  }
  flush();
}

void Scenario::Collect(bool withDraws) {
  Seen& n = m_seen;
  Transcript& out = transcript;
  for (; n.messages < host.oblen.messages.size(); ++n.messages)
    out.Add("message " + std::to_string(host.oblen.messages[n.messages]));
  for (; n.formatted < host.oblen.formatted.size(); ++n.formatted) {
    const Oblen::Formatted& f = host.oblen.formatted[n.formatted];
    out.Add("message " + std::to_string(f.id) + " kind " + std::to_string(f.kind) + " " +
            Quoted(f.text));
  }
  for (; n.infoLines < host.parvet.lines.size(); ++n.infoLines)
    out.Add("info " + Quoted(host.parvet.lines[n.infoLines].text));
  for (; n.tips < host.tip.tips.size(); ++n.tips) out.Add("tip " + Quoted(host.tip.tips[n.tips]));
  auto choices = [&out](const std::vector<ChoiceDialog>& list, size_t& seen) {
    for (; seen < list.size(); ++seen)
      out.Add("choice dialog " + std::to_string(list[seen].dialogId) + " " +
              Quoted(list[seen].question) + " [" + Quoted(list[seen].first) + " | " +
              Quoted(list[seen].second) + "]");
  };
  choices(host.parvet.choices, n.parvetChoices);
  choices(host.tip.choices, n.tipChoices);
  for (; n.boxes < host.quorel.messageBoxes.size(); ++n.boxes) {
    const MessageBox& b = host.quorel.messageBoxes[n.boxes];
    out.Add("box " + std::to_string(b.boxId) + " " + Quoted(b.text) + " style " +
            std::to_string(b.style));
  }
  for (; n.widgetSets < host.quorel.propertySets.size(); ++n.widgetSets) {
    const auto& set = host.quorel.propertySets[n.widgetSets];
    char value[32];
    std::snprintf(value, sizeof value, "%g", set.second.value);
    out.Add("widget " + set.first + " property " + std::to_string(set.second.property) + " = " +
            value);
  }
  for (; n.cursors < host.quorel.cursorCalls.size(); ++n.cursors)
    out.Add("cursor " + host.quorel.cursorCalls[n.cursors]);
  if (const Container* bag = host.tessen.ContainerAt(kBag)) {
    if (m_bagMarks > bag->markCalls.size()) m_bagMarks = 0;  // a new bag
    for (; m_bagMarks < bag->markCalls.size(); ++m_bagMarks) {
      const std::pair<int, int>& m = bag->markCalls[m_bagMarks];
      out.Add("bag cell " + std::to_string(m.first) +
              (m.second != 0 ? " locked (" + std::to_string(m.second) + ")" : " unlocked"));
    }
  }
  for (; n.lumeth < host.lumeth.calls.size(); ++n.lumeth)
    out.Add("effect " + Quoted(host.lumeth.calls[n.lumeth].name));
  for (; n.effects < host.effects.calls.size(); ++n.effects)
    out.Add("effect " + Quoted(host.effects.calls[n.effects].name));
  const std::vector<std::string>& states = host.actors.player.states.calls;
  for (; n.states < states.size(); ++n.states) out.Add("player " + states[n.states]);
  for (; n.lockChecks < host.wardel.checks.size(); ++n.lockChecks) {
    const LockCheck& c = host.wardel.checks[n.lockChecks];
    out.Add("lock check op " + std::to_string(c.op) + " type " + std::to_string(c.type) +
            (c.hadBuffer && c.value != -1 ? " value " + std::to_string(c.value) : std::string()) +
            (c.hadBuffer ? ": " + HexBytes(c.bytes.data(), c.bytes.size()) : std::string()));
  }
  for (; n.bufferSends < host.requestBuffer.sends.size(); ++n.bufferSends) {
    const BufferSend& b = host.requestBuffer.sends[n.bufferSends];
    out.Add("send type " + std::to_string(b.type) +
            (b.lockOp != -1 ? " (lock op " + std::to_string(b.lockOp) + ")" : std::string()) +
            ": " + HexBytes(b.bytes.data(), b.bytes.size()));
  }
  // The figure is dressed before the suit messages that follow from the same action.
  for (; n.uiEffects < host.effects.uiCalls.size(); ++n.uiEffects)
    out.Add("ui effect " + Quoted(host.effects.uiCalls[n.uiEffects].name));
  for (; n.itemLocks < host.itemLocks.checks.size(); ++n.itemLocks)
    out.Add("item lock check 1:" + std::to_string(host.itemLocks.checks[n.itemLocks]) + " -> " +
            std::to_string(host.itemLocks.answer));
  CollectModels(withDraws);
  for (; n.packets < host.packets.sends.size(); ++n.packets) {
    const PacketSend& p = host.packets.sends[n.packets];
    out.Add("packet type " + std::to_string(p.type) + ": " +
            HexBytes(p.bytes.data(), p.bytes.size()));
  }
  const std::vector<std::string>& uses = host.skillData.useCalls;
  for (; n.useCalls < uses.size(); ++n.useCalls) out.Add("skill data " + uses[n.useCalls]);
  if (const Container* bag = host.tessen.ContainerAt(kBag)) {
    for (; n.bagCommands < bag->commands.size(); ++n.bagCommands)
      out.Add("bag command " + std::to_string(bag->commands[n.bagCommands].first) + ", " +
              std::to_string(bag->commands[n.bagCommands].second));
  }
  for (; n.effectMoves < host.lumeth.moves.size(); ++n.effectMoves) {
    const Lumeth::Move& m = host.lumeth.moves[n.effectMoves];
    out.Add("effect move " + std::to_string(m.handle) + " to " + std::to_string(m.x) + "," +
            std::to_string(m.y));
  }
  for (; n.attachments < host.attachments.size(); ++n.attachments) {
    const Attachment& a = host.attachments[n.attachments];
    out.Add("effect " + Quoted(a.effect) + " attached by " + a.host + " at " + Word(a.anchor));
  }
  for (; n.floatingNumbers < host.oblen.floatingNumbers.size(); ++n.floatingNumbers) {
    const Oblen::FloatingNumber& f = host.oblen.floatingNumbers[n.floatingNumbers];
    out.Add("number " + std::to_string(f.kind) + " +" + std::to_string(f.amount) + " at " +
            std::to_string(f.x) + "," + std::to_string(f.y));
  }
  for (; n.autoSwitches < host.requestBuffer.switches.size(); ++n.autoSwitches) {
    const RequestBuffer::AutoSwitch& a = host.requestBuffer.switches[n.autoSwitches];
    out.Add("auto switch " + std::to_string(a.zero) + " " + std::to_string(a.on) + " " +
            std::to_string(a.mode));
  }
  if (!withDraws) return;  // draws are summed up at the end of an action
  for (; n.texts < host.render.texts.size(); ++n.texts) {
    const TextDraw& t = host.render.texts[n.texts];
    out.Add("draw text " + Quoted(t.text) + " at " + std::to_string(t.x) + "," +
            std::to_string(t.y));
  }
  const std::vector<std::pair<int, int>>& sprites = host.entities.platform.draws;
  for (; n.sprites < sprites.size(); ++n.sprites)
    out.Add("draw sprite at " + std::to_string(sprites[n.sprites].first) + "," +
            std::to_string(sprites[n.sprites].second));
  n.uiEffectDraws.resize(host.effects.uiEffects.size(), 0);
  for (size_t i = 0; i < host.effects.uiEffects.size(); ++i) {
    const Effect& e = *host.effects.uiEffects[i];
    for (; n.uiEffectDraws[i] < e.draws.size(); ++n.uiEffectDraws[i])
      out.Add("draw effect " + Quoted(e.name) + " at " +
              std::to_string(e.draws[n.uiEffectDraws[i]].first) + "," +
              std::to_string(e.draws[n.uiEffectDraws[i]].second));
  }
  SummariseDraws(host.render.draws, n.imageDraws, out);
  n.imageDraws = host.render.draws.size();
  if (n.itemDraws < host.tessen.itemDraws.size())
    out.Add("draw items x" + std::to_string(host.tessen.itemDraws.size() - n.itemDraws));
  n.itemDraws = host.tessen.itemDraws.size();
  if (n.countDraws < host.tessen.countDraws.size())
    out.Add("draw counts x" + std::to_string(host.tessen.countDraws.size() - n.countDraws));
  n.countDraws = host.tessen.countDraws.size();
}

}  // namespace standin
}  // namespace gearloom
