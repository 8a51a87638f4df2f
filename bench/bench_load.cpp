// The cost of loading the library against loading a trivial library with the same
// dependencies, each load in a fresh process that has the dependencies loaded already
// (bench/load_probe.c), alternated so both see the same machine. Reports the two median loads
// and their ratio.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Nanoseconds the probe took to load path in a fresh process; -1 when it failed.
double LoadInFreshProcess(const char* path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The dependencies both libraries share, loaded by the probe before it times the load.
  char* argv[] = {const_cast<char*>(GEARLOOM_LOAD_PROBE),  const_cast<char*>(path),
                  const_cast<char*>(GEARLOOM_LUA_LIBRARY), const_cast<char*>("libstdc++.so.6"),
                  const_cast<char*>("libgcc_s.so.1"),      nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, GEARLOOM_LOAD_PROBE, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[64];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return std::strtod(text.c_str(), nullptr);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The medians, so that a load slowed by another process on a shared machine counts little.
void BM_LibraryLoadAgainstTrivialLibrary(benchmark::State& state) {
  std::vector<double> library, trivial;
  for (auto _ : state) {
    const double a = LoadInFreshProcess(GEARLOOM_LIBRARY_PATH);
    const double b = LoadInFreshProcess(GEARLOOM_TRIVIAL_PATH);
    if (a < 0 || b < 0) {
      state.SkipWithError("a load failed");
      return;
    }
    library.push_back(a);
    trivial.push_back(b);
  }
  const double a = Median(library), b = Median(trivial);
  state.counters["library_us"] = a / 1000;
  state.counters["trivial_us"] = b / 1000;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_LibraryLoadAgainstTrivialLibrary)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
