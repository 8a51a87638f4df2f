// Requests to the server and its replies: the payload envelope, item references, the tool
// message, the progress codes, and the stand-in's request log and reply delivery.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CaseTrace.h"
#include "CoreHost.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "common/Requests.h"

namespace gearloom {
namespace {

using Bytes = std::vector<uint8_t>;

// An interface with nothing but a virtual destructor, there because TModule takes the interface a
// module implements as its second argument.
class IRequestProbe : public IModule {
 public:
  virtual ~IRequestProbe() = default;
};

// A module that only sends; its map has no rows besides the terminator.
class CRequestProbe final : public TModule<CRequestProbe, IRequestProbe> {
 public:
  static const EventMapEntry<CRequestProbe> kEventMap[];
};
// The single empty row is the terminator that ends the map, so this module handles no events
// itself.
const EventMapEntry<CRequestProbe> CRequestProbe::kEventMap[] = {{}};

// The log is attached before the module exists, so no request can go out unrecorded. The
// destructor's body releases the module while core and log are still alive, as members are
// destroyed after it.
struct ProbeHost {
  standin::CoreHost core;
  standin::RequestLog log;
  IModule* module = nullptr;
  ProbeHost() {
    log.Attach(core.manager);
    module = CreateModule<CRequestProbe>(&core.kernel, &core.manager, "Probe");
    module->SetId(77);
  }
  ~ProbeHost() { module->Release(); }
};

// Sends operation 4 and compares the whole payload, not just its head: byte 0 is the operation, 1
// to 4 the item reference, 5 to 8 the number low byte first, and the rest must be zero.
TEST(RequestPayload, OnlyTheOperationsBytesAreSetAndTheHostKeepsItsCopy) {
  ProbeHost host;
  RequestPayload payload(4);
  ASSERT_TRUE(payload.PutRef(1, ItemRef::InBag(5, 3)));
  ASSERT_TRUE(payload.Put32(5, 0x11223344));
  SendRequest(*host.module, 11, payload);
  // The module reuses its record at once; the request already went out.
  payload.Reset(9);
  payload.Put8(1, 0xEE);

  ASSERT_EQ(host.log.requests.size(), 1u);
  const standin::RecordedRequest& r = host.log.requests[0];
  EXPECT_EQ(r.sender, 77);
  EXPECT_EQ(r.service, 11);
  Bytes expected(RequestPayload::kBytes, 0);
  const uint8_t head[9] = {4, 1, 0xFF, 5, 3, 0x44, 0x33, 0x22, 0x11};
  std::memcpy(expected.data(), head, sizeof head);
  EXPECT_EQ(r.bytes, expected);
  // Posted as the kernel's ServiceRequest with the payload's address in p2.
  ASSERT_EQ(host.core.manager.posted.size(), 1u);
  EXPECT_EQ(host.core.manager.posted[0].event, ServiceRequest.event);
  EXPECT_EQ(host.core.manager.posted[0].sub, ServiceRequest.sub);
  // An ex of false tells that the request went through the plain post; progress codes, further
  // down, take the other path and show true.
  EXPECT_FALSE(host.core.manager.posted[0].ex);
}

TEST(RequestPayload, WritersStopAtTheLastByte) {
  struct Case {
    const char* field;
    size_t offset;
    bool fits;
  };
  // The payload is 138 bytes, so a field fits while offset + width is at most 138: 137 + 1, 136 +
  // 2 and 134 + 4 do. The offset (size_t)-2 is there for the wrap: adding 4 to it gives 2, which a
  // check made by plain addition would let through.
  const Case cases[] = {
      {"u8", 137, true},   {"u8", 138, false},  {"u16", 136, true},
      {"u16", 137, false}, {"u32", 134, true},  {"u32", 135, false},
      {"ref", 134, true},  {"ref", 135, false}, {"u32", static_cast<size_t>(-2), false},
  };
  for (const Case& c : cases) {
    CASE_TRACE(::testing::Message() << c.field << " at " << c.offset);
    RequestPayload p(1);
    const std::string field = c.field;
    bool ok = false;
    if (field == "u8") ok = p.Put8(c.offset, 0xAB);
    if (field == "u16") ok = p.Put16(c.offset, 0xABAB);
    if (field == "u32") ok = p.Put32(c.offset, 0xABABABAB);
    if (field == "ref") ok = p.PutRef(c.offset, ItemRef::Make(0xAB, 0xAB, 0xAB));
    EXPECT_EQ(ok, c.fits);
    // A refused field leaves every byte as it was.
    size_t written = 0;
    // Counting starts at byte 1 because byte 0 holds the operation, which is 1 and would count as
    // written.
    for (size_t i = 1; i < RequestPayload::kBytes; ++i) written += p.Data()[i] != 0;
    EXPECT_EQ(written != 0, c.fits);
    EXPECT_EQ(p.Operation(), 1);
  }
}

TEST(ItemRef, BagCellFiveCountThree) {
  // The reference is one 32-bit value with the container code in the lowest byte: 1, then 0xFF,
  // cell 5 and count 3 give 0x0305FF01. Written low byte first, it comes out in that same order.
  const ItemRef ref = ItemRef::InBag(5, 3);
  EXPECT_EQ(ref.Packed(), 0x0305FF01u);
  uint8_t out[4] = {};
  ByteWriter w(out, sizeof out);
  ASSERT_TRUE(ref.WriteTo(w, 0));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 0xFF, 5, 3}));
}

