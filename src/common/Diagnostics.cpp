/*
 * Formats diagnostic texts and routes them: an assertion goes either to a message box and then the
 * log, or to the assertion stream, depending on g_debugSwitch. Log texts are formatted into one
 * buffer and handed to the history, which drops repeats by comparing whole texts. Separately, the
 * mail component reads a WIN.INI entry and resolves its library entry points by name.
 */
#include "common/Diagnostics.h"

#include <cstring>

#include "platform/Platform.h"

namespace gearloom {

unsigned char g_debugSwitch = 0;

int FormatTextV(char* buf, size_t size, const char* format, va_list args) {
  if (buf == nullptr || size == 0) return -1;
  int n = std::vsnprintf(buf, size, format, args);
  buf[size - 1] = '\0';
  // On truncation this is the full text's length, so it can be size or more; a negative count
  // means a formatting error.
  return n;
}

int FormatText(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatTextV(buf, size, format, args);
  va_end(args);
  return n;
}

void ReportAssert(const char* expression, const char* file, int line) {
  if (expression == nullptr) expression = "";
  if (file == nullptr) file = "";
  if (g_debugSwitch != 0) {
    char text[256];
    FormatText(text, sizeof text,
               " expression: %s\n file: %s\n line: %d\n \"OK\" to debug(Only in debug mode), "
               "\"Cancel\" to continue.",
               expression, file, line);
    // Cancel skips only the break; the log line still follows.
    if (platform::MessageBoxOkCancel(text, "ASSERT")) platform::DebugBreak();
    LogMessage("%s", text);
    return;
  }
  TheAssertStream() << "ASSERT Detected:\n  expression is: " << expression << "\n  file = " << file
                    << "\n  line=" << line << "\n\n";
}

bool ApplyLogSizeRule(const char* path) {
  long long size = platform::FileSize(path);
  // A file of exactly 1048576 bytes stays.
  if (size > kLogSizeLimit) {
    platform::DeleteFile(path);  // a failed delete is ignored
    return true;
  }
  return false;
}

LogHistory::LogHistory() {
  ApplyLogSizeRule(kLogFileName);
  if (m_pFile != nullptr) std::fputs("\n\n", m_pFile);
}

LogHistory::~LogHistory() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
}

bool LogHistory::Add(const char* text) {
  // Linear search over whole texts: the same format with other arguments counts as new.
  for (const std::string& t : m_texts)
    if (t == text) return false;
  m_texts.emplace_back(text);
  if (m_pFile != nullptr) {
    platform::LocalTime lt = platform::Now();
    std::fprintf(m_pFile, "[%d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d]%s\n", lt.year, lt.month, lt.day,
                 lt.hour, lt.minute, lt.second, lt.millisecond, text);
    std::fflush(m_pFile);
  }
  return true;
}

void LogMessage(const char* format, ...) {
  static char buffer[1024];
  va_list args;
  va_start(args, format);
  FormatTextV(buffer, sizeof buffer, format, args);
  va_end(args);
  TheLogHistory().Add(buffer);
}

const char* const MailHelper::kEntryNames[kEntryCount] = {
    "MAPILogon",      "MAPISendMail",    "MAPISendDocuments", "MAPIFindNext",
    "MAPIReadMail",   "MAPIResolveName", "MAPIAddress",       "MAPILogoff",
    "MAPIFreeBuffer", "MAPIDetails",     "MAPISaveMail"};

MailHelper::MailHelper() { Load(); }

// Resets through the Unloaded constructor, which does not call Load and so cannot recurse; entries
// of an earlier load are gone even when the profile value then ends the method.
void MailHelper::Load() {
  *this = MailHelper(Unloaded{});
  std::string value = platform::ProfileString("MAIL", "MAPI", "0", "WIN.INI");
  if (value == "0") return;
  // A missing library leaves the entries null; the component is enabled all the same.
  void* lib = platform::LoadLibrary("MAPI32.dll");
  for (int i = 0; i < kEntryCount; ++i) m_entries[i] = platform::LibrarySymbol(lib, kEntryNames[i]);
  m_bEnabled = 1;
  m_texts[0] = "outlook";
}

}  // namespace gearloom
