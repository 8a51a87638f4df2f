// The heap allocations this benchmark program has made so far; the counting operator new
// lives in bench_refine.cpp.
#pragma once

namespace gearloom {
namespace bench {

long HeapAllocations();

}  // namespace bench
}  // namespace gearloom
