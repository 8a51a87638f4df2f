// gearloom-host: loads the built library by path, creates all seventeen modules through their
// exported factories and brings them up and down the way the client does. Given a scenario
// file, it runs it between the two and prints the transcript of what the modules did; with
// --list, it prints what each module registers. The usage text (kUsage) says the rest.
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

const char kUsage[] =
    "usage: gearloom-host [--library PATH] [--max-steps N] [SCENARIO.lua]\n"
    "       gearloom-host [--library PATH] --list\n"
    "       gearloom-host --help\n"
    "\n"
    "Loads the library (libgearloom.so beside the program by default), brings up its seventeen\n"
    "modules, runs the scenario if one is given and prints its transcript, then brings the\n"
    "modules down.\n"
    "\n"
    "  --library PATH   the library to load\n"
    "  --max-steps N    stop the scenario after N steps (Lua instructions, host actions, frames,\n"
    "                   replies, handler and server calls); 10000000 by default\n"
    "  --list           print the events, hooks and script functions each module registers\n"
    "  --help           print this text\n"
    "\n"
    "Exit status: 0 when every module came down with no subscription left, 1 when subscriptions\n"
    "are left (or the library cannot be loaded), 2 for a scenario error or a usage error.\n";

// A usage error: the complaint and the usage text on stderr, status 2.
int UsageError(const std::string& complaint) {
  std::fprintf(stderr, "gearloom-host: %s\n%s", complaint.c_str(), kUsage);
  return 2;
}

struct Options {
  std::string library = DefaultLibraryPath();
  std::string scenario;
  long long maxSteps = standin::Scenario::kDefaultMaxSteps;
  bool list = false;
  bool help = false;
};

// The command line into *options; false with the complaint in *error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--list") {
      options->list = true;
    } else if (arg == "--library" || arg == "--max-steps") {
      if (i + 1 >= argc) {
        *error = arg + " wants a value";
        return false;
      }
      const char* value = argv[++i];
      if (arg == "--library") {
        options->library = value;
        continue;
      }
      char* end = nullptr;
      options->maxSteps = std::strtoll(value, &end, 10);
      if (end == value || *end != '\0' || options->maxSteps <= 0 ||
          options->maxSteps > (1LL << 60)) {
        *error = std::string("--max-steps wants a positive number, not ") + value;
        return false;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (!options->scenario.empty()) {
      *error = "one scenario at a time, not " + options->scenario + " and " + arg;
      return false;
    } else {
      options->scenario = arg;
    }
  }
  if (options->list && !options->scenario.empty()) {
    *error = "--list runs no scenario";
    return false;
  }
  return true;
}

// What the module registered: its events, its hooks (kind on filter) and its script functions.
void PrintRegistrations(const standin::Host& host, IModule* m) {
  const int id = m->GetId();
  std::printf("%s (id %d)\n  events:", m->GetName(), id);
  for (const standin::Subscription& s : host.core.manager.subscriptions)
    if (s.moduleId == id) std::printf(" {%d, %d}", s.event, s.sub);
  std::printf("\n  hooks:");
  const char* separator = " ";
  for (const standin::HookEntry& h : host.quorel.hooks) {
    if (h.moduleId != id) continue;
    if (h.filter != 0)
      std::printf("%skind %d on %d", separator, h.kind, h.filter);
    else
      std::printf("%skind %d", separator, h.kind);
    separator = ", ";
  }
  std::printf("\n  script functions:");
  separator = " ";
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) {
    if (r.moduleId != id) continue;
    std::printf("%s%s", separator, r.name.c_str());
    separator = ", ";
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string complaint;
  if (!ParseOptions(argc, argv, &options, &complaint)) return UsageError(complaint);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string& library = options.library;
  const std::string& scenarioPath = options.scenario;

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
    scenario->maxSteps = options.maxSteps;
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
  if (options.list) {
    for (IModule* m : modules) PrintRegistrations(host, m);
  } else if (!scenario) {
    for (const standin::Logger::Line& line : host.core.logger.lines)
      std::printf("  log [%s] %s\n", line.channel.c_str(), line.text.c_str());
  }

  int status = 0;
  if (scenario) {
    std::string error;
    if (!scenario->RunFile(scenarioPath, &error)) {
      scenario->transcript.Release();  // the transcript up to the error, then the error
      std::fflush(stdout);
      std::fprintf(stderr, "scenario error: %s\n", error.c_str());
      status = 2;
    }
  }

  for (auto it = modules.rbegin(); it != modules.rend(); ++it) host.BringDown(*it);
  if (scenario) {
    scenario->Collect();  // what the modules did while they stopped
    scenario->transcript.Release();
  }
  std::printf("stopped %zu modules; %zu subscriptions left, %zu released through the owner\n",
              modules.size(), manager.subscriptions.size(), manager.released.size());
  scenario.reset();
  if (status == 0 && !manager.subscriptions.empty()) status = 1;
  return status;
}
