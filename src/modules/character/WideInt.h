// Differences of two host ints are taken in 64 bits and brought back into the int range, so
// no value the server or the tables send can overflow them. Positions on a host surface are
// worked out in 64 bits too and wrapped back to 32, as the host's own int arithmetic does.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gearloom {

inline int32_t ClampInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

inline int32_t WideDifference(int32_t a, int32_t b) {
  return ClampInt32(static_cast<int64_t>(a) - b);
}

inline int32_t WrapInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace gearloom
