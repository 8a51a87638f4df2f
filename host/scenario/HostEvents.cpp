// The `host` table's events, replies and server messages, the safety lock's grants, notes,
// the clock and the panels other host code opens.
#include "HostTable.h"

#include <array>
#include <cstdio>

#include "EventParams.h"
#include "Fields.h"
#include "Panels.h"
#include "Server.h"
#include "Transcript.h"
#include "common/LuaArgs.h"

namespace gearloom {
namespace standin {

namespace {

// What makes the addresses an event's parameters carry, for host.event's refusal: a script's
// numbers never become one.
const char* AddressMaker(int event) {
  return event == ItemPicked.event ? "host.pick and host.useOn make them"
                                   : "host.reply sends replies";
}

int Event(lua_State* L, Scenario* s) {
  const int event = static_cast<int>(CheckWord(L, 1));
  const int sub = static_cast<int>(CheckWord(L, 2));
  const Param p1 = CheckWord(L, 3), p2 = CheckWord(L, 4), p3 = CheckWord(L, 5),
              p4 = CheckWord(L, 6);
  for (int p = 1; p <= 4; ++p)
    if (EventParamKind(event, sub, p) != ParamKind::kWord)
      return luaL_error(L, "host.event: p%d of {%d, %d} is an address (%s)", p, event, sub,
                        AddressMaker(event));
  return Deliver(L, s,
                 "event {" + std::to_string(event) + ", " + std::to_string(sub) + "} " + Word(p1) +
                     " " + Word(p2) + " " + Word(p3) + " " + Word(p4),
                 event, sub, p1, p2, p3, p4);
}

// host.grant(): "Wardel" grants the permissions asked for so far; host.grant(op): the
// grant of one lock operation, asked for or not.
int Grant(lua_State* L, Scenario* s) {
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
int Lock(lua_State* L, Scenario* s) {
  static const char* const kAnswers[] = {"allow", "refuse", nullptr};
  const int answer = luaL_checkoption(L, 1, nullptr, kAnswers);
  s->host.wardel.answer = answer == 0 ? Wardel::Answer::kAllow : Wardel::Answer::kRefuse;
  return 0;
}

int Choose(lua_State* L, Scenario* s) {
  return Deliver(L, s, "choose", ChoiceSelected, CheckWord(L, 1), CheckWord(L, 2));
}

int Confirm(lua_State* L, Scenario* s) {
  return Deliver(L, s, "confirm", ChoiceConfirmed, CheckWord(L, 1), CheckWord(L, 2));
}

int Cancel(lua_State* L, Scenario* s) {
  return Deliver(L, s, "cancel", ChoiceCancelled, CheckWord(L, 1), 0);
}

int Answer(lua_State* L, Scenario* s) {
  return Deliver(L, s, "answer", MessageAnswered, CheckWord(L, 1), CheckWord(L, 2));
}

int Npc(lua_State* L, Scenario* s) {
  const Param service = CheckWord(L, 1);
  return Deliver(L, s, "npc service " + Word(service), NpcServiceChosen.event, NpcServiceChosen.sub,
                 0, service);
}

// host.reply{result=, op=, data=} or host.reply(bytes): a reply the server did not ask for.
int Reply(lua_State* L, Scenario* s) {
  if (!lua_istable(L, 1) && lua_type(L, 1) != LUA_TSTRING)
    return luaL_argerror(L, 1, "a reply table or its bytes");
  if (lua_istable(L, 1)) CheckFields(L, 1, "host.reply", kReplyFields);
  ReplyBuilder reply(0);
  if (ReplyOf(L, 1, &reply))
    s->QueueReply(std::move(reply));
  else
    s->Complain("host.reply: a reply needs op 0..255 (and result -32768..32767)");
  return 0;
}

int Serve(lua_State*, Scenario*) { return 0; }

int Note(lua_State* L, Scenario* s) {
  const char* text = luaL_checkstring(L, 1);
  s->Line("note: " + Readable(text));
  return 0;
}

int State(lua_State* L, Scenario* s) {
  const char* name = luaL_checkstring(L, 1);
  s->host.core.manager.stateName = name;
  return 0;
}

int AdvanceClock(lua_State* L, Scenario* s) {
  const Param ms = CheckWord(L, 1);
  s->host.clock.Advance(static_cast<uint32_t>(ms));
  s->Line("clock +" + std::to_string(ms) + " = " + std::to_string(s->host.clock.now));
  return 0;
}

// host.serverMessage(bytes): an item message {2700, 8} from the server; it arrives after
// the action.
int ServerMessage(lua_State* L, Scenario* s) {
  size_t n = 0;
  const char* b = luaL_checklstring(L, 1, &n);
  const size_t most = ItemMessageBytes(reinterpret_cast<const uint8_t*>(b), n);
  if (n > most)
    return luaL_error(L, "host.serverMessage: %d bytes, more than the %d of its kind",
                      static_cast<int>(n), static_cast<int>(most));
  s->QueueServerMessage(std::vector<uint8_t>(b, b + n));
  return 0;
}

// host.fillBuffer(byte): every byte of the shared send buffer set, so a message shows what
// it leaves alone.
int FillBuffer(lua_State* L, Scenario* s) {
  const Param value = CheckWord(L, 1);
  s->host.requestBuffer.Fill(static_cast<uint8_t>(value));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(value & 0xFF));
  s->Line(std::string("send buffer filled with ") + hex);
  return 0;
}

// host.actorUsed(actorId, itemTemplateId): an actor used an item.
int ActorUsed(lua_State* L, Scenario* s) {
  const Param actor = CheckWord(L, 1), item = CheckWord(L, 2);
  std::array<uint8_t, 16> record{};
  detail::StoreLittleEndian(record.data() + 4, static_cast<uint32_t>(actor), 4);
  detail::StoreLittleEndian(record.data() + 12, static_cast<uint32_t>(item), 4);
  return Deliver(L, s, "actor " + Word(actor) + " used " + Word(item), 2600, 1153,
                 reinterpret_cast<Param>(record.data()), 0);
}

// host.messages{ [id] = name, ... }: the names the transcript shows beside those messages.
int Messages(lua_State* L, Scenario* s) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TSTRING)
      return luaL_error(L, "host.messages wants {[number] = name}, not a %s key with a %s",
                        luaL_typename(L, -2), luaL_typename(L, -1));
    s->messageNames[LuaIntArg(L, -2)] = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  return 0;
}

// host.open(moduleName, arg): what other host code does to open a module's panel (the
// table in Panels.cpp).
int Open(lua_State* L, Scenario* s) {
  const char* name = luaL_checkstring(L, 1);
  const Param arg = CheckWord(L, 2);
  s->Line(std::string("open ") + name + " " + Word(arg));
  if (!OpenPanel(*s, name, arg))
    s->Complain(std::string("host.open: no panel ") + name + (arg != 0 ? " " + Word(arg) : ""));
  return 0;
}

}  // namespace

const luaL_Reg kEventActions[] = {
    {"event", Action<Event>},
    {"grant", Action<Grant>},
    {"choose", Action<Choose>},
    {"confirm", Action<Confirm>},
    {"cancel", Action<Cancel>},
    {"answer", Action<Answer>},
    {"npc", Action<Npc>},
    {"reply", Action<Reply>},
    {"serve", Action<Serve>},
    {"note", Action<Note>},
    {"state", Action<State>},
    {"clock", Action<AdvanceClock>},
    {"open", Action<Open>},
    {"lock", Action<Lock>},
    {"messages", Action<Messages>},
    {"serverMessage", Action<ServerMessage>},
    {"fillBuffer", Action<FillBuffer>},
    {"actorUsed", Action<ActorUsed>},
    {nullptr, nullptr},
};

}  // namespace standin
}  // namespace gearloom
