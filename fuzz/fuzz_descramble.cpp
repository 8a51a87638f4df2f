// Descramble against a plain reference decoding, for texts of any length around its limit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Descramble.h"

namespace {

// Two symbols per byte, each worth its place in the alphabet (0 outside it), combined with
// the key by position; at most kDescrambleMaxBytes bytes; a decoded zero ends the text.
std::string Reference(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < gearloom::kDescrambleMaxBytes && 2 * i + 1 < s.size(); ++i) {
    const char* a = std::strchr(gearloom::kDescrambleAlphabet, s[2 * i]);
    const char* b = std::strchr(gearloom::kDescrambleAlphabet, s[2 * i + 1]);
    const int hi =
        a != nullptr && *a != '\0' ? static_cast<int>(a - gearloom::kDescrambleAlphabet) : 0;
    const int lo =
        b != nullptr && *b != '\0' ? static_cast<int>(b - gearloom::kDescrambleAlphabet) : 0;
    const char c = static_cast<char>((hi * 16 + lo) ^ (gearloom::kDescrambleKey[i % 26] & 0xFF));
    if (c == '\0') break;
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text as a C string: it ends at its first zero byte. The first byte, when present,
  // stretches short inputs around the length limit by repeating the rest.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0xF0) {
    const std::string unit = text.substr(1).empty() ? std::string("%>") : text.substr(1);
    text.clear();
    while (text.size() < 2 * gearloom::kDescrambleMaxBytes + 8) text += unit;
  }
  const char* first = gearloom::Descramble(text.c_str());
  const std::string expected = Reference(text);
  if (first == nullptr || expected != first) {
    std::fprintf(stderr, "descramble differs from the reference\n");
    std::abort();
  }
  if (gearloom::Descramble(text.c_str()) != first) {  // the cache gives the same pointer
    std::fprintf(stderr, "a second descramble gave another pointer\n");
    std::abort();
  }
  return 0;
}
