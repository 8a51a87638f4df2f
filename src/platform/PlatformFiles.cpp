// The calls both systems make through the C run time.
#include <cstdio>

#include "platform/Platform.h"

namespace gearloom {
namespace platform {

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
