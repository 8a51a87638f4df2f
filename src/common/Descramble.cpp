#include "common/Descramble.h"

#include <deque>
#include <new>
#include <string>
#include <string_view>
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

// One entry per distinct scrambled text, compared as text. The deque never moves an entry, so
// the key views and the plain texts keep their addresses until unload; nothing is erased.
// A hit looks the text up through a view of the caller's bytes and allocates nothing.
struct Entry {
  std::string scrambled;
  std::string plain;
};
struct Cache {
  std::deque<Entry> entries;
  std::unordered_map<std::string_view, const char*> index;
};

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
  const char* text = DescrambleOrNull(s);
  return text != nullptr ? text : g_empty;
}

const char* DescrambleOrNull(const char* s) {
  if (s == nullptr) return nullptr;
  Cache& cache = TheCache();

  int tries = 0;
  while (platform::AtomicExchange(&g_lock, 1) == 1) {
    platform::YieldCpu();
    if (++tries >= 1000) return nullptr;
  }

  // Released on every way out, an allocation failure of the cache among them.
  struct Unlock {
    ~Unlock() { platform::AtomicExchange(&g_lock, 0); }
  } unlock;

  const std::string_view text(s);
  auto found = cache.index.find(text);
  if (found != cache.index.end()) return found->second;
  size_t i = 0;
  for (; i < kDescrambleMaxBytes && s[2 * i] != '\0' && s[2 * i + 1] != '\0'; ++i) {
    const int byte = kSymbols.value[static_cast<unsigned char>(s[2 * i])] * 16 +
                     kSymbols.value[static_cast<unsigned char>(s[2 * i + 1])];
    g_output[i] = static_cast<char>(byte ^ (kDescrambleKey[i % 26] & 0xFF));
  }
  g_output[i] = '\0';
  // A NUL decoded inside the text ends it, as the C string it is used as. Without memory
  // for the entry the text is not kept: null, as on a timeout.
  try {
    cache.entries.push_back(Entry{std::string(text), std::string(g_output)});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const Entry& e = cache.entries.back();
  try {
    cache.index.emplace(std::string_view(e.scrambled), e.plain.c_str());
  } catch (const std::bad_alloc&) {
    cache.entries.pop_back();  // an entry nobody can find would only be added again
    return nullptr;
  }
  return e.plain.c_str();
}

}  // namespace gearloom
