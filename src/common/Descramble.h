// Stored texts: written here as their plain value, scrambled at compile time, and turned back
// into plain text at run time by Descramble, which caches one pointer per distinct text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace gearloom {

// The sixteen symbols; a symbol's value is its position here.
inline constexpr char kDescrambleAlphabet[17] = "%>#;@$<-*^.:&=+?";
// Only the low byte of each entry is used.
inline constexpr uint16_t kDescrambleKey[26] = {
    0x3A71, 0x1C2E, 0x0F93, 0x7754, 0x22B8, 0x5E06, 0x61C9, 0x08A4, 0x4D3F,
    0x1B67, 0x2E15, 0x39D2, 0x7088, 0x0C4B, 0x53E0, 0x267D, 0x4F1A, 0x11C3,
    0x6A96, 0x3359, 0x0E2C, 0x58F7, 0x7B31, 0x2DAE, 0x4465, 0x1F0B};

inline constexpr size_t kDescrambleMaxBytes = 2047;

// Turns a stored scrambled text into plain text. Null gives null; the result belongs to the
// cache and lives until unload. Gives the empty text when the lock could not be taken.
const char* Descramble(const char* scrambled);
// As Descramble, but null when the lock could not be taken or the text could not be kept (no
// memory for its cache entry), so a caller can keep the pointer it got and never keeps the
// empty text of a failure.
const char* DescrambleOrNull(const char* scrambled);

// Symbol value of a character; characters outside the alphabet are worth 0.
int DescrambleSymbol(unsigned char c);

// For tests: the lock word Descramble spins on.
volatile int32_t* DescrambleLockWord();

template <size_t N>
struct ScrambledText {
  char text[2 * (N - 1) + 1];
};

template <size_t N>
constexpr ScrambledText<N> Scramble(const char (&plain)[N]) {
  ScrambledText<N> out{};
  for (size_t i = 0; i + 1 < N; ++i) {
    const unsigned v = static_cast<unsigned char>(plain[i]) ^ (kDescrambleKey[i % 26] & 0xFF);
    out.text[2 * i] = kDescrambleAlphabet[v >> 4];
    out.text[2 * i + 1] = kDescrambleAlphabet[v & 15];
  }
  out.text[2 * (N - 1)] = '\0';
  return out;
}

}  // namespace gearloom

// The scrambled form of a literal, computed by the compiler: only this form is in the binary.
#define GL_SCRAMBLED(plain)                                      \
  ([]() -> const char* {                                         \
    static constexpr auto kStored = ::gearloom::Scramble(plain); \
    return kStored.text;                                         \
  }())

namespace gearloom {
// The plain text behind one GL_STORED site: the first use goes through the cache, every later
// use reads the pointer the site kept (the cache never moves or frees a text).
inline const char* StoredText(std::atomic<const char*>& kept, const char* scrambled) {
  const char* text = kept.load(std::memory_order_relaxed);
  if (text != nullptr) return text;
  text = DescrambleOrNull(scrambled);
  if (text == nullptr) return "";  // the lock timed out: the empty text, and nothing kept
  kept.store(text, std::memory_order_relaxed);
  return text;
}
}  // namespace gearloom

// The plain text of a stored literal, through the cache once, then through the kept pointer.
#define GL_STORED(plain)                                         \
  ([]() -> const char* {                                         \
    static constexpr auto kStored = ::gearloom::Scramble(plain); \
    static std::atomic<const char*> kept{nullptr};               \
    return ::gearloom::StoredText(kept, kStored.text);           \
  }())
