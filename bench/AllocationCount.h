// Every heap allocation of the benchmark program is counted (operator new is replaced once,
// in AllocationCount.cpp); a path that allocates shows a non-zero count.
#pragma once

namespace gearloom {
namespace bench {

long AllocationCount();

}  // namespace bench
}  // namespace gearloom
