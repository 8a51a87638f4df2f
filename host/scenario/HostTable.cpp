// The `host` table: the functions a scenario plays the client's and the host's side with.
#include "HostTable.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Character.h"
#include "EventParams.h"
#include "Fields.h"
#include "Panels.h"
#include "Scenario.h"
#include "common/ConfigTables.h"
#include "common/ItemRecords.h"
#include "common/SkillData.h"
#include "gearloom/modules/IEquipOther.h"
#include "modules/attributes/EquipAttrMerge.h"
#include "modules/attributes/EquipExchange.h"
#include "modules/attributes/EquipGodBlessCast.h"
#include "modules/attributes/ExchangeRows.h"
#include "modules/gems/EquipSplit.h"
#include "modules/refine/EquipRefine.h"

namespace gearloom {
namespace standin {

namespace {

// What makes the addresses an event's parameters carry, for host.event's refusal: a script's
// numbers never become one.
const char* AddressMaker(int event) {
  return event == ItemPicked.event ? "host.pick and host.useOn make them"
                                   : "host.reply sends replies";
}

constexpr int kMaxDepth = 40;  // host actions inside handlers inside host actions ...

// The size of a row of the tables whose layout the modules read, as the host keeps them; 0
// for a table whose rows keep the size the scenario gives.
size_t TableRowBytes(int tableId) {
  static const struct {
    int id;
    size_t bytes;
  } kTables[] = {
      {kLevelCostTable, kLevelCostRowBytes},
      {refine::kRefineTableId, refine::RefineRowView::kBytes},
      {exchange::kExchangeTable, exchange::ExchangeRow::kBytes},  // also the quality table
      {exchange::kMaterialTable, exchange::MaterialRow::kBytes},
      {split::kSplitTable, split::SplitRowView::kBytes},
      {godbless::kRangeTable, godbless::kRangeRowBytes},
      {attrmerge::kPairTable, attrmerge::kPairRowBytes},
  };
  for (const auto& t : kTables)
    if (t.id == tableId) return t.bytes;
  return 0;
}

}  // namespace

const char kPreludeName[] = "=host";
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
    if (!s->m_exit.empty()) {  // os.exit ended the scenario, even if it went on
      lua_pushstring(L, s->m_exit.c_str());
      return lua_error(L);
    }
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
    s->HoldCollector();
    if (own) {
      // An action that raised its error left its line open: nothing can end it now.
      s->transcript.CloseAbove(0, "");
      s->m_actionBase = 0;
      s->m_lineOpens = false;
      // Where the scenario is, for errors found once its chunk ended.
      luaL_where(L, 1);
      s->m_lastWhere = lua_tostring(L, -1);
      lua_pop(L, 1);
      // The answers to what a module's script function sent come before the next action,
      // and so does a complaint found since the last one.
      s->Flush();
      if (RaisePending(L, s)) return lua_error(L);
    }
    const size_t base = s->m_actionBase;
    s->m_actionBase = s->transcript.OpenCount();
    s->m_lineOpens = true;  // the action's first line is its own
    const int results = Impl(L, s);
    s->m_lineOpens = false;
    s->Collect(false);  // what the action did before its line ends
    s->transcript.CloseAbove(s->m_actionBase, "");
    s->m_actionBase = base;
    // Replies arrive once the modules' code is done, and draws are summed up once: after the
    // scenario's own action.
    if (own) s->Flush();
    s->Collect(own);
    if (s->pendingError.empty() && !s->Step(0)) s->Complain(s->StepError());
    if (RaisePending(L, s)) return lua_error(L);
    s->ResumeCollector();
    return results;
  }
  // Pushes the runner's own complaint (with its line) or else a handler's error, if there is
  // one, and clears both; nothing of C++ stays alive for the error the caller raises.
  static bool RaisePending(lua_State* L, Scenario* s) {
    std::string& error = !s->m_actionError.empty() ? s->m_actionError : s->pendingError;
    if (error.empty()) return false;
    lua_pushlstring(L, error.data(), error.size());
    s->m_actionError.clear();
    s->pendingError.clear();
    return true;
  }

