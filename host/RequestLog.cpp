#include "RequestLog.h"

#include <cstring>

namespace gearloom {
namespace standin {

void RequestLog::Attach(ModuleManager& manager) {
  auto previous = manager.onPost;
  manager.onPost = [this, previous](const PostedEvent& e) {
    if (previous) previous(e);
    OnPost(e);
  };
}

void RequestLog::OnPost(const PostedEvent& e) {
  if (e.event != ServiceRequest.event || e.sub != ServiceRequest.sub) return;
  RecordedRequest r;
  r.sender = e.sender;
  r.service = static_cast<int>(e.p[0]);
  const auto* payload = reinterpret_cast<const uint8_t*>(e.p[1]);
  if (payload != nullptr) r.bytes.assign(payload, payload + RequestPayload::kBytes);
  requests.push_back(std::move(r));
  if (onRequest) onRequest(requests.back());
}

ReplyBuilder::ReplyBuilder(uint8_t operation, int16_t result)
    : m_bytes(ServerReply::kDefaultBytes, 0) {
  Put16(0, static_cast<uint16_t>(result));
  Put8(2, operation);
}

void ReplyBuilder::Reserve(size_t end) {
  if (end > m_bytes.size()) m_bytes.resize(end, 0);
}

ReplyBuilder& ReplyBuilder::PutBytes(size_t offset, const void* bytes, size_t n) {
  Reserve(offset + n);
  Writer().PutBytes(offset, bytes, n);
  return *this;
}

ReplyBuilder& ReplyBuilder::Put8(size_t offset, uint8_t value) {
  Reserve(offset + 1);
  Writer().Put8(offset, value);
  return *this;
}

ReplyBuilder& ReplyBuilder::Put16(size_t offset, uint16_t value) {
  Reserve(offset + 2);
  Writer().Put16(offset, value);
  return *this;
}

ReplyBuilder& ReplyBuilder::Put32(size_t offset, uint32_t value) {
  Reserve(offset + 4);
  Writer().Put32(offset, value);
  return *this;
}

int DeliverReply(ModuleManager& manager, const ReplyBuilder& reply, EventPair pair) {
  return manager.Deliver(pair.event, pair.sub, 0, reinterpret_cast<Param>(reply.Data()));
}

}  // namespace standin
}  // namespace gearloom
