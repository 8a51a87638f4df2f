/*
 * Runs a program in a new process and collects what it writes to one descriptor.
 * RunThisProgramFresh starts the current executable again with a benchmark filter and one more
 * environment entry. In that child, WriteToParent sends text back through the pipe that
 * RunFreshProcess reads.
 */
#include "FreshProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace gearloom {
namespace bench {

ProcessOutput RunFreshProcess(const char* program, char* const argv[], char* const envp[], int fd,
                              bool quiet) {
  ProcessOutput result;
  int out[2];
  if (pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end first: it may be the very descriptor the write end goes to.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], fd);
  // With fd 3 both standard streams are silenced; with fd 1 only stderr is, so the captured text
  // survives.
  for (int standard : {1, 2})
    if (quiet && standard != fd)
      posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read never reports end of file and the loop below would
  // hang.
  close(out[1]);
  char buf[64];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  result.ok = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
  return result;
}

namespace {
constexpr int kChildOut = 3;  // the descriptor a fresh child writes its text to
}  // namespace

ProcessOutput RunThisProgramFresh(const std::string& filter, const char* mark) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(mark));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  const std::string option = "--benchmark_filter=" + filter;
  char* argv[] = {self, const_cast<char*>(option.c_str()), nullptr};
  return RunFreshProcess(self, argv, env.data(), kChildOut, true);
}

void WriteToParent(const std::string& text) {
  // The exit status 1 turns the parent's ok false.
  if (write(kChildOut, text.data(), text.size()) < 0) std::_Exit(1);
}

}  // namespace bench
}  // namespace gearloom
