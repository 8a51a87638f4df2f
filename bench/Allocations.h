// Every heap allocation of the benchmark program is counted by its replaced operator new; a
// per-frame path that allocates shows a non-zero count.
#pragma once

#include <atomic>

namespace gearloom {
namespace bench {

extern std::atomic<long> g_allocations;

}  // namespace bench
}  // namespace gearloom
