// The few operating-system calls the library makes, POSIX and Win32 behind one header.
#pragma once

#include <cstdint>
#include <string>

// Defined by a host program that moves the library's tick itself (the stand-in host): 1 with
// the time in *now, 0 to leave the tick to the system. Found at run time, so the library
// exports nothing for it and runs without it.
extern "C" int GearloomHostTick(uint32_t* now);

namespace gearloom {
namespace platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// Milliseconds, wrapping at 2^32: the host program's tick when it offers one (below), else the
// system's own clock.
uint32_t TickCount();
uint32_t SystemTickCount();
// GearloomHostTick of the host program, when it defines one and gives a time.
bool HostTick(uint32_t* now);
LocalTime Now();                       // local calendar time
long long FileSize(const char* path);  // -1 unless a regular file that can be opened
bool DeleteFile(const char* path);
int32_t AtomicExchange(volatile int32_t* word, int32_t value);
void YieldCpu();  // a zero-length sleep
// The value of key in section of the profile file, or fallback.
std::string ProfileString(const char* section, const char* key, const char* fallback,
                          const char* file);
void* LoadLibrary(const char* name);  // null when missing
void* LibrarySymbol(void* library, const char* name);
std::string LastLoadError();  // why the last load failed, for messages
// Shows a modal box with OK and Cancel; true when OK was chosen.
bool MessageBoxOkCancel(const char* text, const char* caption);
void DebugBreak();

}  // namespace platform
}  // namespace gearloom
