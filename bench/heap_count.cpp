#include "HeapCount.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

// The heap of the whole program goes through the malloc family below (operator new included:
// the run time's calls malloc). Each allocation is put down to the code that asked for it: the
// innermost frame of its call stack that is neither the run time (the C and C++ libraries,
// the standard templates) nor this file. When that frame lies in the library's code, the
// allocation is the library's: counted, and its bytes held until freed. A frame of the
// stand-in, of a benchmark or of Lua (the host's script state) makes it theirs. The code's
// owners come from the link map the build writes for this program.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

enum Owner : uint8_t { kRunTime, kLibrary, kOther };

struct CodeRange {
  uintptr_t start;
  uint32_t size;
  Owner owner;
};

// The program's code sections and their owners, from its link map, sorted by address.
constexpr size_t kMaxRanges = 1 << 17;
CodeRange g_ranges[kMaxRanges];
size_t g_rangeCount = 0;
size_t g_libraryRanges = 0;
uintptr_t g_loadBias = 0;
// Lua's code, which stands for the host.
uintptr_t g_luaStart = 0, g_luaEnd = 0;

std::atomic<int> g_state{0};  // 0 not read yet, 1 being read, 2 ready
std::atomic<bool> g_paused{false};
thread_local bool t_inside = false;

std::atomic<long> g_allocations{0};
std::atomic<long> g_bytesHeld{0};

// The library's live blocks and their sizes, open-addressed by address.
constexpr size_t kLiveSlots = 1 << 16;
struct LiveBlock {
  void* p;
  size_t size;
};
LiveBlock g_live[kLiveSlots];
std::atomic_flag g_liveLock = ATOMIC_FLAG_INIT;

size_t SlotOf(const void* p) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 48);
}

void LockLive() {
  while (g_liveLock.test_and_set(std::memory_order_acquire)) {
  }
}
void UnlockLive() { g_liveLock.clear(std::memory_order_release); }

void KeepLive(void* p, size_t size) {
  LockLive();
  for (size_t i = SlotOf(p), n = 0; n < kLiveSlots; i = (i + 1) & (kLiveSlots - 1), ++n) {
    if (g_live[i].p == nullptr || g_live[i].p == reinterpret_cast<void*>(1)) {
      g_live[i] = LiveBlock{p, size};
      g_bytesHeld.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
      break;
    }
  }
  UnlockLive();
}

void DropLive(void* p) {
  LockLive();
  for (size_t i = SlotOf(p), n = 0; n < kLiveSlots; i = (i + 1) & (kLiveSlots - 1), ++n) {
    if (g_live[i].p == nullptr) break;
    if (g_live[i].p == p) {
      g_bytesHeld.fetch_sub(static_cast<long>(g_live[i].size), std::memory_order_relaxed);
      g_live[i] = LiveBlock{reinterpret_cast<void*>(1), 0};  // a tombstone keeps probes going
      break;
    }
  }
  UnlockLive();
}

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A code section of a standard template, whoever instantiated it.
bool IsStandardTemplate(const char* section) {
  const char* name = section + 5;  // after ".text"
  if (*name == '.') ++name;
  for (const char* p : {"unlikely.", "hot.", "startup.", "exit."})
    if (StartsWith(name, p)) name += std::strlen(p);
  for (const char* p : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZNSa", "_ZNKSa", "_ZNSs", "_ZNKSs",
                        "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx"})
    if (StartsWith(name, p)) return true;
  return false;
}

Owner OwnerOfFile(const char* file, size_t length) {
  const std::string_view f(file, length);
  if (f.find("libgearloom_static.a(") != std::string_view::npos) return kLibrary;
  if (f.find("heap_count.cpp") != std::string_view::npos) return kRunTime;
  return kOther;
}

