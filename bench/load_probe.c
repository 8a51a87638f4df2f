/* Loads one shared library in a fresh process and prints how long the load took, in
   nanoseconds: the loader's work and the library's static initialisers.

     load_probe LIBRARY [DEPENDENCY ...]

   The dependencies are loaded first, untimed, as the client has them loaded already, so the
   figure is the library's own cost. */
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
  struct timespec a, b;
  void* lib;
  int i;
  if (argc < 2) return 2;
  for (i = 2; i < argc; ++i)
    if (dlopen(argv[i], RTLD_NOW | RTLD_GLOBAL) == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      return 1;
    }
  clock_gettime(CLOCK_MONOTONIC, &a);
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (lib == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  printf("%lld\n", (long long)(b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec));
  return 0;
}