TEST(ItemRef, ToolModulesMapTheirOwnContainerCodes) {
  // Pairs of input and expected code. Three codes are translated, 3, 8 and 9; the others come back
  // unchanged, including 30, which is itself the result for 3.
  const int cases[][2] = {{3, 30}, {8, 33}, {9, 36}, {1, 1}, {7, 7}, {30, 30}, {2, 2}};
  for (const auto& c : cases) EXPECT_EQ(ToolContainerCode(c[0]), c[1]) << c[0];
}

TEST(UseItemOnItemMessage, WritesOnlyItsListedBytes) {
  struct Case {
    bool hasValue;
    Bytes expected;
  };
  // Byte 5 is never written; 6..7 only for a tool that gives a value.
  const Case cases[] = {
      {true, {2, 33, 12, 0xFF, 0, 0xAA, 0x34, 0x12, 5, 1, 0xFF, 40, 1, 0xAA}},
      {false, {2, 33, 12, 0xFF, 0, 0xAA, 0xAA, 0xAA, 5, 1, 0xFF, 40, 1, 0xAA}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.hasValue);
    // The 0xAA filler shows which bytes the message leaves alone. The message ends at byte 12, so
    // the fourteenth byte guards against writing past it.
    Bytes buffer(14, 0xAA);
    UseItemOnItemMessage m;
    m.toolCode = ToolContainerCode(8);
    m.toolCell = 12;
    m.targetCode = kBagContainerCode;
    m.targetCell = 40;
    m.hasValue = c.hasValue;
    // The value is set in both cases, so the second proves that hasValue alone decides: bytes 6
    // and 7 keep their 0xAA.
    m.value = 0x1234;
    ASSERT_TRUE(m.WriteTo(buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, c.expected);
  }
  // Twelve bytes are one short of the thirteen needed. The refusal must come before the first
  // write, or half a message would stay in the buffer.
  Bytes shortBuffer(12, 0xAA);
  EXPECT_FALSE(UseItemOnItemMessage().WriteTo(shortBuffer.data(), shortBuffer.size()));
  EXPECT_EQ(shortBuffer, Bytes(12, 0xAA));
}

TEST(ServerReply, ReadsTheBuiltReply) {
  standin::ReplyBuilder built(26, -7);
  // The builder counts offsets from the start of the reply, while Data() starts at byte 3, after
  // the result and the operation. Its U8(0) is thus the builder's byte 3 and its U32(1) the
  // builder's byte 4.
  built.Put8(3, 9).Put32(4, 0xA1B2C3D4);
  const ServerReply reply(built.Data(), built.Bytes().size());
  EXPECT_TRUE(reply.Present());
  EXPECT_EQ(reply.Result(), -7);
  EXPECT_EQ(reply.Operation(), 26);
  EXPECT_FALSE(reply.Succeeded());
  EXPECT_EQ(reply.Data().U8(0), 9);
  EXPECT_EQ(reply.Data().U32(1), 0xA1B2C3D4u);

  // A zeroed event carries no reply. Its operation reads 0, so callers tell an absent reply by
  // Present(), and Succeeded() must be false even though there is no failing result to read.
  ModuleEvent none{};
  EXPECT_FALSE(ServerReply::Of(none).Present());
  EXPECT_FALSE(ServerReply::Of(none).Succeeded());
  EXPECT_EQ(ServerReply::Of(none).Operation(), 0);
}

TEST(OperationProgress, PostsTheCodeThroughPostEventEx) {
  ProbeHost host;
  for (uint32_t code : {kProgressRunStarted, kProgressSucceeded, kProgressFailed}) {
    PostProgress(*host.module, code);
  }
  ASSERT_EQ(host.core.manager.posted.size(), 3u);
  const uint32_t codes[] = {0xE7AD700Bu, 0x7A9981F0u, 0x88187C4Cu};
  for (size_t i = 0; i < 3; ++i) {
    const standin::PostedEvent& e = host.core.manager.posted[i];
    EXPECT_TRUE(e.ex);
    EXPECT_EQ(e.event, 4200);
    EXPECT_EQ(e.sub, 16);
    // The parameter is cut to 32 bits before the comparison, because two of the codes have their
    // top bit set and a wider signed parameter could hold them sign-extended.
    EXPECT_EQ(static_cast<uint32_t>(e.p[0]), codes[i]);
    EXPECT_EQ(e.p[1] | e.p[2] | e.p[3] | e.p[4], 0);
  }
  EXPECT_TRUE(host.log.requests.empty());
}

// The paths through the shared buffer and the lock, and replies offered to every module.
namespace withhost {

// The log is a reference into host, so host has to be declared, and thereby built, before it.
struct Hosts {
  standin::Host host;
  standin::RequestLog& log = host.requests;
};

TEST(SendBuffer, TheMessageGoesOutWithItsTypeAndTheFixedSize) {
  Hosts h;
  h.host.requestBuffer.Fill(0xAA);
  ByteWriter out = SendBufferWriter(&h.host.requestBuffer);
  ASSERT_TRUE(out.Put8(0, 14));
  ASSERT_TRUE(ItemRef::InBag(7, 1).WriteTo(out, 1));
  EXPECT_FALSE(out.Put8(kSendBufferBytes, 1));
  // The size sent is the fixed 10000 though the message has five bytes. The sixth byte still shows
  // 0xAA, so what an earlier message left in the buffer goes out with the next one unless it is
  // overwritten.
  SendBufferMessage(&h.host.requestBuffer, 22);

  ASSERT_EQ(h.host.requestBuffer.sends.size(), 1u);
  const standin::BufferSend& s = h.host.requestBuffer.sends[0];
  EXPECT_EQ(s.type, 22);
  EXPECT_EQ(s.size, 10000);
  EXPECT_EQ(s.a | s.b, 0);
  // -1 marks a send that did not come through the lock; sends the lock let pass carry its
  // operation, such as 21 in the next test.
  EXPECT_EQ(s.lockOp, -1);
  EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 6), (Bytes{14, 1, 0xFF, 7, 1, 0xAA}));

  // Without the host nothing can be written or sent.
  EXPECT_FALSE(SendBufferWriter(nullptr).Put8(0, 1));
  EXPECT_EQ(SendBufferMessage(nullptr, 22), -1);
}

