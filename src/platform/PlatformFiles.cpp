// The calls both systems make through the C run time.
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>

#include "platform/Platform.h"

namespace gearloom {
namespace platform {

uint32_t TickCount() {
  uint32_t now = 0;
  return HostTick(&now) ? now : SystemTickCount();
}

long long FileSize(const char* path) {
  // Only a regular file has a size: on Linux a directory opens and seeks to a huge "end".
#if defined(_WIN32)
  struct _stat64 info;
  if (path == nullptr || _stat64(path, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
    return -1;
#else
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
#endif
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  // The 64-bit seek: a long is 32 bits on Windows, where ftell fails past 2 GiB.
  long long size = -1;
#if defined(_WIN32)
  if (_fseeki64(f, 0, SEEK_END) == 0) size = _ftelli64(f);
#else
  if (fseeko(f, 0, SEEK_END) == 0) size = static_cast<long long>(ftello(f));
#endif
  std::fclose(f);
  return size;
}

}  // namespace platform
}  // namespace gearloom
