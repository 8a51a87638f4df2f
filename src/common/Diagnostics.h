// The library's own diagnostics: the assertion reporter, the log writer with its history, the
// log-file size rule, and the mail component loaded at start-up.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gearloom/kernel.h"

namespace gearloom {

// printf-style into buf (at most size bytes, the last byte always NUL); the formatter's count.
int FormatText(char* buf, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int FormatTextV(char* buf, size_t size, const char* format, va_list args);

// Formats into the log buffer and keeps each distinct text once per process.
void LogMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

inline constexpr const char kLogFileName[] = "client.log";
inline constexpr long long kLogSizeLimit = 1048576;

// Deletes the log file when it is larger than the limit; true when it was deleted.
bool ApplyLogSizeRule(const char* path);

class LogHistory {
 public:
  LogHistory();   // applies the size rule to "client.log" in the working directory
  ~LogHistory();  // closes the file if it is open
  // Keeps text when it is new; false for a text logged before.
  bool Add(const char* text);
  size_t Count() const { return m_texts.size(); }
  const std::vector<std::string>& Texts() const { return m_texts; }
  void Clear() { m_texts.clear(); }

 private:
  FILE* m_pFile = nullptr;  // nothing opens it
  std::vector<std::string> m_texts;
};

LogHistory& TheLogHistory();

// The Simple MAPI entry points, loaded at start-up when WIN.INI's [MAIL] MAPI is not "0".
class MailHelper {
 public:
  static constexpr int kEntryCount = 11;
  static const char* const kEntryNames[kEntryCount];

  MailHelper();
  void Load();  // reads the profile entry and loads the entry points afresh
  bool Enabled() const { return m_bEnabled != 0; }
  void* Entry(int i) const { return i >= 0 && i < kEntryCount ? m_entries[i] : nullptr; }
  const std::string& Profile() const { return m_texts[0]; }

 private:
  struct Unloaded {};
  explicit MailHelper(Unloaded) {}

  int m_bEnabled = 0;
  void* m_entries[kEntryCount] = {};
  std::string m_texts[7];  // the profile name first; the others are never read
};

MailHelper& TheMailHelper();

// The debug switch of ReportAssert; nothing in the library sets it.
extern unsigned char g_debugSwitch;
// Where the switched-off reporter writes: a stream never attached to a file.
std::ofstream& TheAssertStream();

}  // namespace gearloom
