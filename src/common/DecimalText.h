// A number's decimal text written by hand into a small buffer: the same text as "%d", for the
// per-frame draws that show numbers, without a formatter call on every draw.
#pragma once

#include <cstdint>

namespace gearloom {

// Room for any int: a sign, ten digits and the terminating NUL.
inline constexpr int kDecimalTextBytes = 12;

// Writes value's decimal text (as "%d" gives it) into out and returns out.
inline char* DecimalText(int value, char (&out)[kDecimalTextBytes]) {
  char reversed[10];
  int n = 0;
  // The magnitude as unsigned, so the most negative int has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* p = out;
  if (value < 0) *p++ = '-';
  while (n > 0) *p++ = reversed[--n];
  *p = '\0';
  return out;
}

}  // namespace gearloom