  // The action's line comes first, so what the modules do about it follows it.
  static int Deliver(lua_State* L, Scenario* s, const std::string& line, int event, int sub,
                     Param p1, Param p2, Param p3 = 0, Param p4 = 0) {
    s->Line(line);
    const int r = s->host.core.manager.Deliver(event, sub, p1, p2, p3, p4);
    s->Result(r);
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
    s->Result(r);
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

  // host.template{ id=, kind=, name=, the template's named fields (level=, subtype=,
  // refinable= ...), bytes={[o]=b} }
  static int AddTemplate(lua_State* L, int t, Scenario* s) {
    const int id = FieldInt(L, t, "id", 0);
    TemplateBuilder b(id, FieldInt(L, t, "kind", 1));
    const std::string name = FieldString(L, t, "name");
    if (!name.empty()) b.Name(name);
    PutRecord(L, t, kTemplateRecord, &b);
    ForBytes(L, t, "bytes", [&](size_t o, int v) { b.Byte(o, static_cast<uint8_t>(v)); });
    s->host.tessen.AddTemplate(b);
    return id;
  }
  static int Template(lua_State* L, Scenario* s) {
    CheckTable(L, 1, "host.template", kTemplateFields, &kTemplateRecord);
    lua_pushinteger(L, AddTemplate(L, 1, s));
    return 1;
  }
  // host.item{ container=1, cell=, template=id or {...}, count=1, bound=,
  //            equip={ the record's named fields, sockets= }, state={ named fields },
  //            bytes={}, ints={}, traits={...} }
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
      // sockets={ {hole=, gem=}, ... }: the socket entries in order, and their count.
      RawField(L, e, "sockets");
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
      PutRecord(L, e, kEquipRecord, &equip);
      state.Equip(equip);
    }
    lua_pop(L, 1);
    RawField(L, 1, "state");
    if (lua_istable(L, -1)) PutRecord(L, lua_gettop(L), kStateRecord, &state);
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
    RawField(L, 1, "guid");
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
  // The rows of argument 2 into the table; in a table whose rows have a size (TableRowBytes),
  // each row is of that size, zero-filled, and a longer one is the scenario's error.
  static int AddRows(lua_State* L, Scenario* s, ConfigTable& table, const std::string& what,
                     size_t rowBytes) {
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, i);
      if (lua_istable(L, -1) || lua_type(L, -1) == LUA_TSTRING) {
        const ByteBuilder row = RowOf(L, lua_gettop(L));
        if (rowBytes == 0 || row.Size() == rowBytes) {
          table.Add(row);
        } else if (row.Size() < rowBytes) {
          ByteBuilder whole(rowBytes);
          whole.PutBytes(0, row.Data(), row.Size());
          table.Add(whole);
        } else {
          s->Complain(what + " row " + std::to_string(i) + ": " + std::to_string(row.Size()) +
                      " bytes, more than the table's " + std::to_string(rowBytes));
        }
      }
      lua_pop(L, 1);
    }
    return count;
  }
  // host.table(id, rows): configuration table `id` of "Cadrix" gets the rows.
  static int Table(lua_State* L, Scenario* s) {
    const int id = static_cast<int>(CheckWord(L, 1));
    CheckRows(L, "host.table row");
    const int rows = AddRows(L, s, s->host.cadrix.Table(id), "host.table " + std::to_string(id),
                             TableRowBytes(id));
    s->Line("table " + std::to_string(id) + ": " + std::to_string(rows) + " rows");
    return 0;
  }
  // host.tableByName(name, rows): the same for a table found by name.
  static int TableByName(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    CheckRows(L, "host.tableByName row");
    const int rows =
        AddRows(L, s, s->host.tablesByName.Table(name), std::string("host.tableByName ") + name, 0);
    s->Line(std::string("table ") + name + ": " + std::to_string(rows) + " rows");
    return 0;
  }
  // host.open(moduleName, arg): what other host code does to open a module's panel (the
  // table in Panels.cpp).
  static int Open(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    const Param arg = CheckWord(L, 2);
    s->Line(std::string("open ") + name + " " + Word(arg));
    if (!OpenPanel(*s, name, arg))
      s->Complain(std::string("host.open: no panel ") + name + (arg != 0 ? " " + Word(arg) : ""));
    return 0;
  }
  // host.call(moduleName, operation, a, b): one of the module's own operations, as other host
  // code calls it; its result.
  static int Call(lua_State* L, Scenario* s) {
    const char* name = luaL_checkstring(L, 1);
    const char* op = luaL_checkstring(L, 2);
    IModule* module = s->host.core.manager.FindModule(name);
    if (IsCharacterModule(module)) return ScenarioCall(L, s);  // results of their own kinds
    const Param a = CheckWord(L, 3), b = CheckWord(L, 4);      // every argument read first
    s->Line(std::string("call ") + name + " " + op + " " + Word(a) + " " + Word(b));
    int result = 0;
    if (!CallSuitOperation(module, op, a, b, &result))
      s->Complain(std::string("host.call: no operation ") + op + " of " + name);
    return Played(L, s, result);
  }
  // host.serverMessage(bytes): an item message {2700, 8} from the server; it arrives after
  // the action.
  static int ServerMessage(lua_State* L, Scenario* s) {
    size_t n = 0;
    const char* b = luaL_checklstring(L, 1, &n);
    const size_t most = ItemMessageBytes(reinterpret_cast<const uint8_t*>(b), n);
    if (n > most)
      return luaL_error(L, "host.serverMessage: %d bytes, more than the %d of its kind",
                        static_cast<int>(n), static_cast<int>(most));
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
    s->Result(result);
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
  // A cell hook over (c, cell): its line, then its result.
  template <int (Quorel::*Play)(int, int)>
  static int CellHook(lua_State* L, Scenario* s, const char* what) {
    const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
    s->Line(what + CellText(c, cell));
    return Played(L, s, (s->host.quorel.*Play)(c, cell));
  }
  static int Use(lua_State* L, Scenario* s) { return CellHook<&Quorel::PlayCellUse>(L, s, "use "); }
  static int Click(lua_State* L, Scenario* s) {
    return CellHook<&Quorel::PlayCellClick>(L, s, "click ");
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
  // row as host.table takes it or with the record's named fields (cost=, entries={{id=,
  // type=, value=}, ...}), padded to a whole record.
  static int SkillRecord(lua_State* L, Scenario* s) {
    const int id = static_cast<int>(CheckWord(L, 1));
    if (!lua_istable(L, 2) && lua_type(L, 2) != LUA_TSTRING)
      return luaL_argerror(L, 2, "a row table or its bytes");
    if (lua_istable(L, 2)) CheckFields(L, 2, "host.skillRecord", kRowFields, &kSkillRecord);
    std::vector<uint8_t> bytes = RowOf(L, 2).Bytes();
    if (bytes.size() < SkillDataRecord::kBytes) bytes.resize(SkillDataRecord::kBytes, 0);
    if (lua_istable(L, 2)) {
      struct Into {
        std::vector<uint8_t>* bytes;
        void Byte(size_t o, uint8_t v) { (*bytes)[o] = v; }
      } into{&bytes};
      PutRecord(L, 2, kSkillRecord, &into);
    }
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
    s->Result(result != 0 ? " -> " + std::to_string(result) + " flag " + std::to_string(supplied)
                          : std::string());
    lua_pushinteger(L, result);
    lua_pushinteger(L, supplied);
    return 2;
  }
  // host.enter(c, cell): the mouse enters a cell.
  static int Enter(lua_State* L, Scenario* s) {
    return CellHook<&Quorel::PlayMouseEnter>(L, s, "enter ");
  }
  // host.hook14(c, cell): the cell hook of kind 14.
  static int Hook14(lua_State* L, Scenario* s) {
    return CellHook<&Quorel::PlayCell14>(L, s, "hook 14 ");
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
    if (IEquipOther* tools = ItemTools(s)) tools->AddMenuEntries(menu.data(), item, flag, kind);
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
    s->Result(result != 0 ? " -> " + std::to_string(result) + " flag " + std::to_string(flag)
                          : std::string());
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
  // host.messages{ [id] = name, ... }: the names the transcript shows beside those messages.
  static int Messages(lua_State* L, Scenario* s) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
      if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TSTRING)
        return luaL_error(L, "host.messages wants {[number] = name}, not a %s key with a %s",
                          luaL_typename(L, -2), luaL_typename(L, -1));
      s->messageNames[ClampInt(lua_tonumber(L, -2))] = lua_tostring(L, -1);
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
    const bool copy = item->kind == kKindDisplayCopy;
    // A display copy shows a template (and the bag cell it copies); its units only when set.
    std::string line = "cell " + CellText(c, cell) + ": " + (copy ? "copy of template " : "") +
                       std::to_string(item->templateId);
    const std::string name = s->host.tessen.GetItemName(item->templateId);
    if (!name.empty()) line += " " + Quoted(name);
    if (!copy || units != 0) line += " x" + std::to_string(units);
    if (copy && item->sourceCell >= 0)
      line += " (of " + CellText(item->sourceContainer, item->sourceCell) + ")";
    s->Line(line);
    lua_pushinteger(L, item->templateId);
    lua_pushinteger(L, units);
    return 2;
  }
};

void SetHostTable(Scenario* s) {
  lua_State* L = s->L;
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
      {"messages", ScenarioLua::Action<ScenarioLua::Messages>},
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
    lua_pushlightuserdata(L, s);
    lua_pushcclosure(L, f->func, 1);
    lua_setfield(L, -2, f->name);
  }
  lua_setglobal(L, "host");
}

}  // namespace standin
}  // namespace gearloom
