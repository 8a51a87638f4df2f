// Little-endian fields of one to four bytes, read and written byte by byte: the one encoding
// of the hook-record views and of the library's own byte views and writers. The caller has
// checked that the field lies inside its record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gearloom {
namespace detail {

inline uint32_t LoadLittleEndian(const uint8_t* p, size_t width) {
  uint32_t v = 0;
  for (size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

inline void StoreLittleEndian(uint8_t* p, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

}  // namespace detail
}  // namespace gearloom
