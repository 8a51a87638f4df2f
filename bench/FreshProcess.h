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

}  // namespace bench
}  // namespace gearloom
