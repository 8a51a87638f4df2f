// The few operating-system calls the library makes, POSIX and Win32 behind one header.
#pragma once

#include <cstdint>
#include <string>

namespace gearloom {
namespace platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

uint32_t TickCount();        // milliseconds, wrapping at 2^32
uint32_t SystemTickCount();  // the system's own clock, which TickCount reads
// Tests move the clock: while a source is set TickCount returns what it gives; null restores.
void SetTickSource(uint32_t (*source)());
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
