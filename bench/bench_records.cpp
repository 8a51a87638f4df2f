// Building and reading the records of a request: a payload filled and posted, a reply read,
// and a UI event's name found through the table's index against a walk over the rows.
#include <benchmark/benchmark.h>

#include "RequestLog.h"
#include "common/ItemRecords.h"
#include "common/Requests.h"
#include "common/UIEventTable.h"

namespace gearloom {
namespace {

// One request as the modules build it: cleared, operation, three references, posted.
void BM_BuildAndSendRequest(benchmark::State& state) {
  standin::ModuleManager manager;
  manager.routePosted = false;
  RequestPayload payload;
  uint32_t n = 0;
  for (auto _ : state) {
    payload.Reset(4);
    payload.PutRef(1, ItemRef::InBag(static_cast<int>(n % 120), 1));
    payload.PutRef(5, ItemRef::InBag(3, 2));
    payload.Put32(9, n++);
    manager.PostEvent(7, ServiceRequest.event, ServiceRequest.sub, 11,
                      reinterpret_cast<Param>(payload.Data()), 0, 0);
    manager.posted.clear();
    benchmark::DoNotOptimize(payload.Data());
  }
}
BENCHMARK(BM_BuildAndSendRequest);

// A reply carrying an item state, read the way the replies of operations 12 and 26 are.
void BM_ReadReplyState(benchmark::State& state) {
  standin::ReplyBuilder reply(26);
  reply.Put8(3 + 14, 5).Put8(3 + 16 + 81, 2);
  for (auto _ : state) {
    const ServerReply r(reply.Data(), reply.Size());
    const ItemStateView s(r.Data().Data(), ItemStateView::kBytes);
    benchmark::DoNotOptimize(r.Operation() + s.StackCount() + s.Equip().SocketCount());
  }
}
BENCHMARK(BM_ReadReplyState);

const int kIds[] = {47, 146, 300, 481, 488, 566};

void BM_UIEventNameIndexed(benchmark::State& state) {
  const UIEventTable& table = TheUIEventTable();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.NameOf(kIds[i]));
    i = (i + 1) % 6;
  }
}
BENCHMARK(BM_UIEventNameIndexed);

void BM_UIEventNameWalk(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UIEventNameOf(kIds[i]));
    i = (i + 1) % 6;
  }
}
BENCHMARK(BM_UIEventNameWalk);

}  // namespace
}  // namespace gearloom
