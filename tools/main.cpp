// gearloom-host: loads the built library by path, creates all seventeen modules through their
// exported factories and brings them up and down the way the client does. Given a scenario
// file, it runs it between the two and prints the transcript of what the modules did.
//
//   gearloom-host [--library PATH] [--max-steps N] [SCENARIO.lua]
//
// A scenario that fails prints "scenario error: file:line: message" and the program exits
// with status 2; one that runs past N steps (Lua instructions and host actions, ten million
// by default) fails that way too.
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StandinHost.h"
#include "platform/Platform.h"
#include "scenario/Scenario.h"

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
  long long maxSteps = standin::Scenario::kDefaultMaxSteps;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else if (std::strcmp(argv[i], "--max-steps") == 0 && i + 1 < argc) {
      char* end = nullptr;
      maxSteps = std::strtoll(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || maxSteps <= 0 || maxSteps > (1LL << 60)) {
        std::fprintf(stderr, "gearloom-host: --max-steps wants a positive number, not %s\n",
                     argv[i]);
        return 1;
      }
    } else {
      scenarioPath = argv[i];
    }
  }

  void* handle = platform::LoadLibrary(library.c_str());
  if (handle == nullptr) {
    std::fprintf(stderr, "gearloom-host: cannot load %s: %s\n", library.c_str(),
                 platform::LastLoadError().c_str());
    return 1;
  }
  std::printf("loaded %s\n", library.c_str());

  // The whole stand-in: kernel, module manager, "Quorel" with its script state, items, ...
  standin::Host host;
  standin::ModuleManager& manager = host.core.manager;
  // The scenario's transcript starts before the modules do, so their start-up shows in it.
  std::unique_ptr<standin::Scenario> scenario;
  if (!scenarioPath.empty()) {
    scenario = std::make_unique<standin::Scenario>(host);
    scenario->maxSteps = maxSteps;
    scenario->transcript.echo = PrintLine;
  } else {
    manager.onPost = [](const standin::PostedEvent& e) {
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
    size_t before = manager.subscriptions.size();
    IModule* m = host.BringUp(factory, name);
    if (m == nullptr) {
      std::fprintf(stderr, "gearloom-host: %s returned null\n", exportName);
      return 1;
    }
    size_t scriptFunctions = 0;
    for (const standin::LuaRegistration& r : host.quorel.luaFunctions)
      scriptFunctions += r.moduleId == m->GetId();
    std::printf("%-32s id %d, name \"%s\", %zu subscriptions, %zu hooks, %zu script functions\n",
                exportName, m->GetId(), m->GetName(), manager.subscriptions.size() - before,
                host.quorel.HookCountOf(m->GetId()), scriptFunctions);
    modules.push_back(m);
  }
  if (!scenario) {
    for (const standin::Logger::Line& line : host.core.logger.lines)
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

  for (auto it = modules.rbegin(); it != modules.rend(); ++it) host.BringDown(*it);
  if (scenario) scenario->Collect();  // what the modules did while they stopped
  std::printf("stopped %zu modules; %zu subscriptions left, %zu released through the owner\n",
              modules.size(), manager.subscriptions.size(), manager.released.size());
  scenario.reset();
  if (status == 0 && !manager.subscriptions.empty()) status = 1;
  return status;
}
