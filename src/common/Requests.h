// What the modules send to the game server through the host, and the server's replies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ByteRecord.h"
#include "gearloom/kernel.h"

namespace gearloom {

class CIdPairHost;
class CPacketHost;
class CRequestBufferHost;
class IWardel;

// Container code of the bag inside an ItemRef.
inline constexpr uint8_t kBagContainerCode = 1;

// The 4-byte reference to the items of one container cell:
//   0 u8 container code | 1 u8 0xFF | 2 u8 cell | 3 u8 count
struct ItemRef {
  static constexpr size_t kBytes = 4;
  static constexpr uint8_t kMarker = 0xFF;
  static constexpr size_t kCodeAt = 0, kCellAt = 2, kCountAt = 3;

  uint8_t code = kBagContainerCode;
  uint8_t cell = 0;
  uint8_t count = 1;

  static ItemRef InBag(int cell, int count) { return Make(kBagContainerCode, cell, count); }
  static ItemRef Make(int code, int cell, int count) {
    ItemRef r;
    r.code = static_cast<uint8_t>(code);
    r.cell = static_cast<uint8_t>(cell);
    r.count = static_cast<uint8_t>(count);
    return r;
  }
  // The four bytes read as one little-endian word.
  uint32_t Packed() const {
    return code | static_cast<uint32_t>(kMarker) << 8 | static_cast<uint32_t>(cell) << 16 |
           static_cast<uint32_t>(count) << 24;
  }
  bool WriteTo(ByteWriter& out, size_t offset) const { return out.Put32(offset, Packed()); }
};

// The lock and item-tool modules name the worn equipment and the two extra bags by their own
// codes; any other container id goes out unchanged.
uint8_t ToolContainerCode(int containerId);

// The request envelope handed to the host by address:
//   0 u8 operation | 1..137 the operation's data, every byte it does not set 0
class RequestPayload {
 public:
  static constexpr size_t kBytes = 138;

  explicit RequestPayload(uint8_t operation = 0) { Reset(operation); }
  // Clears all 138 bytes and sets the operation.
  void Reset(uint8_t operation);

  static constexpr size_t kOperationAt = 0;
  uint8_t Operation() const { return m_bytes[kOperationAt]; }
  // Sets byte 0 and keeps the others.
  void SetOperation(uint8_t operation) { m_bytes[kOperationAt] = operation; }
  const uint8_t* Data() const { return m_bytes; }
  ByteView View() const { return ByteView(m_bytes, kBytes); }

  // Writers at a byte offset: false, and nothing written, when the field would pass byte 137.
  bool Put8(size_t offset, uint8_t value) { return Writer().Put8(offset, value); }
  bool Put16(size_t offset, uint16_t value) { return Writer().Put16(offset, value); }
  bool Put32(size_t offset, uint32_t value) { return Writer().Put32(offset, value); }
  bool PutRef(size_t offset, const ItemRef& ref) {
    ByteWriter w = Writer();
    return ref.WriteTo(w, offset);
  }
  bool PutBytes(size_t offset, const void* bytes, size_t n) {
    return Writer().PutBytes(offset, bytes, n);
  }

 private:
  ByteWriter Writer() { return ByteWriter(m_bytes, kBytes); }
  uint8_t m_bytes[kBytes];
};

// The server's answer (host memory, p2 of ServiceReply and of the reservoir's reply):
//   0 s16 result (0 = success, else a message id) | 2 u8 operation | 3.. the reply data
class ServerReply {
 public:
  static constexpr size_t kHeaderBytes = 3;
  // The longest reply the modules read: the header and one 257-byte item state.
  static constexpr size_t kDefaultBytes = kHeaderBytes + 257;

  explicit ServerReply(const void* data, size_t size = kDefaultBytes) : m_view(data, size) {}
  static ServerReply Of(const ModuleEvent& e) {
    return ServerReply(reinterpret_cast<const void*>(e.p2));
  }

  bool Present() const { return m_view.Present(); }
  int16_t Result() const { return m_view.S16(0); }
  uint8_t Operation() const { return m_view.U8(2); }
  bool Succeeded() const { return Present() && Result() == 0; }
  // The operation's data, from byte 3.
  ByteView Data() const { return m_view.Sub(kHeaderBytes, m_view.Size()); }
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

// The tool message of the lock and item-tool modules, message type 8, 13 bytes:
//   0 2 | 1 tool code | 2 tool cell | 3 0xFF | 4 0 | 5 not written | 6 u16 value (only when
//   given) | 8 5 | 9 target code | 10 0xFF | 11 target cell | 12 1
struct UseItemOnItemMessage {
  static constexpr size_t kBytes = 13;
  static constexpr int kMessageType = 8;

  uint8_t toolCode = 0;
  uint8_t toolCell = 0;
  uint8_t targetCode = 0;
  uint8_t targetCell = 0;
  bool hasValue = false;  // the lock tool sends its lock argument; the others leave 6..7
  uint16_t value = 0;

  // Writes only the bytes above, so byte 5 (and 6..7 without a value) keep what the buffer
  // held. False, and nothing written, when the buffer is shorter than 13 bytes.
  bool WriteTo(void* buffer, size_t size) const;
};

// Codes of OperationProgressEvent {4200, 16}, posted with PostEventEx (4200, 16, code, 0...).
inline constexpr uint32_t kProgressRunStarted = 0xE7AD700Bu;
inline constexpr uint32_t kProgressSucceeded = 0x7A9981F0u;
inline constexpr uint32_t kProgressFailed = 0x88187C4Cu;

// The code as the event parameter: its 32 bits, zero-extended where a word is wider.
inline Param ProgressParam(uint32_t code) {
  return static_cast<Param>(static_cast<uintptr_t>(code));
}
int PostProgress(IModule& module, uint32_t code);

// Path 1: the module's own PostEvent (3800, 4, service, payload address, 0, 0). The host copies
// what it needs during the call, so the payload may be reused afterwards.
int SendRequest(IModule& module, int service, const RequestPayload& payload);

// Path 2: the host's shared send buffer, written in place and sent with
// SendBuffer (type, 10000, 0, 0). Nothing is left in it for a later call.
inline constexpr int kSendBufferBytes = 10000;
// A writer over the shared buffer; over nothing (every write refused) without the host.
ByteWriter SendBufferWriter(CRequestBufferHost* buffers);
// -1, and nothing sent, without the host.
int SendBufferMessage(CRequestBufferHost* buffers, int type);

// Path 3: the message in the shared buffer goes out through "Wardel" when the item safety
// lock allows lockOp: SendWithLockCheck (lockOp, type, buffer, 1, value, -1). value is -1 for
// every operation but the stone split. -1, and nothing sent, without either host.
int SendWithLock(IWardel* wardel, CRequestBufferHost* buffers, int lockOp, int type,
                 int value = -1);
// Only asks for permission: SendWithLockCheck (lockOp, 0, null, 0, 0, -1); the host answers
// with LockOperationGranted. -1 without "Wardel".
int AskLockPermission(IWardel* wardel, int lockOp);

// Path 4: a message in the caller's own buffer through the packet host:
// SendPacket (0, type, buffer, 10000, a, b), a and b as GetIdPair writes them (both 0 without
// the id host). -1, and nothing sent, without the packet host.
int SendPacketMessage(CPacketHost* packets, CIdPairHost* idPairs, int type, const uint8_t* buffer);

}  // namespace gearloom
