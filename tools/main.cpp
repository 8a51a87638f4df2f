// gearloom-host: loads the built library by path, creates all seventeen modules through their
// exported factories and brings them up and down the way the client does. Given a scenario
// file, it runs it between the two and prints the transcript of what the modules did.
//
//   gearloom-host [--library PATH] [SCENARIO.lua]
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "CoreHost.h"
#include "Scenario.h"
#include "platform/Platform.h"

using namespace gearloom;

namespace {

#if defined(_WIN32)
// The loader looks in the program's own folder first.
std::string DefaultLibraryPath() { return "Gearloom.dll"; }
#else
std::string DefaultLibraryPath() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "libgearloom.so";
  exe[n] = '\0';
  std::string dir(exe);
  dir.erase(dir.find_last_of('/') + 1);
  return dir + "libgearloom.so";
}
#endif

void PrintLine(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  std::string library = DefaultLibraryPath();
  std::string scenarioPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
      library = argv[++i];
    else
      scenarioPath = argv[i];
  }

  void* handle = platform::LoadLibrary(library.c_str());
  if (handle == nullptr) {
    std::fprintf(stderr, "gearloom-host: cannot load %s: %s\n", library.c_str(),
                 platform::LastLoadError().c_str());
    return 1;
  }
  std::printf("loaded %s\n", library.c_str());

  standin::CoreHost host;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // The scenario's transcript starts before the modules do, so their start-up shows in it.
  std::unique_ptr<standin::Scenario> scenario;
  if (!scenarioPath.empty()) {
    scenario = std::make_unique<standin::Scenario>(host, L);
    scenario->transcript.echo = PrintLine;
  } else {
    host.manager.onPost = [](const standin::PostedEvent& e) {
      std::printf("  event posted by %d: {%d, %d}%s\n", e.sender, e.event, e.sub,
                  e.ex ? " (Ex)" : "");
    };
  }

  std::vector<IModule*> modules;
  for (const char* exportName : kGearloomFactoryNames) {
    auto factory = reinterpret_cast<GearloomFactory>(platform::LibrarySymbol(handle, exportName));
    if (factory == nullptr) {
      std::fprintf(stderr, "gearloom-host: %s is not exported\n", exportName);
      return 1;
    }
    const char* name = exportName + 6;  // the module name after "Create"
    size_t before = host.manager.subscriptions.size();
    IModule* m = standin::BringUp(host, factory, name);
    if (m == nullptr) {
      std::fprintf(stderr, "gearloom-host: %s returned null\n", exportName);
      return 1;
    }
    std::printf("%-32s id %d, name \"%s\", %zu subscriptions\n", exportName, m->GetId(),
                m->GetName(), host.manager.subscriptions.size() - before);
    modules.push_back(m);
  }
  if (!scenario) {
    for (const standin::Logger::Line& line : host.logger.lines)
      std::printf("  log [%s] %s\n", line.channel.c_str(), line.text.c_str());
  }

  int status = 0;
  if (scenario) {
    std::string error;
    if (!scenario->RunFile(scenarioPath, &error)) {
      std::printf("scenario error: %s\n", error.c_str());
      status = 2;
    }
  }

  for (auto it = modules.rbegin(); it != modules.rend(); ++it) standin::BringDown(host, *it);
  std::printf("stopped %zu modules; %zu subscriptions left, %zu released through the owner\n",
              modules.size(), host.manager.subscriptions.size(), host.manager.released.size());
  scenario.reset();
  lua_close(L);
  if (status == 0 && !host.manager.subscriptions.empty()) status = 1;
  return status;
}