// One line of the map: " .text.x 0xADDR 0xSIZE file" (the section name may stand alone on the
// line before).
void ReadMap(const char* map, size_t size) {
  char section[512] = {};
  const char* end = map + size;
  for (const char* line = map; line < end;) {
    const char* next = static_cast<const char*>(std::memchr(line, '\n', end - line));
    if (next == nullptr) next = end;
    const char* p = line;
    if (p < next && *p == ' ' && p + 1 < next && p[1] == '.') {
      // A section name at the start of the line.
      const char* q = p + 1;
      while (q < next && *q != ' ') ++q;
      const size_t n = std::min<size_t>(q - (p + 1), sizeof section - 1);
      std::memcpy(section, p + 1, n);
      section[n] = '\0';
      p = q;
    } else if (p < next && *p != ' ') {
      section[0] = '\0';  // a line of another part of the map
    }
    while (p < next && *p == ' ') ++p;
    if (section[0] != '\0' && StartsWith(section, ".text") && next - p > 2 && p[0] == '0' &&
        p[1] == 'x') {
      char* after = nullptr;
      const uintptr_t address = std::strtoull(p, &after, 16);
      const char* s = after;
      while (s < next && *s == ' ') ++s;
      if (next - s > 2 && s[0] == '0' && s[1] == 'x') {
        const uint64_t length = std::strtoull(s, &after, 16);
        const char* file = after;
        while (file < next && *file == ' ') ++file;
        if (length > 0 && file < next && g_rangeCount < kMaxRanges) {
          Owner owner = OwnerOfFile(file, next - file);
          if (IsStandardTemplate(section)) owner = kRunTime;
          if (owner == kLibrary) ++g_libraryRanges;
          g_ranges[g_rangeCount++] = CodeRange{address, static_cast<uint32_t>(length), owner};
        }
        section[0] = '\0';
      }
    }
    line = next + 1;
  }
  std::sort(g_ranges, g_ranges + g_rangeCount,
            [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
}

int FindLua(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "liblua") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
    g_luaStart = info->dlpi_addr + ph.p_vaddr;
    g_luaEnd = g_luaStart + ph.p_memsz;
  }
  return 1;
}

void ReadOwners() {
  int expected = 0;
  if (!g_state.compare_exchange_strong(expected, 1)) return;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ReadOwners), &info) != 0 && info.dli_fbase != nullptr) {
    const auto* header = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
    if (header->e_type == ET_DYN) g_loadBias = reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  const int fd = open(GEARLOOM_BENCH_MAP, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      ReadMap(static_cast<const char*>(map), static_cast<size_t>(st.st_size));
      munmap(map, static_cast<size_t>(st.st_size));
    }
  }
  if (fd >= 0) close(fd);
  dl_iterate_phdr(&FindLua, nullptr);
  g_state.store(2);
}

Owner OwnerOf(uintptr_t ip) {
  if (ip >= g_luaStart && ip < g_luaEnd) return kOther;
  const uintptr_t at = ip - g_loadBias;
  const CodeRange* r =
      std::upper_bound(g_ranges, g_ranges + g_rangeCount, at,
                       [](uintptr_t a, const CodeRange& c) { return a < c.start; });
  if (r == g_ranges) return kRunTime;
  --r;
  return at < r->start + r->size ? r->owner : kRunTime;  // outside the program: the run time
}

struct Walk {
  Owner owner = kRunTime;
  int frames = 0;
};

_Unwind_Reason_Code Step(struct _Unwind_Context* context, void* arg) {
  Walk* walk = static_cast<Walk*>(arg);
  const uintptr_t ip = _Unwind_GetIP(context);
  if (ip == 0 || ++walk->frames > 64) return _URC_END_OF_STACK;
  const Owner owner = OwnerOf(ip - 1);
  if (owner == kRunTime) return _URC_NO_REASON;
  walk->owner = owner;
  return _URC_END_OF_STACK;
}

// Whether the code that asked for this allocation is the library's.
__attribute__((noinline)) bool AskedByLibrary() {
  if (g_state.load(std::memory_order_acquire) != 2) {
    ReadOwners();
    if (g_state.load(std::memory_order_acquire) != 2) return false;
  }
  Walk walk;
  _Unwind_Backtrace(&Step, &walk);
  return walk.owner == kLibrary;
}

void* Note(void* p, size_t size) {
  if (p == nullptr || t_inside || g_paused.load(std::memory_order_relaxed)) return p;
  t_inside = true;
  if (AskedByLibrary()) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    KeepLive(p, size);
  }
  t_inside = false;
  return p;
}

void Forget(void* p) {
  if (p == nullptr || g_bytesHeld.load(std::memory_order_relaxed) == 0) return;
  DropLive(p);
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return Note(__libc_malloc(size), size); }
void* calloc(size_t n, size_t size) { return Note(__libc_calloc(n, size), n * size); }
void* realloc(void* p, size_t size) {
  Forget(p);
  return Note(__libc_realloc(p, size), size);
}
void free(void* p) {
  Forget(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  return Note(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace gearloom {
namespace bench {

bool HeapCountWorks() {
  if (g_state.load(std::memory_order_acquire) != 2) ReadOwners();
  return g_state.load(std::memory_order_acquire) == 2 && g_libraryRanges > 0;
}
long HeapAllocations() { return g_allocations.load(std::memory_order_relaxed); }
void PauseHeapCount(bool paused) { g_paused.store(paused, std::memory_order_relaxed); }
long LibraryHeapBytes() { return g_bytesHeld.load(std::memory_order_relaxed); }

}  // namespace bench
}  // namespace gearloom
