/*
 * Builds outgoing messages and passes them to the host by one of several routes: a module event,
 * the shared send buffer, the lock check or the packet host. For the shared buffer, a caller
 * writes through SendBufferWriter first and then calls SendBufferMessage or SendWithLock, which
 * send whatever the buffer holds at that moment.
 */
#include "common/Requests.h"

#include <cstring>

#include "gearloom/host/hosts.h"

namespace gearloom {

uint8_t ToolContainerCode(int containerId) {
  switch (containerId) {
    case 3:
      return 30;
    case 8:
      return 33;
    case 9:
      return 36;
    default:
      return static_cast<uint8_t>(containerId);
  }
}

void RequestPayload::Reset(uint8_t operation) {
  // Clearing first keeps data of an earlier operation out of a reused payload.
  std::memset(m_bytes, 0, kBytes);
  m_bytes[0] = operation;
}

bool UseItemOnItemMessage::WriteTo(void* buffer, size_t size) const {
  ByteWriter out(buffer, size);
  // One check of all 13 bytes up front means no later write can fail halfway and leave a partial
  // message.
  if (!out.Has(0, kBytes)) return false;
  out.Put8(0, 2);
  out.Put8(1, toolCode);
  out.Put8(2, toolCell);
  out.Put8(3, ItemRef::kMarker);
  out.Put8(4, 0);
  if (hasValue) out.Put16(6, value);
  out.Put8(8, 5);
  // The target part has the byte order of an ItemRef with count 1.
  ItemRef::Make(targetCode, targetCell, 1).WriteTo(out, 9);
  return true;
}

int PostProgress(IModule& module, uint32_t code) {
  return module.PostEventEx(OperationProgressEvent.event, OperationProgressEvent.sub,
                            ProgressParam(code), 0, 0, 0, 0);
}

int SendRequest(IModule& module, int service, const RequestPayload& payload) {
  // The event carries the payload's address, not its bytes, so the payload must stay alive during
  // the call.
  return module.PostEvent(ServiceRequest.event, ServiceRequest.sub, service,
                          reinterpret_cast<Param>(payload.Data()), 0, 0);
}

ByteWriter SendBufferWriter(CRequestBufferHost* buffers) {
  return ByteWriter(buffers != nullptr ? buffers->GetSendBuffer() : nullptr, kSendBufferBytes);
}

int SendBufferMessage(CRequestBufferHost* buffers, int type) {
  if (buffers == nullptr) return -1;
  return buffers->SendBuffer(type, kSendBufferBytes, 0, 0);
}

int SendWithLock(IWardel* wardel, CRequestBufferHost* buffers, int lockOp, int type, int value) {
  if (wardel == nullptr || buffers == nullptr) return -1;
  return wardel->SendWithLockCheck(lockOp, type, buffers->GetSendBuffer(), 1, value, -1);
}

int AskLockPermission(IWardel* wardel, int lockOp) {
  if (wardel == nullptr) return -1;
  // Type 0 with a null buffer carries no message.
  return wardel->SendWithLockCheck(lockOp, 0, nullptr, 0, 0, -1);
}

int SendPacketMessage(CPacketHost* packets, CIdPairHost* idPairs, int type, const uint8_t* buffer) {
  if (packets == nullptr) return -1;
  // Both stay 0 when there is no id host, and the packet is still sent.
  int a = 0;
  int b = 0;
  if (idPairs != nullptr) idPairs->GetIdPair(&a, &b);
  return packets->SendPacket(0, type, buffer, kSendBufferBytes, a, b);
}

}  // namespace gearloom
