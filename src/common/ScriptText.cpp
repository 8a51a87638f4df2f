#include "common/ScriptText.h"

#include <cstdint>
#include <cstring>

namespace gearloom {

namespace {
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
}  // namespace

size_t GbkCut(const char* text, size_t maxBytes) {
  if (text == nullptr) return 0;
  const size_t length = strnlen(text, maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes);
  if (length <= maxBytes) return length;
  // Any byte below 0x81 ends a character (a single byte or a trail), so the run of lead-range
  // bytes before the cut pairs up from its start: an odd run ends on a lead byte.
  size_t run = 0;
  while (run < maxBytes && IsLeadByte(static_cast<unsigned char>(text[maxBytes - 1 - run]))) ++run;
  return run % 2 == 1 ? maxBytes - 1 : maxBytes;
}

namespace {
// Writes the escape of one byte into esc; returns its length. Lua reads the bytes of a quoted
// string without knowing GBK, so a trail byte that is a backslash or a quote is escaped too.
size_t EscapeByte(unsigned char c, char* esc) {
  if (c == '\\' || c == '\'' || c == '"') {
    esc[0] = '\\', esc[1] = static_cast<char>(c);
    return 2;
  }
  if (c == '\n') {
    esc[0] = '\\', esc[1] = 'n';
    return 2;
  }
  if (c < 0x20 || c == 0x7F) {
    // Three decimal digits, so a digit that follows cannot join the escape.
    esc[0] = '\\';
    esc[1] = static_cast<char>('0' + c / 100);
    esc[2] = static_cast<char>('0' + c / 10 % 10);
    esc[3] = static_cast<char>('0' + c % 10);
    return 4;
  }
  esc[0] = static_cast<char>(c);
  return 1;
}
}  // namespace

const char* EscapeLuaQuoted(const char* text, char* out, size_t size) {
  if (out == nullptr || size == 0) return out;
  size_t w = 0;
  const size_t room = size - 1;
  for (size_t r = 0; text != nullptr && text[r] != '\0';) {
    // One character at a time (two bytes for a GBK pair), whole or not at all.
    const size_t take =
        (IsLeadByte(static_cast<unsigned char>(text[r])) && text[r + 1] != '\0') ? 2 : 1;
    char esc[8];
    size_t len = 0;
    for (size_t i = 0; i < take; ++i)
      len += EscapeByte(static_cast<unsigned char>(text[r + i]), esc + len);
    if (w + len > room) break;
    for (size_t i = 0; i < len; ++i) out[w++] = esc[i];
    r += take;
  }
  out[w] = '\0';
  return out;
}

}  // namespace gearloom
