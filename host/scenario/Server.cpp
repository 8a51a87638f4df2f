// The scripted server: requests, buffer sends and suit packets go to the scenario's
// host.server and host.packetServer, and their answers are delivered once the modules' code
// that asked is done.
#include <algorithm>
#include <cstring>
#include <lua.hpp>

#include "Character.h"
#include "Fields.h"
#include "Scenario.h"

namespace gearloom {
namespace standin {

size_t ItemMessageBytes(const uint8_t* message, size_t size) {
  // Head: 0 u16 0 | 2 u8 type | 3 u32 command | 7 s8 the list's record count; a suit list
  // (type 8, command 37) is the head and its records of 255 bytes, a rename confirmation
  // (command 36) the head's 7 bytes. Other kinds are read no further than 16 bytes.
  uint8_t head[8] = {};
  std::memcpy(head, message, std::min(size, sizeof head));
  const uint32_t command =
      head[3] | head[4] << 8 | head[5] << 16 | static_cast<uint32_t>(head[6]) << 24;
  if (head[0] == 0 && head[1] == 0 && head[2] == 8) {
    if (command == 37)
      return 8 +
             255 * static_cast<size_t>(std::max(0, static_cast<int>(static_cast<int8_t>(head[7]))));
    if (command == 36) return 7;
  }
  return std::max<size_t>(size, 16);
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
  const int status = ProtectedCall(3, 1);
  m_depth = depth;
  if (status != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1);
    lua_pop(L, 1);
    return;
  }
  ReplyBuilder reply(0);
  const bool none = lua_isnil(L, -1) || (lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  if (!none && ReplyOf(L, -1, &reply))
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
  Collect(false);              // the packet's own line
  if (!Step()) return;         // a call of the packet server is a step
  lua_pushliteral(L, "host");  // read raw, as host.server
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "packetServer");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushinteger(L, packet.type);
  lua_pushlstring(L, reinterpret_cast<const char*>(packet.bytes.data()), packet.bytes.size());
  const int depth = m_depth++;
  const int status = ProtectedCall(2, 1);
  m_depth = depth;
  if (status != 0) {
    if (pendingError.empty()) pendingError = lua_tostring(L, -1);
    lua_pop(L, 1);
    return;
  }
  size_t n = 0;
  if (lua_type(L, -1) == LUA_TSTRING) {
    const char* b = lua_tolstring(L, -1, &n);
    if (n > ItemMessageBytes(reinterpret_cast<const uint8_t*>(b), n))
      Complain("host.packetServer: the answer is longer than a message of its kind");
    else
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
    if (!Step()) {  // each message delivered is a step
      m_messages.clear();
      Complain(StepError());
      break;
    }
    const std::vector<uint8_t> message = std::move(m_messages.front());
    m_messages.pop_front();
    // A long message shows its head and its length.
    constexpr size_t kShown = 16;
    Line("server message: " + (message.size() > kShown
                                   ? HexBytes(message.data(), kShown) + " ... (" +
                                         std::to_string(message.size()) + " bytes)"
                                   : HexBytes(message.data(), message.size())));
    // Of the size its kind has, zero-filled, as the host keeps it.
    std::vector<uint8_t> padded(message);
    padded.resize(std::max(message.size(), ItemMessageBytes(message.data(), message.size())), 0);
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

}  // namespace standin
}  // namespace gearloom
