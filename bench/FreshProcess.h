// Runs a program in a fresh process and collects what it writes to one descriptor: for the
// benchmarks that must see a process's first load or first run.
#pragma once

#include <string>

namespace gearloom {
namespace bench {

struct ProcessOutput {
  bool ok = false;  // spawned, and ended with status 0
  std::string text;
};

// argv and envp end with null. The child's descriptor `fd` is the pipe the text is read from;
// `quiet`: its other standard descriptors (1, 2) go to /dev/null.
ProcessOutput RunFreshProcess(const char* program, char* const argv[], char* const envp[], int fd,
                              bool quiet);

// For the benchmarks that measure a process's first load, start or run: this program again,
// running only the benchmarks `filter` names, with `mark` ("NAME=1") added to its environment
// so that the child knows it is one. The child writes its text with WriteToParent.
ProcessOutput RunThisProgramFresh(const std::string& filter, const char* mark);
void WriteToParent(const std::string& text);

}  // namespace bench
}  // namespace gearloom
