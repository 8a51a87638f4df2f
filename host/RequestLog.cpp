/*
 * Listens to the modules' posts, keeps a copy of each service request and hands it to onRequest,
 * and passes replies the other way through the manager.
 */
#include "RequestLog.h"

#include <cstring>

namespace gearloom {
namespace standin {

void RequestLog::Attach(ModuleManager& manager) {
  auto previous = manager.onPost;
  // The hook holds `this`, so it must be replaced before the log is destroyed.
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
  // Stored before onRequest runs, so the callback can already find it in `requests`.
  requests.push_back(std::move(r));
  if (onRequest) onRequest(requests.back());
}

int DeliverReply(ModuleManager& manager, const ReplyBuilder& reply, EventPair pair) {
  return manager.Deliver(pair.event, pair.sub, 0, reinterpret_cast<Param>(reply.Data()));
}

}  // namespace standin
}  // namespace gearloom
