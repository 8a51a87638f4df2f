// Helpers shared by the test files: a scratch working directory, whole-file reads, and
// running a built program.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace gearloom {
namespace testing {

// A fresh temporary directory made the working directory for the scope; removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) m_previous = cwd;
    char pattern[] = "/tmp/gearloom-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_path = pattern;
    if (!m_path.empty() && chdir(m_path.c_str()) != 0) m_path.clear();
  }
  ~ScratchDir() {
    if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) return;
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_previous;
  std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ProgramRun {
  int status = -1;  // the exit code, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command line and collects what it printed.
inline ProgramRun RunProgram(const std::string& commandLine) {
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

}  // namespace testing
}  // namespace gearloom
