// The `host` table's frames, raw record updates, heals from the reservoir, and host.call:
// the modules' own operations as other host code calls them, one row each.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EventParams.h"
#include "Fields.h"
#include "HostTable.h"
#include "Transcript.h"
#include "common/LuaArgs.h"
#include "gearloom/modules/IEquipSuitSystem.h"
#include "gearloom/modules/IHpMpContainer.h"
#include "gearloom/modules/IReputationSystem.h"

namespace gearloom {
namespace standin {

namespace {

// Raises the error for a bad argument: only where no C++ object is alive yet.
int IntArg(lua_State* L, int index) {
  const lua_Number n = luaL_checknumber(L, index);
  if (!(n >= -2147483648.0 && n <= 2147483647.0)) luaL_argerror(L, index, "out of the int range");
  return static_cast<int>(n);
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  size_t used = to < bytes.size() ? to : bytes.size();
  while (used > from && bytes[used - 1] == 0) --used;
  return used > from ? HexBytes(bytes.data() + from, used - from) : std::string();
}

// host.frame(ms, n): n frames of ms milliseconds; every IUpdateAble module is updated once a
// frame, and replies the server queued arrive between frames.
int Frame(lua_State* L, Scenario* s) {
  const lua_Number ms = luaL_checknumber(L, 1);
  if (!(ms >= 0 && ms <= 4294967295.0)) return luaL_argerror(L, 1, "0 to 2^32 - 1 ms");
  const lua_Number n = luaL_optnumber(L, 2, 1);
  const int frames = n < 0 ? 0 : n > 1000000 ? 1000000 : static_cast<int>(n);
  std::vector<IUpdateAble*> updated;
  for (const auto& entry : s->host.core.manager.modules)
    if (auto* u = dynamic_cast<IUpdateAble*>(entry.second)) updated.push_back(u);
  s->Line("frame " + std::to_string(static_cast<uint32_t>(ms)) + " ms x" + std::to_string(frames));
  for (int i = 0; i < frames && s->Step(); ++i) {  // each frame a step
    for (IUpdateAble* u : updated) u->Update(static_cast<uint32_t>(ms));
    s->Flush();
  }
  return 0;
}

// host.record(bytes): a RecordUpdate {2700, 15} with those bytes, padded with zeros past the
// record's guard word (byte 10252).
int Record(lua_State* L, Scenario* s) {
  size_t n = 0;
  const char* bytes = luaL_checklstring(L, 1, &n);
  if (n > kRecordUpdateBytes)
    return luaL_error(L, "host.record: %d bytes, more than a record's %d", static_cast<int>(n),
                      static_cast<int>(kRecordUpdateBytes));
  std::vector<uint8_t> record(kRecordUpdateBytes, 0);
  if (n > 0) std::memcpy(record.data(), bytes, n);
  s->Line("record " + Hex(record, 0, n));
  const int r = s->host.core.manager.Deliver(RecordUpdate.event, RecordUpdate.sub, 0,
                                             reinterpret_cast<Param>(record.data()));
  s->Result(r);
  lua_pushinteger(L, r);
  return 1;
}

// host.heal(cell, attribute, change): ItemAttrChanged {3300, 27} for the bag item of cell.
int Heal(lua_State* L, Scenario* s) {
  const int cell = IntArg(L, 1), attribute = IntArg(L, 2), change = IntArg(L, 3);
  int8_t where[4] = {1, 0, static_cast<int8_t>(cell), 0};
  IItemObject* item = s->host.tessen.GetItemAt(1, cell);
  const uint8_t* itemTemplate = item != nullptr ? item->GetTemplate() : nullptr;
  s->Line("heal 1:" + std::to_string(cell) + " attribute " + std::to_string(attribute) + " " +
          std::to_string(change));
  const int r =
      s->host.core.manager.Deliver(3300, 27, reinterpret_cast<Param>(where),
                                   reinterpret_cast<Param>(itemTemplate), attribute, change);
  s->Result(r);
  lua_pushinteger(L, r);
  return 1;
}

// ---- host.call

// An operation's arguments, read before anything is built.
struct CallArgs {
  int a = 0, b = 0;
  ReputationValues values{};
};

// What an operation gives back.
struct Returned {
  enum Kind { kNothing, kBool, kInt, kText } kind = kNothing;
  int value = 0;
  const char* text = "";
};
Returned Nothing() { return {}; }
Returned Bool(bool v) { return {Returned::kBool, v ? 1 : 0, ""}; }
Returned Int(int v) { return {Returned::kInt, v, ""}; }
Returned Text(const char* t) { return {Returned::kText, 0, t != nullptr ? t : ""}; }

// How a module's operations read their arguments and show their results: the reservoir's and
// the reputation module's take the numbers given, clamped into the int range, and show a
// result of their own kind as " = result"; the suit module's take two words and show a result
// that is not 0 as " -> result".
enum class Shown { kOwnResult, kWords };

template <class I>
I* As(IModule* m) {
  return dynamic_cast<I*>(m);
}
template <class I>
bool Is(IModule* m) {
  return As<I>(m) != nullptr;
}

using IR = IHpMpContainer;
using IP = IReputationSystem;
using IS = IEquipSuitSystem;

// host.call's table: the operations other host code calls on a module, by the module's
// interface and the operation's name.
const struct {
  bool (*of)(IModule*);
  Shown shown;
  const char* name;
  Returned (*call)(IModule*, const CallArgs&);
} kOperations[] = {
    // The HP/MP reservoir.
    {&Is<IR>, Shown::kOwnResult, "Equip",
     [](IModule* m, const CallArgs& a) { return Bool(As<IR>(m)->Equip(a.a, a.b)); }},
    {&Is<IR>, Shown::kOwnResult, "HasContainer",
     [](IModule* m, const CallArgs&) { return Bool(As<IR>(m)->HasContainer()); }},
    {&Is<IR>, Shown::kOwnResult, "RequestSlotOp",
     [](IModule* m, const CallArgs& a) {
       As<IR>(m)->RequestSlotOp(a.a);
       return Nothing();
     }},
    {&Is<IR>, Shown::kOwnResult, "RequestNpcRefill",
     [](IModule* m, const CallArgs&) {
       As<IR>(m)->RequestNpcRefill();
       return Nothing();
     }},
    {&Is<IR>, Shown::kOwnResult, "GetGoldNeed",
     [](IModule* m, const CallArgs& a) {
       return Int(As<IR>(m)->GetGoldNeed(static_cast<uint8_t>(a.a)));
     }},
    {&Is<IR>, Shown::kOwnResult, "GetReserveCur",
     [](IModule* m, const CallArgs& a) { return Int(As<IR>(m)->GetReserveCur(a.a)); }},
    {&Is<IR>, Shown::kOwnResult, "GetBagSlot",
     [](IModule* m, const CallArgs&) { return Int(As<IR>(m)->GetBagSlot()); }},
    // The reputation module; SetValues takes values[0] to values[99] from a table.
    {&Is<IP>, Shown::kOwnResult, "GetLevelText",
     [](IModule* m, const CallArgs& a) { return Text(As<IP>(m)->GetLevelText(a.a, a.b)); }},
    {&Is<IP>, Shown::kOwnResult, "GetValue",
     [](IModule* m, const CallArgs& a) { return Int(As<IP>(m)->GetValue(a.a)); }},
    {&Is<IP>, Shown::kOwnResult, "GetRowAttr",
     [](IModule* m, const CallArgs& a) { return Int(As<IP>(m)->GetRowAttr(a.a)); }},
    {&Is<IP>, Shown::kOwnResult, "CollectRows",
     [](IModule* m, const CallArgs&) {
       ReputationRowList rows;
       return Int(As<IP>(m)->CollectRows(rows));
     }},
    {&Is<IP>, Shown::kOwnResult, "SetValues",
     [](IModule* m, const CallArgs& a) {
       As<IP>(m)->SetValues(a.values);
       return Nothing();
     }},
    // The suit module.
    {&Is<IS>, Shown::kWords, "BindShortcut",
     [](IModule* m, const CallArgs& a) {
       As<IS>(m)->BindShortcut(a.a, a.b);
       return Int(0);
     }},
    {&Is<IS>, Shown::kWords, "SetPreviewVariant",
     [](IModule* m, const CallArgs& a) {
       As<IS>(m)->SetPreviewVariant(a.a);
       return Int(0);
     }},
    {&Is<IS>, Shown::kWords, "SuitOfShortcut",
     [](IModule* m, const CallArgs& a) { return Int(As<IS>(m)->SuitOfShortcut(a.a)); }},
    {&Is<IS>, Shown::kWords, "ActivateShortcut",
     [](IModule* m, const CallArgs& a) { return Int(As<IS>(m)->ActivateShortcut(a.a)); }},
    {&Is<IS>, Shown::kWords, "SendPendingPut",
     [](IModule* m, const CallArgs&) { return Int(As<IS>(m)->SendPendingPut()); }},
    {&Is<IS>, Shown::kWords, "IsBagPutEnabled",
     [](IModule* m, const CallArgs&) { return Int(As<IS>(m)->IsBagPutEnabled()); }},
    {&Is<IS>, Shown::kWords, "GetLockState",
     [](IModule* m, const CallArgs&) { return Int(As<IS>(m)->GetLockState()); }},
};

// host.call(moduleName, operation, a, b): one of the module's own operations, as other host
// code calls it; its result.
int Call(lua_State* L, Scenario* s) {
  const char* name = luaL_checkstring(L, 1);
  const char* op = luaL_checkstring(L, 2);
  IModule* module = s->host.core.manager.FindModule(name);
  // The module's rows say how its arguments are read and its results shown.
  Shown shown = Shown::kWords;
  for (const auto& row : kOperations)
    if (row.of(module)) shown = row.shown;
  CallArgs args;
  Param words[2] = {};
  if (shown == Shown::kWords) {
    words[0] = CheckWord(L, 3);  // every argument read first: a bad one raises its error
    words[1] = CheckWord(L, 4);
    args.a = static_cast<int>(words[0]);
    args.b = static_cast<int>(words[1]);
  }
  std::string line = std::string("call ") + name + " " + op;
  if (shown == Shown::kWords) {
    line += " " + Word(words[0]) + " " + Word(words[1]);
  } else {
    args.a = LuaIntArg(L, 3);
    args.b = LuaIntArg(L, 4);
    if (lua_istable(L, 3)) {
      for (int i = 0; i < kReputationCount; ++i) {
        lua_rawgeti(L, 3, i);
        args.values.values[i] = LuaIntArg(L, -1);
        lua_pop(L, 1);
      }
    }
    for (int i = 3; i <= lua_gettop(L) && lua_type(L, i) == LUA_TNUMBER; ++i)
      line += " " + std::to_string(LuaIntArg(L, i));
  }
  s->Line(line);
  for (const auto& row : kOperations) {
    if (std::strcmp(op, row.name) != 0 || !row.of(module)) continue;
    const Returned r = row.call(module, args);
    if (shown == Shown::kWords) return Played(L, s, r.value);
    std::string result;
    switch (r.kind) {
      case Returned::kNothing:
        s->Result(std::string());
        return 0;
      case Returned::kBool:
        lua_pushboolean(L, r.value);
        result = r.value ? "true" : "false";
        break;
      case Returned::kInt:
        lua_pushinteger(L, r.value);
        result = std::to_string(r.value);
        break;
      case Returned::kText:
        lua_pushstring(L, r.text);
        result = "\"" + std::string(r.text) + "\"";
        break;
    }
    s->Result(" = " + result);
    return 1;
  }
  s->Complain(std::string("host.call: no operation ") + op + " of " + name);
  return shown == Shown::kWords ? Played(L, s, 0) : 0;
}

}  // namespace

const luaL_Reg kCharacterActions[] = {
    {"frame", Action<Frame>}, {"record", Action<Record>}, {"heal", Action<Heal>},
    {"call", Action<Call>},   {nullptr, nullptr},
};

}  // namespace standin
}  // namespace gearloom
