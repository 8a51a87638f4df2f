// What the stand-in recorded during a benchmark iteration is dropped, keeping its storage, so
// that a later iteration grows nothing and only the module's own allocations are counted.
#pragma once

#include "StandinHost.h"

namespace gearloom {
namespace bench {

inline void ForgetRecords(standin::Host& host) {
  host.render.draws.clear();
  host.tessen.itemDraws.clear();
  host.tessen.countDraws.clear();
  host.core.manager.posted.clear();
  host.lumeth.moves.clear();
  host.journal.Clear();
}

}  // namespace bench
}  // namespace gearloom
