// The stand-in's server side: records every request the modules hand to the host, with its
// bytes, and delivers replies a test or scenario builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteBuilder.h"
#include "CoreHost.h"
#include "common/Requests.h"

namespace gearloom {
namespace standin {

// A ServiceRequest {3800, 4}: the payload is copied while the module's PostEvent runs.
struct RecordedRequest {
  int sender = 0;
  int service = 0;
  std::vector<uint8_t> bytes;  // the 138 payload bytes; empty when the address was null
};

class RequestLog {
 public:
  // Hooks the manager's onPost, keeping whatever hook it had before (called first).
  void Attach(ModuleManager& manager);

  // Called for every request after it is recorded (a scripted server answers here).
  std::function<void(const RecordedRequest&)> onRequest;
  std::vector<RecordedRequest> requests;

 private:
  void OnPost(const PostedEvent& e);
};

// The bytes of one ServerReply: s16 result at 0, u8 operation at 2, data from byte 3.
// Offsets are those of the reply record, so data written at 3 is the first data byte.
class ReplyBuilder : public ByteBuilder {
 public:
  explicit ReplyBuilder(uint8_t operation, int16_t result = 0)
      : ByteBuilder(ServerReply::kDefaultBytes) {
    Put16(0, static_cast<uint16_t>(result));
    Put8(2, operation);
  }
};

// Offers the reply to every subscribed listener as ServiceReply {2700, 22} (or the given pair)
// with p2 pointing to its bytes; the result is the highest a listener returned.
int DeliverReply(ModuleManager& manager, const ReplyBuilder& reply, EventPair pair = ServiceReply);

}  // namespace standin
}  // namespace gearloom
