// The calls both systems make through the C run time.
#include <cstdint>
#include <cstdio>

#include "platform/Platform.h"

namespace gearloom {
namespace platform {

namespace {
uint32_t (*g_tickSource)() = nullptr;
}  // namespace

uint32_t TickCount() { return g_tickSource != nullptr ? g_tickSource() : SystemTickCount(); }

void SetTickSource(uint32_t (*source)()) { g_tickSource = source; }

long long FileSize(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  long long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fclose(f);
  return size;
}

}  // namespace platform
}  // namespace gearloom
