#include <dlfcn.h>
#include <sched.h>
#include <sys/time.h>
#include <time.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

// Weak: null unless the program (or, in the tests, the static link) defines it.
extern "C" __attribute__((weak)) int GearloomHostTick(uint32_t* now);

namespace gearloom {
namespace platform {

bool HostTick(uint32_t* now) { return GearloomHostTick != nullptr && GearloomHostTick(now) != 0; }

uint32_t SystemTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

LocalTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec,
          static_cast<int>(tv.tv_usec / 1000)};
}

bool DeleteFile(const char* path) { return std::remove(path) == 0; }

int32_t AtomicExchange(volatile int32_t* word, int32_t value) {
  return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

void YieldCpu() { sched_yield(); }

namespace {
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
}  // namespace

// Reads the profile file from the working directory: "[section]" lines and "key=value" lines,
// names compared without case, as the Windows call does. C stdio: no C++ stream at load.
std::string ProfileString(const char* section, const char* key, const char* fallback,
                          const char* file) {
  FILE* in = std::fopen(file, "rb");
  if (in == nullptr) return fallback;
  std::string line;
  bool inSection = false;
  bool more = true;
  while (more) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    more = c != EOF;
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      inSection = SameName(Trim(t.substr(1, t.size() - 2)), section);
      continue;
    }
    size_t eq = t.find('=');
    if (inSection && eq != std::string::npos && SameName(Trim(t.substr(0, eq)), key)) {
      std::fclose(in);
      return Trim(t.substr(eq + 1));
    }
  }
  std::fclose(in);
  return fallback;
}

void* LoadLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* LibrarySymbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

std::string LastLoadError() {
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

// No window system here: the box goes to standard error and is answered with Cancel.
bool MessageBoxOkCancel(const char* text, const char* caption) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  return false;
}

void DebugBreak() { std::raise(SIGTRAP); }

}  // namespace platform
}  // namespace gearloom
