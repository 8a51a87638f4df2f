/*
 * Runs Lua scenario scripts against the host and writes what happens to a transcript. The
 * constructor hooks posts, requests, log lines and UI events, then Install publishes the `host`
 * table, whose functions all pass through ScenarioLua::Action. An action drives the host; requests
 * the modules post meanwhile go to the script's host.server, whose answers wait in m_replies until
 * Flush delivers them. Collect turns what the host's parts recorded since the last look into
 * lines, and Line calls it first to keep events in order. Errors inside handlers are parked in
 * pendingError or m_actionError and raised once the C++ work is done.
 */
#include "Scenario.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include "common/SkillData.h"
#include "common/UIEventNames.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipRefine.h"

namespace gearloom {
namespace standin {

void Transcript::Add(const std::string& line) {
  m_lines.push_back(line);
  if (echo) echo(line);
}

// Zeros at the end are counted instead of printed: 01 00 02 00 00 gives "01 00 02 (+2 zero)",
// three zero bytes give "(+3 zero)", and no bytes give an empty text. Zeros between other bytes
// are kept.
std::string HexBytes(const uint8_t* bytes, size_t size) {
  size_t used = size;
  while (used > 0 && bytes[used - 1] == 0) --used;
  std::string out;
  // Exactly large enough for a space, two digits and the terminator.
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

// Tests the pattern of lead and continuation bytes. The GBK pair D6 D0 fails: D6 announces two
// bytes, but D0 does not have the 10 in its top bits that a continuation byte needs.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A length of 0 marks a byte that cannot start a character, such as a stray continuation byte;
    // the second test catches a character cut off by the end of the text.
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
  // Plain ASCII and text that is already UTF-8 leave here, so they are not converted as if they
  // were GBK.
  if (IsUtf8(text)) return text;
#if !defined(_WIN32)
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    // Two GBK bytes become at most three in UTF-8 and an ASCII byte stays one, so twice the input
    // is enough room.
    std::string out(text.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* o = &out[0];
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // A failed or partial conversion is dropped whole, and the escaping below starts again from
    // the original text.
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

// A text on one transcript line, quoted: readable, with line breaks and tabs escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Conversion comes before escaping. In UTF-8 the bytes of a longer character are all above 0x7F,
  // so none of them can be taken for a line break or tab.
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
  return out + "\"";
}

// A parameter word as the transcript shows it: small values in decimal, the rest in hex.
std::string Word(Param p) {
  // 99999 prints as it is and 100000 as 0x186a0. Hex output is cut to the low 32 bits, so a wider
  // value is not shown in full.
  char buf[32];
  if (p > -100000 && p < 100000)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(p));
  else
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(p) & 0xFFFFFFFFull);
  return buf;
}

// Lua numbers become parameter words only inside the int range.
Param CheckWord(lua_State* L, int arg) {
  // A missing argument counts as 0 and a fraction is cut off, 2.9 becoming 2. The upper limit is
  // that of an unsigned word, so a script may write 0xFFFFFFFF.
  const lua_Number n = luaL_optnumber(L, arg, 0);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  // luaL_argerror does not return.
  if (!(n >= -2147483648.0 && n <= 4294967295.0)) luaL_argerror(L, arg, "out of the 32-bit range");
  return static_cast<Param>(static_cast<long long>(n));
}

// The scripts' name of a UI event id, "" for none.
std::string UIEventNameOf(int id) {
  // Built on the first call and indexed by the distance from the first id; ids inside the range
  // that have no row stay null and give an empty name.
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
  // dynamic_cast of a null module gives null, so a module that was not found ends in false like
  // one without a panel here. The argument is cut to its low 8 bits, and IEquipBeset takes none.
  if (auto* refine = dynamic_cast<IEquipRefine*>(module)) {
    refine->OpenPanel(static_cast<uint8_t>(arg));
    return true;
  }
  if (auto* compose = dynamic_cast<IEquipCardCompose*>(module)) {
    compose->OpenPanel(static_cast<uint8_t>(arg));
    return true;
  }
  if (auto* beset = dynamic_cast<IEquipBeset*>(module)) {
    beset->OpenPanel();
    return true;
  }
  return false;
}

// Run by Install once the `host` table exists. OnRequest looks host.server up for each request, so
// a scenario may replace it at any point. With this default, a request whose first byte is 5 is
// answered with op 5 and result 0.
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
  // Install binds the Scenario as the first upvalue of each closure, which is how a plain C
  // function finds it without a global.
  static Scenario* Self(lua_State* L) {
    return static_cast<Scenario*>(lua_touserdata(L, lua_upvalueindex(1)));
  }
  // The implementation is a template argument, so each `host` function becomes a distinct
  // lua_CFunction with the same ending.
  template <int (*Impl)(lua_State*, Scenario*)>
  static int Action(lua_State* L) {
    Scenario* s = Self(L);
    // Counts actions within actions: an event can run a script handler that calls `host` functions
    // itself. The count is back at 0 when the scenario's own action ends.
    ++s->m_depth;
    // The results lie on top of the Lua stack while Flush runs. The handlers called from there
    // must pop all they push, or the script would get the wrong values.
    const int results = Impl(L, s);
    // Replies arrive before the action returns, so the scenario's next statement already sees
    // their effect. Inside a running Flush this does nothing, and the outer loop delivers them.
    s->Flush();
    // Draws are summed up once per action of the scenario itself, not per action a handler
    // takes in the middle of it.
    s->Collect(--s->m_depth == 0);
    if (!s->m_actionError.empty()) {  // the runner's own complaint: at the scenario's line
      // Copied to the Lua stack first, because the std::string has to be cleared before the raise
      // and the message must outlive it.
      lua_pushstring(L, s->m_actionError.c_str());
      s->m_actionError.clear();
      s->pendingError.clear();
      // luaL_error puts the script's position in front. The text goes through "%s" so that a
      // percent sign in it is not read as a format.
      return luaL_error(L, "%s", lua_tostring(L, -1));
    }
    if (s->pendingError.empty()) return results;
    lua_pushstring(L, s->pendingError.c_str());
    s->pendingError.clear();
    // Raised as it stands: luaL_error would add this action's position to a message that came from
    // a handler elsewhere in the script.
    return lua_error(L);
  }

