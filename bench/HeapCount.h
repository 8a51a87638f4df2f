// Every heap allocation of the benchmark program is counted (the program replaces the global
// operator new); a per-frame path that allocates shows a non-zero count.
#pragma once

namespace gearloom {
namespace bench {

// Allocations since the program started.
long HeapAllocations();

}  // namespace bench
}  // namespace gearloom