TEST(LockCheck, TheToolMessageGoesThroughTheLockWithItsArguments) {
  Hosts h;
  h.host.requestBuffer.Fill(0xAA);
  UseItemOnItemMessage m;
  m.toolCode = ToolContainerCode(8);
  m.toolCell = 2;
  m.targetCode = kBagContainerCode;
  m.targetCell = 11;
  // The message has to be in the shared buffer before SendWithLock is called, as the call takes no
  // message and the lock check sees what the buffer holds at that moment.
  ASSERT_TRUE(m.WriteTo(h.host.requestBuffer.GetSendBuffer(), kSendBufferBytes));
  SendWithLock(&h.host.wardel, &h.host.requestBuffer, 21, UseItemOnItemMessage::kMessageType);
  // The second call passes 13 as the value; the first leaves it out, and the check then records
  // -1.
  SendWithLock(&h.host.wardel, &h.host.requestBuffer, 7, 22, 13);

  ASSERT_EQ(h.host.wardel.checks.size(), 2u);
  const standin::LockCheck& c = h.host.wardel.checks[0];
  EXPECT_EQ(c.op, 21);
  EXPECT_EQ(c.type, 8);
  EXPECT_TRUE(c.hadBuffer);
  EXPECT_EQ(c.one, 1);
  EXPECT_EQ(c.value, -1);
  EXPECT_EQ(c.last, -1);
  EXPECT_EQ(Bytes(c.bytes.begin(), c.bytes.begin() + 13),
            (Bytes{2, 33, 2, 0xFF, 0, 0xAA, 0xAA, 0xAA, 5, 1, 0xFF, 11, 1}));
  EXPECT_EQ(h.host.wardel.checks[1].value, 13);
  // The lock allowed both, so the host sent both.
  ASSERT_EQ(h.host.requestBuffer.sends.size(), 2u);
  EXPECT_EQ(h.host.requestBuffer.sends[0].lockOp, 21);
  EXPECT_EQ(h.host.requestBuffer.sends[1].type, 22);

  // A refusal is still recorded as a check, the third, but no send follows it. With either host
  // absent the helper returns -1 before the check, so the count stays at 3.
  h.host.wardel.answer = standin::Wardel::Answer::kRefuse;
  SendWithLock(&h.host.wardel, &h.host.requestBuffer, 21, 8);
  EXPECT_EQ(h.host.wardel.checks.size(), 3u);
  EXPECT_EQ(h.host.requestBuffer.sends.size(), 2u);
  EXPECT_EQ(SendWithLock(nullptr, &h.host.requestBuffer, 21, 8), -1);
  EXPECT_EQ(SendWithLock(&h.host.wardel, nullptr, 21, 8), -1);
  EXPECT_EQ(h.host.wardel.checks.size(), 3u);
}

