// Texts that go into the UI events' argument lists, which the scripts receive as Lua values.
//
// A name put between the quotes of a format ("%d, '%s'") must not end the quoted string early
// nor change what the call runs: it goes in through QuotedText. A GBK text cut to a byte length
// is cut before a double-byte character it would split (GbkCut).
#pragma once

#include <cstddef>

namespace gearloom {

// The longest prefix of text, at most maxBytes long, that ends on a character boundary: a GBK
// lead byte (0x81 to 0xFE) and the byte after it are one character. Stops at the text's end.
size_t GbkCut(const char* text, size_t maxBytes);

// Copies text into out (size bytes, always terminated) escaped for a Lua quoted string: a
// backslash, either quote, and control bytes become escapes, so the copy reads back as the
// original. An escape never is cut in half; a text too long for out is cut on a character
// boundary. Returns out; a null text gives the empty text.
const char* EscapeLuaQuoted(const char* text, char* out, size_t size);

// An escaped copy held on the stack of the caller, for one FireUIEvent argument.
template <size_t N>
class QuotedText {
 public:
  explicit QuotedText(const char* text) { EscapeLuaQuoted(text, buffer_, N); }
  const char* c_str() const { return buffer_; }

 private:
  char buffer_[N];
};

}  // namespace gearloom
