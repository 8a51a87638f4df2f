#include "common/Descramble.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Platform.h"

namespace gearloom {
namespace {

struct SymbolTable {
  uint8_t value[256] = {};
  constexpr SymbolTable() {
    for (int i = 0; i < 16; ++i) value[static_cast<unsigned char>(kDescrambleAlphabet[i])] = i;
  }
};
constexpr SymbolTable kSymbols;

// Keys are the scrambled texts, values the plain ones. A node-based map keeps every stored
// plain text at one address for the life of the process; nothing is ever erased.
using Cache = std::unordered_map<std::string, std::string>;

Cache& TheCache() {
  static Cache cache;  // created by the first call, during load
  return cache;
}

volatile int32_t g_lock = 0;
char g_output[kDescrambleMaxBytes + 1];
const char g_empty[1] = "";

}  // namespace

int DescrambleSymbol(unsigned char c) { return kSymbols.value[c]; }

volatile int32_t* DescrambleLockWord() { return &g_lock; }

const char* Descramble(const char* s) {
  if (s == nullptr) return nullptr;
  Cache& cache = TheCache();

  int tries = 0;
  while (platform::AtomicExchange(&g_lock, 1) == 1) {
    platform::YieldCpu();
    if (++tries >= 1000) return g_empty;
  }

  // Texts compare as text: the lookup key is the content up to the NUL.
  std::string key(s);
  auto found = cache.find(key);
  const char* result;
  if (found != cache.end()) {
    result = found->second.c_str();
  } else {
    size_t i = 0;
    for (; i < kDescrambleMaxBytes && s[2 * i] != '\0' && s[2 * i + 1] != '\0'; ++i) {
      const int byte = kSymbols.value[static_cast<unsigned char>(s[2 * i])] * 16 +
                       kSymbols.value[static_cast<unsigned char>(s[2 * i + 1])];
      g_output[i] = static_cast<char>(byte ^ (kDescrambleKey[i % 26] & 0xFF));
    }
    g_output[i] = '\0';
    // A NUL decoded inside the text ends it, as the C string it is used as.
    result = cache.emplace(std::move(key), std::string(g_output)).first->second.c_str();
  }

  platform::AtomicExchange(&g_lock, 0);
  return result;
}

}  // namespace gearloom
