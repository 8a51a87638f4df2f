#include <windows.h>
// The names below are our own functions, not the headers' A/W macros.
#undef LoadLibrary
#undef DeleteFile

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Platform.h"

namespace gearloom {
namespace platform {

uint32_t SystemTickCount() { return GetTickCount(); }

// The program exports its tick by name; looked up once in the program's own export table.
bool HostTick(uint32_t* now) {
  using Tick = int (*)(uint32_t*);
  static const Tick tick = [] {
    const FARPROC proc = GetProcAddress(GetModuleHandleA(nullptr), "GearloomHostTick");
    Tick t;
    static_assert(sizeof t == sizeof proc, "function pointers differ");
    std::memcpy(&t, &proc, sizeof t);
    return t;
  }();
  return tick != nullptr && tick(now) != 0;
}

LocalTime Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

bool DeleteFile(const char* path) { return DeleteFileA(path) != 0; }

int32_t AtomicExchange(volatile int32_t* word, int32_t value) {
  static_assert(sizeof(LONG) == sizeof(int32_t), "LONG is 32 bits on Windows");
  return InterlockedExchange(reinterpret_cast<volatile LONG*>(word), value);
}

void YieldCpu() { Sleep(0); }

// A bare file name is looked up in the Windows folder, as the system does for every caller.
std::string ProfileString(const char* section, const char* key, const char* fallback,
                          const char* file) {
  std::vector<char> buf(256);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buf.data(),
                                       static_cast<DWORD>(buf.size()), file);
    // A value that filled the buffer may have been cut: try again with more room.
    if (n + 1 < buf.size() || buf.size() >= 65536) return std::string(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

void* LoadLibrary(const char* name) { return LoadLibraryA(name); }

void* LibrarySymbol(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  FARPROC proc = GetProcAddress(static_cast<HMODULE>(library), name);
  void* address;
  static_assert(sizeof address == sizeof proc, "code and data pointers differ");
  std::memcpy(&address, &proc, sizeof address);
  return address;
}

std::string LastLoadError() {
  char text[32];
  std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(GetLastError()));
  return text;
}

// user32.dll is reached only here, and only when a box is shown: the library's import table
// stays KERNEL32.dll, msvcrt.dll and the Lua DLL.
bool MessageBoxOkCancel(const char* text, const char* caption) {
  using MessageBoxFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
  static HMODULE user32 = LoadLibraryA("user32.dll");
  auto show = reinterpret_cast<MessageBoxFn>(LibrarySymbol(user32, "MessageBoxA"));
  return show != nullptr && show(nullptr, text, caption, MB_OKCANCEL) == IDOK;
}

void DebugBreak() { ::DebugBreak(); }

}  // namespace platform
}  // namespace gearloom