TEST(LockCheck, PermissionIsAnsweredWithTheGrantedEvent) {
  Hosts h;
  // Asking for permission carries no message: no buffer, type 0 and nothing sent. The operation
  // waits in pending until it is granted.
  AskLockPermission(&h.host.wardel, 24);
  ASSERT_EQ(h.host.wardel.checks.size(), 1u);
  const standin::LockCheck& c = h.host.wardel.checks[0];
  EXPECT_EQ(c.op, 24);
  EXPECT_EQ(c.type, 0);
  EXPECT_FALSE(c.hadBuffer);
  EXPECT_EQ(c.one, 0);
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(c.last, -1);
  EXPECT_TRUE(h.host.requestBuffer.sends.empty());
  EXPECT_EQ(h.host.wardel.pending, std::vector<int>{24});
  EXPECT_EQ(AskLockPermission(nullptr, 24), -1);
}

TEST(PacketHost, TheCallersBufferGoesOutWithTheIdPair) {
  Hosts h;
  h.host.idPairs.first = 41;
  h.host.idPairs.second = 42;
  // The buffer is larger than the 10000 bytes recorded as the size, so the tail is not sent. A
  // shorter buffer would not do here, because the size does not follow the caller's buffer.
  Bytes message(15210, 0);  // the suit messages' buffer
  message[0] = 0x22;
  message[1] = 3;
  SendPacketMessage(&h.host.packets, &h.host.idPairs, 8, message.data());
  SendPacketMessage(&h.host.packets, nullptr, 8, message.data());  // without the ids: 0, 0
  ASSERT_EQ(h.host.packets.sends.size(), 2u);
  const standin::PacketSend& p = h.host.packets.sends[0];
  EXPECT_EQ(p.zero, 0);
  EXPECT_EQ(p.type, 8);
  EXPECT_EQ(p.size, 10000);
  EXPECT_EQ(p.a, 41);
  EXPECT_EQ(p.b, 42);
  EXPECT_EQ(Bytes(p.bytes.begin(), p.bytes.begin() + 3), (Bytes{0x22, 3, 0}));
  EXPECT_EQ(h.host.packets.sends[1].a | h.host.packets.sends[1].b, 0);
  EXPECT_EQ(SendPacketMessage(nullptr, &h.host.idPairs, 8, message.data()), -1);
  EXPECT_EQ(h.host.packets.sends.size(), 2u);
}

TEST(ServiceReply, AReplyToNoModulesOperationIsIgnoredByAll) {
  Hosts h;
  std::vector<IModule*> modules;
  for (size_t i = 0; i < 17; ++i) {
    modules.push_back(h.host.BringUp(kGearloomFactories[i], kGearloomFactoryNames[i] + 6));
    ASSERT_NE(modules.back(), nullptr);
  }
  // Taken after the modules have started, so that events posted during the start do not count
  // against the reply.
  const size_t postedBefore = h.host.core.manager.posted.size();
  // 200 is no module's operation; every listener of ServiceReply hears it and returns 0.
  EXPECT_EQ(standin::DeliverReply(h.host.core.manager, standin::ReplyBuilder(200)), 0);
  EXPECT_EQ(h.host.core.manager.posted.size(), postedBefore);
  EXPECT_TRUE(h.log.requests.empty());
  EXPECT_TRUE(h.host.oblen.messages.empty());
  // The modules go down in the reverse of the order in which they came up.
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) h.host.BringDown(*it);
}

}  // namespace withhost

}  // namespace
}  // namespace gearloom
