// The stand-in's request paths besides ServiceRequest: the shared send buffer and the item
// safety lock. Each records what the modules hand it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "CoreHost.h"
#include "HostModule.h"
#include "Journal.h"
#include "common/Requests.h"
#include "gearloom/host/hosts.h"

namespace gearloom {
namespace standin {

// How many bytes of the shared buffer a record keeps: more than any message is long.
inline constexpr size_t kRecordedMessageBytes = 64;

struct BufferSend {
  int type = 0;
  int size = 0;
  Param a = 0;
  Param b = 0;
  int lockOp = -1;             // the lock operation when "Wardel" sent it, else -1
  std::vector<uint8_t> bytes;  // the buffer's first bytes at the moment of sending
};

class RequestBuffer final : public HostModule<CRequestBufferHost> {
 public:
  uint8_t* GetSendBuffer() override { return buffer.data(); }
  int SendBuffer(int type, int size, Param a, Param b) override;
  void RequestAutoSwitch(int zero, int on, int mode) override;
  void ResetAutoSwitch(int zero) override { resets.push_back(zero); }

  // The buffer is not cleared between messages: what a module leaves unwritten stays.
  void Fill(uint8_t value) { buffer.assign(buffer.size(), value); }
  // The message as sent: type and first bytes.
  void Record(int type, int size, Param a, Param b, int lockOp);

  std::vector<uint8_t> buffer = std::vector<uint8_t>(kSendBufferBytes, 0);
  std::vector<BufferSend> sends;
  // Called for every message after it is recorded, "Wardel"'s sends included (a scripted
  // server answers here).
  std::function<void(const BufferSend&)> onSend;
  struct AutoSwitch {
    int zero, on, mode;
  };
  std::vector<AutoSwitch> switches;                 // every RequestAutoSwitch
  std::vector<int> resets;                          // every ResetAutoSwitch
  std::function<void(const AutoSwitch&)> onSwitch;  // called after each is recorded
  Journal* journal = nullptr;
};

struct LockCheck {
  int op = 0;
  int type = 0;
  bool hadBuffer = false;
  int one = 0;
  int value = 0;
  int last = 0;
  std::vector<uint8_t> bytes;  // the message's first bytes, when a buffer came with it
};

class Wardel final : public HostModule<IWardel> {
 public:
  // kAllow sends each message and keeps each permission request for GrantPending; kRefuse
  // forbids every operation.
  enum class Answer { kAllow, kRefuse };

  Wardel(ModuleManager& manager, RequestBuffer& buffers) : m_manager(manager), m_buffers(buffers) {}
  int SendWithLockCheck(int op, int type, void* buffer, int one, int value, int last) override;

  // Answers the permission requests made so far with LockOperationGranted {5400, 4} (p1 the
  // lock operation), in order; the result is the last listener result.
  int GrantPending();

  Answer answer = Answer::kAllow;
  std::vector<LockCheck> checks;
  std::vector<int> pending;  // lock operations asked for and not yet granted
  Journal* journal = nullptr;

 private:
  ModuleManager& m_manager;
  RequestBuffer& m_buffers;
};

struct PacketSend {
  int zero = 0;
  int type = 0;
  int size = 0;
  int a = 0;
  int b = 0;
  std::vector<uint8_t> bytes;  // the whole message: `size` bytes (at most 65536)
};

class PacketHost final : public HostModule<CPacketHost> {
 public:
  int SendPacket(int zero, int type, const uint8_t* buffer, int size, int a, int b) override;
  std::vector<PacketSend> sends;
  std::function<void(const PacketSend&)> onSend;  // called for every send after it is recorded
  Journal* journal = nullptr;
};

class IdPairHost final : public HostModule<AdjustedHost<CIdPairHost>> {
 public:
  void GetIdPair(int* a, int* b) override;
  int first = 0;
  int second = 0;
};

}  // namespace standin
}  // namespace gearloom
