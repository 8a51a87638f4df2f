// The capability module's small rules: sums with 32-bit wrap-around, the id modulus, checked
// conversions of widget values, and the breakdown list's row layout.
#pragma once

#include <cstdint>

namespace gearloom {
namespace capability {

// Sums and differences wrap at 32 bits, as the host's own arithmetic does, without the
// undefined behaviour of a signed overflow.
inline int Add(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int Sub(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// An id modulo 1000 for the 349, 388 and 389 series (id / 100000), else modulo 100; the
// remainder keeps the id's sign.
inline int ModOfId(int id) {
  const int series = id / 100000;
  const int m = series == 349 || series == 388 || series == 389 ? 1000 : 100;
  return id % m;
}

// A widget's value truncated toward zero; false for NaN and values outside the int range.
inline bool TruncatedInt(double value, int* out) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
  *out = static_cast<int>(value);
  return true;
}

struct RowLayout {
  int x;
  int width;
  int height;
};

// The rectangle of a breakdown row (y is always 0).
inline RowLayout LayoutOf(int rowId) {
  switch (rowId) {
    case 1:
      return {0, 243, 57};
    case 100:
      return {0, 243, 138};
    case 200:
      return {0, 243, 40};
    case 300:
    case 400:
      return {28, 212, 33};
    case 310:
    case 320:
    case 330:
    case 340:
    case 350:
    case 360:
      return {0, 212, 66};
    case 410:
    case 420:
    case 430:
    case 440:
    case 450:
      return {0, 212, 77};
    default:
      return {0, 243, 33};
  }
}

}  // namespace capability
}  // namespace gearloom
