// Little-endian fields of one to four bytes, read and written as bytes: the one encoding
// of the hook-record views and of the library's own byte views and writers. The caller has
// checked that the field lies inside its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gearloom {
namespace detail {

// On a little-endian machine a field of four bytes is one unaligned load or store; the hooks
// read several on every draw.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kLittleEndianMachine = true;
#else
inline constexpr bool kLittleEndianMachine = false;
#endif

inline uint32_t LoadLittleEndian(const uint8_t* p, size_t width) {
  if (kLittleEndianMachine && width == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  uint32_t v = 0;
  for (size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

inline void StoreLittleEndian(uint8_t* p, uint32_t v, size_t width) {
  if (kLittleEndianMachine && width == 4) {
    std::memcpy(p, &v, 4);
    return;
  }
  for (size_t i = 0; i < width; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

}  // namespace detail
}  // namespace gearloom
