// Every heap allocation of the benchmark program is counted (the replacements of operator new
// in Allocations.cpp); a per-frame path that allocates shows a non-zero count.
#pragma once

namespace gearloom {
namespace bench {

long AllocationCount();

}  // namespace bench
}  // namespace gearloom
