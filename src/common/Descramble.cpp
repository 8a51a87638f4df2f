#include "common/Descramble.h"

#include <cstring>
#include <new>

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

// One entry per distinct scrambled text, compared as text, kept until unload: both texts of an
// entry sit side by side in blocks that never move, and an open-addressed index finds
// them, so adding an entry costs no allocation of its own (a block or the index now and then)
// and a hit allocates nothing. Without memory nothing is added and the caller gets null.
class Cache {
 public:
  Cache() { Grow(kFirstSlots); }  // the library's own texts fit without growing
  ~Cache() {
    delete[] m_slots;
    while (m_blocks != nullptr) {
      Block* next = m_blocks->next;
      ::operator delete(m_blocks);
      m_blocks = next;
    }
  }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  const char* Find(const char* key, size_t length, uint32_t hash) const {
    if (m_slots == nullptr) return nullptr;
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      const Slot& slot = m_slots[i];
      if (slot.key == nullptr) return nullptr;
      if (slot.hash == hash && slot.length == length && std::memcmp(slot.key, key, length) == 0)
        return slot.Plain();
    }
  }

  // Keeps key and plain; the kept plain text, or null without memory.
  const char* Add(const char* key, size_t length, uint32_t hash, const char* plain) {
    if (length > UINT32_MAX) return nullptr;  // never: a stored text is far shorter
    if ((m_count + 1) * 4 > (m_mask + 1) * 3 && !Grow(2 * (m_mask + 1))) return nullptr;
    const size_t plainLength = std::strlen(plain);
    char* storage = Allocate(length + 1 + plainLength + 1);
    if (storage == nullptr) return nullptr;
    std::memcpy(storage, key, length);
    storage[length] = '\0';
    char* kept = storage + length + 1;
    std::memcpy(kept, plain, plainLength + 1);
    Insert(Slot{storage, hash, static_cast<uint32_t>(length)});
    ++m_count;
    return kept;
  }

 private:
  // The library's own texts (about 320 once every module has run) fit the first index, and a
  // block holds about a fifth of them: the cache takes what they need and grows a block or
  // the index only for more.
  static constexpr size_t kFirstSlots = 512;
  static constexpr size_t kBlockBytes = 4096;
  // The key's copy, then right after its NUL the plain text.
  struct Slot {
    const char* key = nullptr;
    uint32_t hash = 0;
    uint32_t length = 0;
    const char* Plain() const { return key + length + 1; }
  };
  struct Block {
    Block* next;
    size_t used, size;
    char* Data() { return reinterpret_cast<char*>(this + 1); }
  };

  void Insert(const Slot& s) {
    size_t i = s.hash & m_mask;
    while (m_slots[i].key != nullptr) i = (i + 1) & m_mask;
    m_slots[i] = s;
  }
  bool Grow(size_t slots) {
    Slot* fresh = new (std::nothrow) Slot[slots];
    if (fresh == nullptr) return false;
    Slot* old = m_slots;
    const size_t oldSlots = old != nullptr ? m_mask + 1 : 0;
    m_slots = fresh;
    m_mask = slots - 1;
    for (size_t i = 0; i < oldSlots; ++i)
      if (old[i].key != nullptr) Insert(old[i]);
    delete[] old;
    return true;
  }
  char* Allocate(size_t bytes) {
    if (m_blocks == nullptr || m_blocks->size - m_blocks->used < bytes) {
      const size_t size = bytes > kBlockBytes ? bytes : kBlockBytes;
      void* memory = ::operator new(sizeof(Block) + size, std::nothrow);
      if (memory == nullptr) return nullptr;
      Block* block = static_cast<Block*>(memory);
      *block = Block{m_blocks, 0, size};
      m_blocks = block;
    }
    char* p = m_blocks->Data() + m_blocks->used;
    m_blocks->used += bytes;
    return p;
  }

  Slot* m_slots = nullptr;
  size_t m_mask = 0;
  size_t m_count = 0;
  Block* m_blocks = nullptr;
};

uint32_t HashOf(const char* s, size_t length) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
  return h;
}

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

  const size_t length = std::strlen(s);
  const uint32_t hash = HashOf(s, length);
  if (const char* found = cache.Find(s, length, hash)) return found;
  size_t i = 0;
  for (; i < kDescrambleMaxBytes && s[2 * i] != '\0' && s[2 * i + 1] != '\0'; ++i) {
    const int byte = kSymbols.value[static_cast<unsigned char>(s[2 * i])] * 16 +
                     kSymbols.value[static_cast<unsigned char>(s[2 * i + 1])];
    g_output[i] = static_cast<char>(byte ^ (kDescrambleKey[i % 26] & 0xFF));
  }
  g_output[i] = '\0';
  // A NUL decoded inside the text ends it, as the C string it is used as. Without memory
  // for the entry the text is not kept: null, as on a timeout.
  return cache.Add(s, length, hash, g_output);
}

}  // namespace gearloom
