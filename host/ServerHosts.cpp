/*
 * Keeps a log of what modules send through the shared buffer, the lock check and the packet path.
 * Each call is appended to its log and noted in the journal before a callback runs, so the
 * callback finds its own record already there. An allowed lock check on the shared buffer goes on
 * through RequestBuffer::Record, so it reaches the same log and callback as a plain send.
 */
#include "ServerHosts.h"

namespace gearloom {
namespace standin {

namespace {

// Copies a fixed 64 bytes whatever the message size, so a non-null buffer must have that many
// readable.
std::vector<uint8_t> FirstBytes(const void* buffer) {
  const auto* b = static_cast<const uint8_t*>(buffer);
  if (b == nullptr) return {};
  return std::vector<uint8_t>(b, b + kRecordedMessageBytes);
}

}  // namespace

void RequestBuffer::Record(int type, int size, Param a, Param b, int lockOp) {
  BufferSend s;
  s.type = type;
  s.size = size;
  s.a = a;
  s.b = b;
  s.lockOp = lockOp;
  s.bytes = FirstBytes(buffer.data());
  sends.push_back(std::move(s));
  Note(journal, JournalEntry::kBufferSend, sends);
  if (onSend) onSend(sends.back());
}

void RequestBuffer::RequestAutoSwitch(int zero, int on, int mode) {
  switches.push_back({zero, on, mode});
  Note(journal, JournalEntry::kAutoSwitch, switches);
  if (onSwitch) onSwitch(switches.back());
}

int RequestBuffer::SendBuffer(int type, int size, Param a, Param b) {
  Record(type, size, a, b, -1);
  return 0;
}

int Wardel::SendWithLockCheck(int op, int type, void* buffer, int one, int value, int last) {
  LockCheck c;
  c.op = op;
  c.type = type;
  c.hadBuffer = buffer != nullptr;
  c.one = one;
  c.value = value;
  c.last = last;
  if (buffer != nullptr) c.bytes = FirstBytes(buffer);
  checks.push_back(std::move(c));
  Note(journal, JournalEntry::kLockCheck, checks);
  if (answer == Answer::kRefuse) return 0;
  // Without a buffer this only asks permission: the operation waits for GrantPending, though the
  // call already returns 1.
  if (buffer == nullptr) {
    pending.push_back(op);
  } else if (buffer == m_buffers.GetSendBuffer()) {
    m_buffers.Record(type, kSendBufferBytes, 0, 0, op);
  }
  return 1;
}

int Wardel::GrantPending() {
  std::vector<int> ops;
  // Emptying the queue first means an operation requested by a listener during delivery waits for
  // the next call.
  ops.swap(pending);
  int result = 0;
  for (int op : ops) {
    result = m_manager.Deliver(LockOperationGranted.event, LockOperationGranted.sub, op);
  }
  return result;
}

int PacketHost::SendPacket(int zero, int type, const uint8_t* buffer, int size, int a, int b) {
  // The host copies the whole message during the call.
  const size_t kept = buffer == nullptr || size <= 0 ? 0 : size > 65536 ? 65536 : size;
  // A size of 70000 stays in the record while 65536 bytes are kept.
  sends.push_back({zero, type, size, a, b, std::vector<uint8_t>(buffer, buffer + kept)});
  Note(journal, JournalEntry::kPacket, sends);
  if (onSend) onSend(sends.back());
  return 0;
}

void IdPairHost::GetIdPair(int* a, int* b) {
  if (a != nullptr) *a = first;
  if (b != nullptr) *b = second;
}

}  // namespace standin
}  // namespace gearloom
