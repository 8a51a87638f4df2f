// A switch that makes the test program's allocations fail, to show what the library does when
// memory runs out: while armed, the allocation numbered `after` (0: the next one) and every one
// after it throw std::bad_alloc (the nothrow forms return null).
#pragma once

#include <cstddef>

namespace gearloom {
namespace testing {

class FailingAllocations {
 public:
  explicit FailingAllocations(long after);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // How many allocations failed while armed.
  static long Failed();
};

}  // namespace testing
}  // namespace gearloom
