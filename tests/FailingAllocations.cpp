// The test program's own operator new and delete, over malloc and free, with the failure
// switch of FailingAllocations.h. The library is linked statically into the test program, so
// its allocations come here too.
#include "FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

long g_left = -1;  // allocations still allowed; -1: not armed
long g_failed = 0;

void* Allocate(std::size_t size) {
  if (g_left == 0) {
    ++g_failed;
    return nullptr;
  }
  if (g_left > 0) --g_left;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace gearloom {
namespace testing {

FailingAllocations::FailingAllocations(long after) {
  g_failed = 0;
  g_left = after;
}
FailingAllocations::~FailingAllocations() { g_left = -1; }
long FailingAllocations::Failed() { return g_failed; }

}  // namespace testing
}  // namespace gearloom

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
