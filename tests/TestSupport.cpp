// The system-dependent half of the test helpers.
#include "TestSupport.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace gearloom {
namespace testing {

#if defined(_WIN32)

int ProcessId() { return _getpid(); }

// The child writes both streams into one pipe; its exit code comes from the process itself.
ProgramRun RunProgram(const std::string& commandLine) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;  // CreateProcessA may write into it
  const bool started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);  // the pipe ends when the child's copies close
  if (started) {
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) run.output.append(buf, n);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  // Read as text, the way a text-mode pipe would: the child's line ends become "\n".
  std::string text;
  for (size_t i = 0; i < run.output.size(); ++i)
    if (run.output[i] != '\r' || i + 1 >= run.output.size() || run.output[i + 1] != '\n')
      text += run.output[i];
  run.output.swap(text);
  return run;
}

bool IsLibraryLoaded(const char* path) { return GetModuleHandleA(path) != nullptr; }
void UnloadLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

int ProcessId() { return getpid(); }

ProgramRun RunProgram(const std::string& commandLine) {
  ProgramRun run;
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

bool IsLibraryLoaded(const char* path) {
  void* loaded = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (loaded != nullptr) dlclose(loaded);  // the test took a reference of its own
  return loaded != nullptr;
}
void UnloadLibrary(void* library) { dlclose(library); }

#endif

std::string CaseName(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (kept) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "case" : name;
}

}  // namespace testing
}  // namespace gearloom
