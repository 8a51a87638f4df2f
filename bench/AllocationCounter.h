// Every heap allocation of the benchmark program is counted (the replaced operator new lives in
// AllocationCounter.cpp); a path that allocates shows a non-zero count.
#pragma once

namespace gearloom {
namespace bench {

long AllocationCount();

}  // namespace bench
}  // namespace gearloom
