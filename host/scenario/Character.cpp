/*
 * Gives scenario scripts their operations on the character modules and plays the server's side of
 * them. The Scenario functions read their Lua arguments first, write a transcript line, act on the
 * host's modules or deliver an event through the module manager, and hand the result back to Lua.
 * In the other direction, a module's buffer send or switch request is turned into a reply and
 * queued on the Scenario, to arrive later as an event. DescribeCharacterEvent puts such an answer
 * into words for the transcript.
 */
#include "Character.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <vector>

#include "EventParams.h"
#include "Scenario.h"
#include "gearloom/modules/IEquipSuitSystem.h"
#include "gearloom/modules/IHpMpContainer.h"
#include "gearloom/modules/IReputationSystem.h"

namespace gearloom {
namespace standin {

namespace {

constexpr int kReservoirReplySub = 121;
constexpr size_t kRecordBytes = kRecordUpdateBytes;

// Raises the error for a bad argument: only where no C++ object is alive yet.
int IntArg(lua_State* L, int index) {
  const lua_Number n = luaL_checknumber(L, index);
  // The negated test also refuses NaN, for which both comparisons are false. What passes is in
  // range for the cast, which drops a fraction: 2.9 becomes 2.
  if (!(n >= -2147483648.0 && n <= 2147483647.0)) luaL_argerror(L, index, "out of the int range");
  return static_cast<int>(n);
}

// An operation's arguments, read before anything is built: numbers clamped into the int
// range, 0 where none is given.
struct CallArgs {
  int a = 0, b = 0;
  ReputationValues values{};
};

// Unlike IntArg this raises no error, so it can be used while C++ objects are alive. A missing
// argument, a table or a text that is no number reads as 0, and 3e9 becomes INT32_MAX.
int ClampedArg(lua_State* L, int index) {
  const lua_Number n = lua_tonumber(L, index);
  // NaN is the one number not equal to itself; it would pass both clamps below and reach the cast.
  if (!(n == n)) return 0;
  return n <= -2147483648.0 ? INT32_MIN : n >= 2147483647.0 ? INT32_MAX : static_cast<int>(n);
}

ReplyBuilder ReservoirReply(uint8_t op) { return ReplyBuilder(op, 0); }

// A kind-55 record with the switch in byte 3.
ReplyBuilder SwitchRecord(int on) {
  ReplyBuilder r(0);
  // These writes replace the three reply header bytes the builder starts with, as a record has its
  // own layout from byte 0.
  r.Put8(0, 55).Put8(1, 1).Put8(2, 0).Put8(3, static_cast<uint8_t>(on != 0 ? 1 : 0));
  // Writing the last byte carries the record out to its full length; the writes above end at byte
  // 3.
  r.Put8(kRecordBytes - 1, 0);
  return r;
}

// Bytes from `from` up to `to` as hex, without the zeros at the end, so padding doesn't fill the
// transcript. For the bytes 01 02 00 00 with from 1 and to 4, `used` shrinks to 2 and the byte 02
// is shown. A range past the end, or of zeros alone, gives an empty string.
std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  size_t used = to < bytes.size() ? to : bytes.size();
  while (used > from && bytes[used - 1] == 0) --used;
  return used > from ? HexBytes(bytes.data() + from, used - from) : std::string();
}

// Null for a null module as well as for one of another type, so callers can pass on FindModule's
// answer unchecked.
IHpMpContainer* Reservoir(IModule* m) { return dynamic_cast<IHpMpContainer*>(m); }
IReputationSystem* Reputation(IModule* m) { return dynamic_cast<IReputationSystem*>(m); }

// One operation of the reservoir: pushes its result, false for an unknown name.
bool CallReservoir(lua_State* L, IHpMpContainer* r, const std::string& op, const CallArgs& args,
                   std::string* shown) {
  if (op == "Equip") {
    const bool ok = r->Equip(args.a, args.b);
    lua_pushboolean(L, ok);
    *shown = ok ? "true" : "false";
  } else if (op == "HasContainer") {
    lua_pushboolean(L, r->HasContainer());
    *shown = r->HasContainer() ? "true" : "false";
  } else if (op == "RequestSlotOp") {
    r->RequestSlotOp(args.a);
    // An operation without a result pushes nothing and leaves `shown` empty; ScenarioCall then
    // returns no value to Lua.
    return true;
  } else if (op == "RequestNpcRefill") {
    r->RequestNpcRefill();
    return true;
  } else if (op == "GetGoldNeed") {
    // The argument keeps its low 8 bits here, so 256 asks for 0.
    const int v = r->GetGoldNeed(static_cast<uint8_t>(args.a));
    lua_pushinteger(L, v);
    *shown = std::to_string(v);
  } else if (op == "GetReserveCur") {
    const int v = r->GetReserveCur(args.a);
    lua_pushinteger(L, v);
    *shown = std::to_string(v);
  } else if (op == "GetBagSlot") {
    lua_pushinteger(L, r->GetBagSlot());
    *shown = std::to_string(r->GetBagSlot());
  } else {
    return false;
  }
  return true;
}

bool CallReputation(lua_State* L, IReputationSystem* r, const std::string& op, const CallArgs& args,
                    std::string* shown) {
  if (op == "GetLevelText") {
    const char* text = r->GetLevelText(args.a, args.b);
    lua_pushstring(L, text);
    *shown = "\"" + std::string(text) + "\"";
  } else if (op == "GetValue") {
    const int v = r->GetValue(args.a);
    lua_pushinteger(L, v);
    *shown = std::to_string(v);
  } else if (op == "GetRowAttr") {
    const int v = r->GetRowAttr(args.a);
    lua_pushinteger(L, v);
    *shown = std::to_string(v);
  } else if (op == "CollectRows") {
    ReputationRowList rows;
    // Just the returned number goes to the script; the collected rows are dropped with the local
    // list.
    const int v = r->CollectRows(rows);
    lua_pushinteger(L, v);
    *shown = std::to_string(v);
  } else if (op == "SetValues") {
    r->SetValues(args.values);
    return true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int ScenarioFrame(lua_State* L, Scenario* s) {
  const lua_Number ms = luaL_checknumber(L, 1);
  if (!(ms >= 0 && ms <= 4294967295.0)) return luaL_argerror(L, 1, "0 to 2^32 - 1 ms");
  const lua_Number n = luaL_optnumber(L, 2, 1);
  // A count below 0 runs no frame and one above a million runs a million; a fraction is dropped,
  // so 2.7 runs two frames.
  const int frames = n < 0 ? 0 : n > 1000000 ? 1000000 : static_cast<int>(n);
  // The modules are gathered once, before the first frame. One that is registered while the frames
  // run is first updated by the next host.frame call.
  std::vector<IUpdateAble*> updated;
  for (const auto& entry : s->host.core.manager.modules)
    if (auto* u = dynamic_cast<IUpdateAble*>(entry.second)) updated.push_back(u);
  s->Line("frame " + std::to_string(static_cast<uint32_t>(ms)) + " ms x" + std::to_string(frames));
  // The loop also ends early, without an error here, as soon as Step answers false.
  for (int i = 0; i < frames && s->Step(); ++i) {  // each frame a step
    for (IUpdateAble* u : updated) u->Update(static_cast<uint32_t>(ms));
    // Flushing after the whole round means that all modules have had the same frame before queued
    // replies arrive.
    s->Flush();
  }
  return 0;
}

int ScenarioRecord(lua_State* L, Scenario* s) {
  size_t n = 0;
  const char* bytes = luaL_checklstring(L, 1, &n);
  // Checked before the vector exists, because luaL_error leaves the function without running
  // destructors.
  if (n > kRecordBytes)
    return luaL_error(L, "host.record: %d bytes, more than a record's %d", static_cast<int>(n),
                      static_cast<int>(kRecordBytes));
  std::vector<uint8_t> record(kRecordBytes, 0);
  if (n > 0) std::memcpy(record.data(), bytes, n);
  s->Line("record " + Hex(record, 0, n));
  // The event carries a pointer to this local buffer, so it is valid during the Deliver call and
  // no longer.
  const int r = s->host.core.manager.Deliver(RecordUpdate.event, RecordUpdate.sub, 0,
                                             reinterpret_cast<Param>(record.data()));
  s->Result(r);
  lua_pushinteger(L, r);
  return 1;
}

int ScenarioHeal(lua_State* L, Scenario* s) {
  // All three arguments are checked before the strings below are built.
  const int cell = IntArg(L, 1), attribute = IntArg(L, 2), change = IntArg(L, 3);
  int8_t where[4] = {1, 0, static_cast<int8_t>(cell), 0};
  IItemObject* item = s->host.tessen.GetItemAt(1, cell);
  // An empty cell gives a null template, and the event is still delivered, with 0 in its place.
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

int ScenarioCall(lua_State* L, Scenario* s) {
  const char* name = luaL_checkstring(L, 1);
  const char* operation = luaL_checkstring(L, 2);
  CallArgs args;
  // When the third argument is a table, as for SetValues, this reads as 0 and the table is read
  // below.
  args.a = ClampedArg(L, 3);
  args.b = ClampedArg(L, 4);
  if (lua_istable(L, 3)) {  // SetValues: values[0] to values[99]
    // Counts from 0, not from 1 as Lua lists do. An entry that is missing becomes 0, so SetValues
    // replaces the full set of values.
    for (int i = 0; i < kReputationCount; ++i) {
      lua_rawgeti(L, 3, i);
      args.values.values[i] = ClampedArg(L, -1);
      lua_pop(L, 1);
    }
  }
  const std::string op = operation;
  IModule* module = s->host.core.manager.FindModule(name);
  std::string line = std::string("call ") + name + " " + op;
  // Echoes the arguments up to the first one that isn't a number, so a table isn't printed.
  for (int i = 3; i <= lua_gettop(L) && lua_type(L, i) == LUA_TNUMBER; ++i)
    line += " " + std::to_string(ClampedArg(L, i));
  s->Line(line);
  std::string shown;
  // The stack height before the call. The operation pushes its result on top, and the growth is
  // the number of values returned to Lua: 1 for GetValue, 0 for SetValues.
  const int top = lua_gettop(L);
  bool known = false;
  if (IHpMpContainer* r = Reservoir(module))
    known = CallReservoir(L, r, op, args, &shown);
  else if (IReputationSystem* r = Reputation(module))
    known = CallReputation(L, r, op, args, &shown);
  // Reached for an unknown operation, for a module of another type and for a name that no module
  // has.
  if (!known) {
    // The error is stored, not raised, since raising it here would jump past the destructors of
    // the strings above.
    s->pendingError = "host.call: no operation " + op + " of " + name;
    return 0;
  }
  s->Result(shown.empty() ? std::string() : " = " + shown);
  return lua_gettop(L) - top;
}

bool AnswerCharacterSend(Scenario& s, const BufferSend& send) {
  const std::vector<uint8_t>& b = send.bytes;
  // Byte 6 is the highest one read below.
  if (b.size() < 7) return false;
  // Here the operation is byte 0 and the reply repeats it. A type 121 send that starts with 2, 5
  // is answered with op 2 and the cell 5 in byte 3, the first byte after the header.
  if (send.type == 121 && (b[0] == 1 || b[0] == 2)) {
    ReplyBuilder reply = ReservoirReply(b[0]);
    if (b[0] == 2) reply.Put8(3, b[1]);
    s.QueueEvent({2700, kReservoirReplySub}, std::move(reply));
    return true;
  }
  // In a type 31 message the operation is in byte 6, behind the values of bytes 0 and 5 that mark
  // it as the reservoir's.
  if (send.type == 31 && b[0] == 100 && b[5] == 121 && (b[6] == 3 || b[6] == 4)) {
    s.QueueEvent({2700, kReservoirReplySub}, ReservoirReply(b[6]));
    return true;
  }
  return false;
}

bool IsCharacterModule(IModule* module) {
  return Reservoir(module) != nullptr || Reputation(module) != nullptr;
}

// `result` is left untouched when the module isn't the suit module; otherwise it is 0 unless the
// operation gives a value.
bool CallSuitOperation(IModule* module, const std::string& op, Param a, Param b, int* result) {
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

void AnswerCharacterRequests(Scenario& s) {
  // The callback keeps a reference to the Scenario, whose own host holds the request buffer, so
  // the reference stays good as long as the buffer can call it.
  s.host.requestBuffer.onSwitch = [&s](const RequestBuffer::AutoSwitch& a) {
    s.QueueEvent(RecordUpdate, SwitchRecord(a.on));
  };
}

std::string DescribeCharacterEvent(EventPair pair, const ReplyBuilder& bytes) {
  const std::vector<uint8_t>& b = bytes.Bytes();
  const std::string where =
      "{" + std::to_string(pair.event) + ", " + std::to_string(pair.sub) + "}";
  // A record has no reply header, so it is shown as raw bytes, the first 16 of them.
  if (pair.event == RecordUpdate.event && pair.sub == RecordUpdate.sub)
    return "record " + where + ": " + Hex(b, 0, 16);
  // Low byte first, then through int16_t to bring back the sign: FF FF is shown as -1, not 65535.
  const int result = static_cast<int16_t>(b[0] | b[1] << 8);
  const std::string data = Hex(b, 3, b.size());
  return "reply " + where + " op " + std::to_string(b[2]) + " result " + std::to_string(result) +
         (data.empty() ? "" : ": " + data);
}

}  // namespace standin
}  // namespace gearloom