  // The action's line comes first, so what the modules do about it follows it.
  static int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub,
                     Param p1, Param p2, Param p3 = 0, Param p4 = 0) {
    s->Line(line);
    const int r = s->host.core.manager.Deliver(event, sub, p1, p2, p3, p4);
    // A result of 0 gets no line but is still returned to the script.
    if (r != 0) s->Line("  -> " + std::to_string(r));
    lua_pushinteger(L, r);
    return 1;
  }
  // Takes the pair's numbers and builds the line itself, leaving out a second word of 0: choose(5,
  // 2) is shown as "choose 5 2" and choose(5) as "choose 5".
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
    // The line shows all four words even where the script left them out: host.event(2700, 22)
    // gives "event {2700, 22} 0 0 0 0".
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
    // Listed before GrantPending runs, so the line shows what was waiting when the scenario
    // granted it.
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
    // The position in the list is the answer, 0 for "allow" and 1 for "refuse". Without a default
    // the argument is required, and another word raises an error.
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
    // The service belongs in p2 with p1 at 0, so the long form of Deliver is used; the short one
    // would print the 0 first.
    return Deliver(L, s, "npc service " + Word(service), NpcServiceChosen.event,
                   NpcServiceChosen.sub, 0, service);
  }
  // host.reply{result=, op=, data=} or host.reply(bytes): a reply the server did not ask for.
  static int Reply(lua_State* L, Scenario* s) {
    // The type is checked before the ReplyBuilder exists, since raising the error would skip its
    // destructor. Once it is alive, a bad value goes to m_actionError for Action to raise.
    if (!lua_istable(L, 1) && lua_type(L, 1) != LUA_TSTRING)
      return luaL_argerror(L, 1, "a reply table or its bytes");
    ReplyBuilder reply(0);
    if (ReplyOf(L, 1, &reply))
      s->m_replies.push_back(std::move(reply));
    else
      s->m_actionError = "host.reply: result or op out of range";
    return 0;
  }
  // Has no work of its own; its use is the Flush and Collect that Action performs after it.
  static int Serve(lua_State*, Scenario*) { return 0; }
  static int Note(lua_State* L, Scenario* s) {
    const char* text = luaL_checkstring(L, 1);
    s->Line(std::string("note: ") + text);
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
    // Fields the table does not name are not set, so the builder's own defaults stand for them.
    if (HasField(L, t, "level")) b.Level(static_cast<int16_t>(FieldInt(L, t, "level", 0)));
    if (HasField(L, t, "class")) b.Class(static_cast<uint8_t>(FieldInt(L, t, "class", 0)));
    if (HasField(L, t, "subtype")) b.Subtype(static_cast<uint16_t>(FieldInt(L, t, "subtype", 0)));
    if (HasField(L, t, "repairable"))
      b.Repairable(static_cast<uint8_t>(FieldInt(L, t, "repairable", 0)));
    // Raw bytes go in last and so win over the named fields where they overlap.
    ForBytes(L, t, "bytes", [&](size_t o, int v) { b.Byte(o, static_cast<uint8_t>(v)); });
    s->host.tessen.AddTemplate(b);
    return id;
  }
  static int Template(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, AddTemplate(L, 1, s));
    return 1;
  }
  // host.item{ container=1, cell=, template=id or {...}, count=1, bound=,
  //            equip={ level=, quality=, enhancement=, holes=, sockets= }, bytes={},
  //            traits={...} }
  static int Item(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "template");
    // `template` is either a table, which adds a template now and yields its id, or the id of one
    // added before. A missing field reads as id 0.
    const bool inlineTemplate = lua_istable(L, -1);
    const int templateId =
        inlineTemplate ? AddTemplate(L, lua_gettop(L), s) : ClampInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    const int container = FieldInt(L, 1, "container", kBag);
    const int cell = FieldInt(L, 1, "cell", 0);
    StateBuilder state;
    if (HasField(L, 1, "bound")) state.Bound(static_cast<uint8_t>(FieldInt(L, 1, "bound", 0)));
    lua_getfield(L, 1, "equip");
    // Without an `equip` table the state gets no equipment record; an empty table gives it one
    // with the builder's defaults.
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
        // Lua lists start at 1. An entry that is not a table is passed over, and the pop runs
        // either way, which keeps the list itself at -1 for the next round.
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
      // Handed over after its fields and sockets are complete; the raw bytes below come later
      // still and can overwrite parts of the state.
      state.Equip(equip);
    }
    lua_pop(L, 1);
    ForBytes(L, 1, "bytes", [&](size_t o, int v) { state.Byte(o, static_cast<uint8_t>(v)); });
    ItemObject& item =
        s->host.tessen.AddItem(container, cell, templateId, state, FieldInt(L, 1, "count", 1));
    lua_getfield(L, 1, "traits");
    if (lua_istable(L, -1)) {
      const int t = lua_gettop(L);
      ItemTraits& tr = item.traits;
      // The present value is the fallback, so a trait that is not named keeps what AddItem gave
      // it. The tooltip differs: a traits table without one makes it empty.
      tr.expired = FieldInt(L, t, "expired", tr.expired) != 0;
      tr.busy = FieldInt(L, t, "busy", tr.busy);
      tr.quality = FieldInt(L, t, "quality", tr.quality);
      tr.grade = FieldInt(L, t, "grade", tr.grade);
      tr.refineLevel = FieldInt(L, t, "refineLevel", tr.refineLevel);
      tr.condition = FieldInt(L, t, "condition", tr.condition);
      tr.equipPos = FieldInt(L, t, "equipPos", tr.equipPos);
      tr.lockable = FieldInt(L, t, "lockable", tr.lockable) != 0;
      tr.tooltip = FieldString(L, t, "tooltip");
    }
    lua_pop(L, 1);
    s->Line("item " + std::to_string(templateId) + " in " + std::to_string(container) + ":" +
            std::to_string(cell));
    return 0;
  }
  // A table row: a string of its bytes, or { size=, key= (s32 at 0), bytes={[offset]=u8},
  // words={[offset]=u16}, ints={[offset]=u32} }.
  static ByteBuilder RowOf(lua_State* L, int r) {
    // A string is the row as it stands, zero bytes included, because its length comes from Lua and
    // not from a terminator.
    if (lua_type(L, r) == LUA_TSTRING) {
      size_t n;
      const char* b = lua_tolstring(L, r, &n);
      ByteBuilder row(n);
      if (n > 0) row.PutBytes(0, b, n);
      return row;
    }
    const int size = FieldInt(L, r, "size", 0);
    // A size of -5 becomes 0 and 100000 becomes 65536, which keeps a mistyped number from asking
    // for a huge buffer.
    ByteBuilder row(static_cast<size_t>(size < 0 ? 0 : size > 65536 ? 65536 : size));
    // Where writes overlap the later one wins: the key first, then bytes, words and ints. An entry
    // at offset 0 therefore replaces part or all of the key.
    if (HasField(L, r, "key")) row.Put32(0, static_cast<uint32_t>(FieldInt(L, r, "key", 0)));
    ForBytes(L, r, "bytes", [&](size_t o, int v) { row.Put8(o, static_cast<uint8_t>(v)); });
    ForBytes(L, r, "words", [&](size_t o, int v) { row.Put16(o, static_cast<uint16_t>(v)); });
    ForBytes(L, r, "ints", [&](size_t o, int v) { row.Put32(o, static_cast<uint32_t>(v)); });
    return row;
  }
  // The rows of argument 2, appended to the table.
  static int AddRows(lua_State* L, ConfigTable& table) {
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, i);
      // A row is read while it lies on top of the stack; lua_gettop gives a fixed index that stays
      // right while RowOf pushes fields above it.
      if (lua_istable(L, -1) || lua_type(L, -1) == LUA_TSTRING) table.Add(RowOf(L, lua_gettop(L)));
      lua_pop(L, 1);
    }
    return count;
  }
  // host.table(id, rows): configuration table `id` of "Cadrix" gets the rows.
  static int Table(lua_State* L, Scenario* s) {
    const int id = static_cast<int>(CheckWord(L, 1));
    luaL_checktype(L, 2, LUA_TTABLE);
    const int rows = AddRows(L, s->host.cadrix.Table(id));
    s->Line("table " + std::to_string(id) + ": " + std::to_string(rows) + " rows");
    return 0;
  }
  // host.tableByName(name, rows): the same for a table found by name.
  static int TableByName(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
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
    // Not raised here, because std::string objects may be alive; Action raises it at the
    // scenario's line. The "open" line is already written by then, so a failed attempt shows in
    // the transcript.
    if (!OpenPanelOf(module, arg)) s->m_actionError = std::string("host.open: no panel ") + name;
    return 0;
  }
  // host.currency{ gold=, money=, second= }
  static int Currency(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    Tessen& t = s->host.tessen;
    // Amounts are 64-bit and go through FieldNumber, as FieldInt would cut them to the int range.
    // A currency not named keeps its amount.
    t.gold = FieldNumber(L, 1, "gold", t.gold);
    t.money = FieldNumber(L, 1, "money", t.money);
    t.secondMoney = FieldNumber(L, 1, "second", t.secondMoney);
    return 0;
  }
  // host.player{ level=, npc= }
  static int Player(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    // The level is the player's attribute 103 and is written just when given; the npc id falls
    // back to its present value.
    if (HasField(L, 1, "level")) s->host.actors.player.attributes[103] = FieldInt(L, 1, "level", 0);
    s->host.hollin.npcId = FieldInt(L, 1, "npc", s->host.hollin.npcId);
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
    // The source comes first, then the target. PlayDrop filters by the target's container, so the
    // hooks of that container answer.
    const int sc = static_cast<int>(CheckWord(L, 1)), scell = static_cast<int>(CheckWord(L, 2));
    const int tc = static_cast<int>(CheckWord(L, 3)), tcell = static_cast<int>(CheckWord(L, 4));
    s->Line("drop " + CellText(sc, scell) + " on " + CellText(tc, tcell));
    return Played(L, s, s->host.quorel.PlayDrop(sc, scell, tc, tcell));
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
  static int Tooltip(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    std::string text;
    s->host.quorel.PlayTooltip(c, cell, &text);
    s->Line("tooltip " + CellText(c, cell) + " " + Quoted(text));
    // The script gets the bytes as the callback left them, while the transcript line holds the
    // quoted UTF-8 form.
    lua_pushstring(L, text.c_str());
    return 1;
  }
  // The item taken into the hand: ItemPicked with the item, where it lay, its class and
  // subtype (template bytes 572 and 573).
  static int Pick(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    IItemObject* item = s->host.tessen.GetItemAt(c, cell);
    const uint8_t* t = item != nullptr ? item->GetTemplate() : nullptr;
    // Kept in the Scenario and not in a local, because the event carries a pointer to it that
    // stays valid after this call. The item is kept for a later host.useOn.
    s->m_hand = {c, cell};
    s->m_handItem = item;
    // An empty cell is still delivered, with 0 for the item, class and subtype. The subtype takes
    // two bytes, the low one first: 02 at 573 and 01 at 574 give 258.
    return Deliver(L, s, "pick " + CellText(c, cell), ItemPicked.event, ItemPicked.sub,
                   reinterpret_cast<Param>(item), reinterpret_cast<Param>(s->m_hand.data()),
                   t != nullptr ? t[572] : 0, t != nullptr ? (t[573] | t[574] << 8) : 0);
  }
  static int UseOn(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    // The item used is the one from the last host.pick, or 0 after host.cancelPick. As with
    // m_hand, the position outlives the call because the event points to it.
    s->m_target = {c, cell};
    return Deliver(L, s, "use hand on " + CellText(c, cell), ItemUsedOnTarget.event,
                   ItemUsedOnTarget.sub, reinterpret_cast<Param>(s->m_handItem), 0,
                   reinterpret_cast<Param>(s->host.tessen.GetItemAt(c, cell)),
                   reinterpret_cast<Param>(s->m_target.data()));
  }
  static int CancelPick(lua_State* L, Scenario* s) {
    // Cleared before the event goes out, so a handler that runs during it already finds the hand
    // empty.
    s->m_handItem = nullptr;
    return Deliver(L, s, "cancel pick", PickCancelled.event, PickCancelled.sub, 0, 0);
  }
  // host.draw(widgetNumber or {numbers...}, frames, path): the widgets' per-frame draw hook,
  // frame by frame, the listed widgets in their order each frame; replies the server queued
  // arrive between frames. Without a path each number draws the widget host.widget gave it.
  static int Draw(lua_State* L, Scenario* s) {
    constexpr int kMaxWidgets = 16;
    // Plain arrays, because the checks below may raise an error, which skips destructors. The
    // first std::string is declared after the last check.
    int numbers[kMaxWidgets];
    int count = 0;
    if (lua_istable(L, 1)) {
      const int listed = static_cast<int>(lua_objlen(L, 1));
      if (listed < 1 || listed > kMaxWidgets) return luaL_argerror(L, 1, "1 to 16 widget numbers");
      for (int i = 1; i <= listed; ++i) {
        lua_rawgeti(L, 1, i);
        const bool number = lua_isnumber(L, -1) != 0;
        const lua_Number v = lua_tonumber(L, -1);
        // Popped before the test so that the stack is level whether or not the error is raised.
        lua_pop(L, 1);
        if (!number || !(v >= -2147483648.0 && v <= 2147483647.0))
          return luaL_argerror(L, 1, "a list of widget numbers");
        numbers[count++] = static_cast<int>(v);
      }
    } else {
      numbers[count++] = static_cast<int>(CheckWord(L, 1));
    }
    const lua_Number n = luaL_optnumber(L, 2, 1);
    // A missing count means one frame; -3 becomes 0 and 250000 becomes 100000.
    const int frames = n < 0 ? 0 : n > 100000 ? 100000 : static_cast<int>(n);
    const bool hasPath = !lua_isnoneornil(L, 3);
    const char* path = luaL_optstring(L, 3, "");
    Widget* widgets[kMaxWidgets];
    std::string list;
    for (int k = 0; k < count; ++k) {
      // Looks for the widget host.widget made for this number, then for one at the path, and adds
      // one when neither exists. A given path skips the first step, so the listed numbers then
      // share one widget. Adding just after a failed lookup matters: AddWidget would destroy a
      // widget that is already in widgets[].
      Widget* widget = hasPath ? nullptr : s->host.quorel.WidgetAt(NumberedWidget(numbers[k]));
      if (widget == nullptr) widget = s->host.quorel.WidgetAt(path);
      if (widget == nullptr) widget = &s->host.quorel.AddWidget(path);
      widgets[k] = widget;
      list += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
    }
    s->Line((count == 1 ? "draw widget " : "draw widgets ") + list + " x" + std::to_string(frames));
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < count; ++k) s->host.quorel.PlayWidgetFrameDraw(numbers[k], widgets[k]);
      // Left to Action, the replies would arrive after the last frame, and the modules would draw
      // the frames between without them.
      s->Flush();
    }
    return 0;
  }
  // The widget host.draw uses for a number when no path is given.
  static std::string NumberedWidget(int number) { return "widget " + std::to_string(number); }
  // host.widget(number, x, y, w, h): the screen rectangle of that widget.
  static int WidgetRectOf(lua_State* L, Scenario* s) {
    const int number = static_cast<int>(CheckWord(L, 1));
    const WidgetRect rect{
        static_cast<int32_t>(CheckWord(L, 2)), static_cast<int32_t>(CheckWord(L, 3)),
        static_cast<int32_t>(CheckWord(L, 4)), static_cast<int32_t>(CheckWord(L, 5))};
    const std::string name = NumberedWidget(number);
    // An existing widget gets the new rectangle in place, because AddWidget would replace the
    // object and leave a module's pointer to it dangling.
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
    // The qualifier is needed: inside this struct plain Image is the function above, not the type.
    // The first step covers later loads, this loop the images already loaded.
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
    // Checked while no vector or builder is alive, since the error leaves without running
    // destructors.
    if (!lua_istable(L, 2) && lua_type(L, 2) != LUA_TSTRING)
      return luaL_argerror(L, 2, "a row table or its bytes");
    std::vector<uint8_t> bytes = RowOf(L, 2).Bytes();
    // Short rows are filled up with zeros and longer ones are kept whole. Level 3 of skill 12 is
    // stored under id 12003.
    if (bytes.size() < SkillDataRecord::kSize) bytes.resize(SkillDataRecord::kSize, 0);
    s->host.skillData.records[id] = std::move(bytes);
    return 0;
  }
  static int DrawCell(lua_State* L, Scenario* s) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line("draw cell " + CellText(c, cell));
    // Uses PlayDraw's defaults, a 32 by 32 rectangle at 0,0 and no flags.
    return Played(L, s, s->host.quorel.PlayDraw(c, cell));
  }
  static int Clock(lua_State* L, Scenario* s) {
    const Param ms = CheckWord(L, 1);
    s->host.clock.Advance(static_cast<uint32_t>(ms));
    // Written after the clock has moved so that it can show the new time as well as the step.
    s->Line("clock +" + std::to_string(ms) + " = " + std::to_string(s->host.clock.now));
    return 0;
  }
  // host.box(boxId, button): the player closes a message box (1 = the first button).
  static int Box(lua_State* L, Scenario* s) {
    const int boxId = static_cast<int>(CheckWord(L, 1));
    const int button = static_cast<int>(CheckWord(L, 2));
    int style = 0;
    // The closing record needs the style the box was opened with. With several boxes of one id the
    // latest counts, and without one the style stays 0.
    for (const MessageBox& b : s->host.quorel.messageBoxes)
      if (b.boxId == boxId) style = b.style;
    s->Line("box " + std::to_string(boxId) + " button " + std::to_string(button));
    return Played(L, s, s->host.quorel.PlayMessageBoxClosed(style, button, boxId));
  }

  // host.mouse(x, y): MouseMoved with the 16-bit coordinates in p2's halves.
  static int Mouse(lua_State* L, Scenario* s) {
    // Masking keeps the low 16 bits, so -1 becomes 65535.
    const Param x = CheckWord(L, 1) & 0xFFFF, y = CheckWord(L, 2) & 0xFFFF;
    // x goes in the low half and y in the high half: 100,50 gives 50 * 65536 + 100 = 3276900. The
    // shift is done unsigned because a y of 32768 or more would reach the sign bit of a 32-bit
    // word.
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
    // The script gets two values, the result and the flag; the flag is returned even when the
    // result is 0 and no line shows it.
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

  // Table fields: numbers are clamped into the int range before they are converted.
  static int ClampInt(lua_Number n) {
    // NaN is unequal to itself. It is caught first because it would pass both comparisons below
    // and reach a conversion that is undefined for it.
    if (!(n == n)) return 0;
    if (n <= -2147483648.0) return INT32_MIN;
    if (n >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(n);
  }
  static bool HasField(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    // `false` counts as present, so repairable=false sets the field to 0 instead of leaving the
    // default.
    const bool has = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return has;
  }
  static int FieldInt(lua_State* L, int t, const char* key, int fallback) {
    lua_getfield(L, t, key);
    // A numeric string counts as a number, "12" giving 12, and true and false give 1 and 0. Other
    // values, nil among them, take the fallback.
    const int v = lua_isnumber(L, -1)    ? ClampInt(lua_tonumber(L, -1))
                  : lua_isboolean(L, -1) ? lua_toboolean(L, -1)
                                         : fallback;
    lua_pop(L, 1);
    return v;
  }
  static int64_t FieldNumber(lua_State* L, int t, const char* key, int64_t fallback) {
    lua_getfield(L, t, key);
    lua_Number n = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : static_cast<lua_Number>(fallback);
    lua_pop(L, 1);
    // The limits lie just inside the 64-bit range, which ends near 9.22e18, because converting a
    // double beyond it is undefined.
    if (!(n == n)) n = 0;
    if (n > 9.0e18) n = 9.0e18;
    if (n < -9.0e18) n = -9.0e18;
    return static_cast<int64_t>(n);
  }
  static std::string FieldString(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    // Copied before the pop, which may free the Lua string. A number is accepted and turned into
    // its text.
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return v;
  }
  // A field of the form { [offset] = value, ... }; offsets past 64 KiB are left out.
  template <class Put>
  static void ForBytes(lua_State* L, int t, const char* field, Put put) {
    lua_getfield(L, t, field);
    if (lua_istable(L, -1)) {
      // lua_next takes the previous key from the stack and pushes the next key and value, so the
      // loop pops just the value. Entries come in no fixed order.
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        // lua_tonumber leaves the key as it is; lua_tolstring would turn a number key into a
        // string in place and confuse lua_next. A key that is not a number becomes -1 and is
        // skipped.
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
    // The fields pushed below would shift a relative index, so it is made absolute: with five
    // values on the stack, -1 becomes 5.
    if (index < 0) index = lua_gettop(L) + index + 1;
    size_t n = 0;
    if (lua_type(L, index) == LUA_TSTRING) {
      const char* b = lua_tolstring(L, index, &n);
      uint8_t header[ServerReply::kHeaderBytes] = {};
      // The header starts as zeros and takes at most its own size, so a string shorter than the
      // header reads as if padded with zeros.
      std::memcpy(header, b, std::min(n, sizeof header));
      *out = ReplyBuilder(header[2], static_cast<int16_t>(header[0] | header[1] << 8));
      // The rest keeps its offset: the byte after the header in the string is the first data byte
      // of the reply.
      if (n > sizeof header) out->PutBytes(sizeof header, b + sizeof header, n - sizeof header);
      return true;
    }
    if (!lua_istable(L, index)) return false;
    lua_getfield(L, index, "result");
    lua_getfield(L, index, "op");
    lua_getfield(L, index, "data");
    // lua_tonumber gives 0 for nil, so a table may leave out result or op. The three fields lie at
    // -3, -2 and -1 in the order they were fetched.
    const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
    const char* data = lua_tolstring(L, -1, &n);
    // Tested before the casts, which would otherwise turn an op of 256 into 0 without notice. The
    // callers turn false into an error for the scenario.
    const bool ok = result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
    if (ok) {
      *out = ReplyBuilder(static_cast<uint8_t>(op), static_cast<int16_t>(result));
      if (data != nullptr && n > 0) out->PutBytes(ServerReply::kHeaderBytes, data, n);
    }
    // Popped after PutBytes, since `data` points into a string that the stack may be the last to
    // hold.
    lua_pop(L, 3);
    return ok;
  }
};

// Takes over the host's callbacks, so the Scenario must stay at its address until the destructor
// removes them. They are in place before Install runs the first script.
Scenario::Scenario(Host& h) : host(h), L(h.quorel.L()), uiEventName(UIEventNameOf) {
  // The modules start before the scenario gives its table rows.
  host.cadrix.everyTable = true;
  // As in the client, a display copy locks a unit of the bag item it shows.
  host.tessen.copiesLockUnits = true;
  ModuleManager& manager = host.core.manager;
  m_previousOnPost = manager.onPost;
  // Whatever hook was there keeps running, and runs first.
  manager.onPost = [this](const PostedEvent& e) {
    if (m_previousOnPost) m_previousOnPost(e);
    OnPosted(e);
  };
  // Attached last, so it wraps the hook just set. A request passes the earlier hook, then
  // OnPosted, which leaves it alone, then the request log, which calls OnRequest.
  m_requests.Attach(manager);
  m_requests.onRequest = [this](const RecordedRequest& r) { OnRequest(r); };
  host.core.logger.onLine = [this](const Logger::Line& line) {
    Line("log [" + line.channel + "] " + line.text);
  };
  host.quorel.onUIEvent = [this](const UIEvent& e) { OnUIEvent(e.id, e.text.c_str()); };
  Install();
}

Scenario::~Scenario() {
  // Putting the first hook back drops both OnPosted and the request log at once, as the log's hook
  // was wrapped around ours. The other two callbacks are emptied, not restored.
  host.core.manager.onPost = m_previousOnPost;
  host.core.logger.onLine = nullptr;
  host.quorel.onUIEvent = nullptr;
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
      {"widget", ScenarioLua::Action<ScenarioLua::WidgetRectOf>},
      {"image", ScenarioLua::Action<ScenarioLua::Image>},
      {"counters", ScenarioLua::Action<ScenarioLua::Counters>},
      {"skillRecord", ScenarioLua::Action<ScenarioLua::SkillRecord>},
      {"mouse", ScenarioLua::Action<ScenarioLua::Mouse>},
      {"cursor", ScenarioLua::Action<ScenarioLua::Cursor>},
      {"enter", ScenarioLua::Action<ScenarioLua::Enter>},
      {"hook14", ScenarioLua::Action<ScenarioLua::Hook14>},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    // Pushed on top of the new table, then consumed by the closure; that is why lua_setfield finds
    // the table at -2. Lua does not own or free the pointer.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, f->func, 1);
    lua_setfield(L, -2, f->name);
  }
  lua_setglobal(L, "host");
  std::string error;
  // Runs after `host` is a global, because the prelude stores host.server in it.
  RunString(kPrelude, "=host", &error);
}

bool Scenario::Finish(int status, std::string* error) {
  // `status` is that of loading. If loading failed, its message is already on the stack and there
  // is no function to call, so both kinds of failure share the code below.
  if (status == 0) status = lua_pcall(L, 0, 0, 0);
  if (status != 0) {
    *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message";
    lua_pop(L, 1);
    return false;
  }
  // Replies still queued get delivered and the last records reach the transcript before success is
  // decided, as a handler may fail during this step.
  Flush();
  Collect();
  // A handler's error takes precedence over the runner's own complaint; the swap leaves
  // m_actionError empty for the next run.
  if (pendingError.empty()) pendingError.swap(m_actionError);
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
  // Written before loading, so a file that cannot be read still has its heading in the transcript.
  Line("== scenario " + path);
  return Finish(luaL_loadfile(L, path.c_str()), error);  // chunk "@path": errors name the file
}

void Scenario::OnUIEvent(int id, const char* text) {
  // An id without a name is shown by number, as in "ui #77 (77)", and ends here, since handlers
  // are found by name.
  const std::string name = uiEventName ? uiEventName(id) : std::string();
  Line("ui " + (name.empty() ? "#" + std::to_string(id) : name) + " (" + std::to_string(id) + ") " +
       Quoted(text ? text : ""));
  if (name.empty()) return;
  // The client's scripts define handlers as globals named after the event.
  lua_getglobal(L, name.c_str());
  if (!lua_isfunction(L, -1)) {
    // A scenario need not handle an event; whatever sits under the name, nil in the usual case, is
    // popped and the event stays a transcript line.
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, text ? text : "");
  lua_pushinteger(L, id);
  const int depth = m_depth;  // an error in the handler skips the ends of its actions
  // Protected, because the event was fired from inside a module: an error let through would jump
  // over that module's C++ frames.
  const int status = lua_pcall(L, 2, 0, 0);
  m_depth = depth;
  if (status != 0) {
    // The first error is kept, as later ones often follow from it. Action or Finish raises it once
    // the modules have returned.
    if (pendingError.empty()) pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : name;
    lua_pop(L, 1);
  }
}

void Scenario::OnPosted(const PostedEvent& e) {
  if (e.event == ServiceRequest.event && e.sub == ServiceRequest.sub) return;  // a request
  std::string line = "posted {" + std::to_string(e.event) + ", " + std::to_string(e.sub) + "} by " +
                     std::to_string(e.sender) + (e.ex ? " (Ex):" : ":");
  // An Ex post carries five words, an ordinary one four.
  for (int i = 0; i < (e.ex ? 5 : 4); ++i) line += " " + Word(e.p[i]);
  Line(line);
}

void Scenario::OnRequest(const RecordedRequest& request) {
  // Empty bytes mean the module passed a null address. The script's server is not asked, so such a
  // request gets no reply.
  if (request.bytes.empty()) {
    Line("request service " + std::to_string(request.service) + " without payload");
    return;
  }
  Line("request service " + std::to_string(request.service) + ": " +
       HexBytes(request.bytes.data(), request.bytes.size()));
  lua_getglobal(L, "host");
  lua_getfield(L, -1, "server");
  // Removes the `host` table from under the function, leaving the function and its two arguments
  // as lua_pcall expects them.
  lua_remove(L, -2);
  lua_pushinteger(L, request.service);
  lua_pushlstring(L, reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size());
  const int depth = m_depth;
  const int status = lua_pcall(L, 2, 1, 0);
  // An error in the server skips the end of any action it had begun, so the depth is set back here
  // as in OnUIEvent.
  m_depth = depth;
  if (status != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "server";
    lua_pop(L, 1);
    return;
  }
  ReplyBuilder reply(0);
  // nil and false mean that the server stays silent. Other values have to be a reply, so true is
  // reported as a mistake.
  const bool none = lua_isnil(L, -1) || (lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  // Queued and not delivered, because the module is still inside the call that posted the request;
  // Flush delivers it afterwards.
  if (!none && ScenarioLua::ReplyOf(L, -1, &reply))
    m_replies.push_back(std::move(reply));
  else if (!none && m_actionError.empty())
    m_actionError = "host.server: the answer is not a reply table, bytes or nil";
  lua_pop(L, 1);
}

void Scenario::Flush() {
  if (m_flushing) return;  // a reply handler's own requests are answered by this loop
  m_flushing = true;
  while (!m_replies.empty()) {
    // Taken off the queue before delivery, since the modules may post requests whose answers are
    // added to it meanwhile.
    const ReplyBuilder reply = std::move(m_replies.front());
    m_replies.pop_front();
    const std::vector<uint8_t>& b = reply.Bytes();
    // The cast brings back the sign: FF FF is -1, not 65535.
    const int result = static_cast<int16_t>(b[0] | b[1] << 8);
    // The data up to its last byte that is not zero (replies are padded with zeros).
    size_t data = b.size();
    while (data > ServerReply::kHeaderBytes && b[data - 1] == 0) --data;
    // Now a count without the header. For the bytes 00 00 05 07 00 the scan stops at 4, which
    // leaves 1, and the line reads "reply op 5 result 0: 07".
    data -= ServerReply::kHeaderBytes;
    std::string line = "reply op " + std::to_string(b[2]) + " result " + std::to_string(result);
    if (data > 0) line += ": " + HexBytes(b.data() + ServerReply::kHeaderBytes, data);
    Line(line);
    // Uses Add and not Line, which would first collect what the delivery left and put it above
    // this remark.
    if (DeliverReply(host.core.manager, reply) == 0) transcript.Add("  (no module took it)");
  }
  m_flushing = false;
}

void Scenario::Line(const std::string& line) {
  // Whatever was recorded before this moment belongs above the new line. Draws are held back, or
  // one action's run of draws would be split by each line written during it.
  Collect(false);
  transcript.Add(line);
}

namespace {

// The image draws of one action in summary: consecutive draws of an image become one line
// with its path, the number of calls and the frames shown.
void SummariseDraws(const std::vector<ImageDraw>& draws, size_t from, Transcript& out) {
  // Frames 0 and 1 of a, frame 3 of b and frame 2 of a give three lines: a x2 frames 0..1, b x1
  // frames 3..3, a x1 frames 2..2. The inner loop starts at i itself, so it advances by at least
  // one.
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

void Scenario::Collect(bool withDraws) {
  // Holds, for each recorded list, how many entries are already in the transcript, so nothing is
  // written twice. The lists must only grow while a Scenario runs: after a clear, new entries
  // below the old mark would be missed.
  Seen& n = m_seen;
  Transcript& out = transcript;
  // Between two calls the records come out by kind and not by time, which is why Line collects so
  // often.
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
  // Two parts of the host record choice dialogs in the same form; each list needs its own mark.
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
  for (; n.cursors < host.quorel.cursorCalls.size(); ++n.cursors)
    out.Add("cursor " + host.quorel.cursorCalls[n.cursors]);
  for (; n.lumeth < host.lumeth.calls.size(); ++n.lumeth)
    out.Add("effect " + Quoted(host.lumeth.calls[n.lumeth].name));
  for (; n.effects < host.effects.calls.size(); ++n.effects)
    out.Add("effect " + Quoted(host.effects.calls[n.effects].name));
  const std::vector<std::string>& states = host.actors.player.states.calls;
  for (; n.states < states.size(); ++n.states) out.Add("player " + states[n.states]);
  for (; n.lockChecks < host.wardel.checks.size(); ++n.lockChecks) {
    // The value is shown when the check came with a buffer and it is not -1; the bytes are shown
    // whenever there was a buffer.
    const LockCheck& c = host.wardel.checks[n.lockChecks];
    out.Add("lock check op " + std::to_string(c.op) + " type " + std::to_string(c.type) +
            (c.hadBuffer && c.value != -1 ? " value " + std::to_string(c.value) : std::string()) +
            (c.hadBuffer ? ": " + HexBytes(c.bytes.data(), c.bytes.size()) : std::string()));
  }
  for (; n.bufferSends < host.requestBuffer.sends.size(); ++n.bufferSends) {
    // A lockOp of -1 stands for none and is left out of the line.
    const BufferSend& b = host.requestBuffer.sends[n.bufferSends];
    out.Add("send type " + std::to_string(b.type) +
            (b.lockOp != -1 ? " (lock op " + std::to_string(b.lockOp) + ")" : std::string()) +
            ": " + HexBytes(b.bytes.data(), b.bytes.size()));
  }
  for (; n.packets < host.packets.sends.size(); ++n.packets) {
    const PacketSend& p = host.packets.sends[n.packets];
    out.Add("packet type " + std::to_string(p.type) + ": " +
            HexBytes(p.bytes.data(), p.bytes.size()));
  }
  if (!withDraws) return;  // draws are summed up at the end of an action
  SummariseDraws(host.render.draws, n.imageDraws, out);
  // Moved up to the end just here. A call without draws returns earlier and leaves the mark, so
  // the draws wait for the summary.
  n.imageDraws = host.render.draws.size();
  // Item and count draws appear as totals: with the mark at 10 and 14 entries recorded, the line
  // is "draw items x4".
  if (n.itemDraws < host.tessen.itemDraws.size())
    out.Add("draw items x" + std::to_string(host.tessen.itemDraws.size() - n.itemDraws));
  n.itemDraws = host.tessen.itemDraws.size();
  if (n.countDraws < host.tessen.countDraws.size())
    out.Add("draw counts x" + std::to_string(host.tessen.countDraws.size() - n.countDraws));
  n.countDraws = host.tessen.countDraws.size();
}

}  // namespace standin
}  // namespace gearloom
