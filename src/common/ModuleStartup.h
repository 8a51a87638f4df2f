// The shared ModuleStart and ModuleStop work: host lookups in the module's order, the soft,
// hard or no check, hook and script-function registration, image loading and release.
// A module describes its own part as tables and calls StartModule / StopModule from its
// {2, 1} and {2, 4} handlers.
#pragma once

#include <cstddef>

#include "gearloom/host/core.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/render.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// One host lookup: the name (plain, or stored and descrambled at the lookup), where the
// converted pointer goes, and the line of the check it belongs to (0: not checked).
struct HostLookup {
  const char* plainName;                      // null when the name is stored
  const char* (*storedName)();                // used when plainName is null
  void* slot;                                 // an H** given to Plain/Stored
  bool (*store)(void* slot, IModule* found);  // converts, stores; true when not null
  bool (*isSet)(const void* slot);
  int checkLine;

  template <class H>
  static HostLookup Plain(const char* name, H** slot, int checkLine = 0) {
    return {name, nullptr, slot, &StoreAs<H>, &IsSet<H>, checkLine};
  }
  template <class H>
  static HostLookup Stored(const char* (*name)(), H** slot, int checkLine = 0) {
    return {nullptr, name, slot, &StoreAs<H>, &IsSet<H>, checkLine};
  }

  const char* Name() const { return plainName != nullptr ? plainName : storedName(); }

 private:
  template <class H>
  static bool StoreAs(void* slot, IModule* found) {
    H* host = HostCast<H>(found);
    *static_cast<H**>(slot) = host;
    return host != nullptr;
  }
  template <class H>
  static bool IsSet(const void* slot) {
    return *static_cast<H* const*>(slot) != nullptr;
  }
};

enum class HostCheck { kSoft, kHard, kNone };

// One hook registration: RegisterUIHook (kind, callback, id, filter, 0, 0, 0).
struct HookRegistration {
  int kind;
  UIHook callback;
  int filter;
};

// One script function; the name is a plain or a stored text.
struct ScriptFunction {
  const char* (*name)();
  lua_CFunction function;
};

// One image: loaded from its path at start when the render host is known, released at stop.
// A slot kept for the whole class is loaded by the first started instance and released by
// the last one to stop, however many instances live.
struct ImageSlot {
  const char* (*path)();
  IImage** image;
  int checkLine = 0;  // soft check: the line logged when the image does not load (0: none)
};

// What a module hands to StartModule and StopModule; the tables are the module's own and
// outlive it. The hard check runs after each lookup (nothing further is stored after the
// first missing host); the soft one after all of them, one line per failed check line.
struct ModuleStartup {
  ModuleStartup(const char* path, HostCheck mode) : sourcePath(path), check(mode) {}

  template <size_t N>
  ModuleStartup& Hosts(const HostLookup (&rows)[N]) {
    hosts = rows;
    hostCount = N;
    return *this;
  }
  ModuleStartup& Quorel(IQuorel* const* slot) {
    quorel = slot;
    return *this;
  }
  template <size_t N>
  ModuleStartup& Hooks(const HookRegistration (&rows)[N]) {
    hooks = rows;
    hookCount = N;
    return *this;
  }
  template <size_t N>
  ModuleStartup& Functions(const ScriptFunction (&rows)[N]) {
    functions = rows;
    functionCount = N;
    return *this;
  }
  // Registers the script functions before the hooks (the default is hooks first).
  ModuleStartup& FunctionsFirst() {
    functionsFirst = true;
    return *this;
  }
  // A step of the module's own between the lookups and the registrations.
  ModuleStartup& AfterLookups(void (*step)(IModule& module)) {
    afterLookups = step;
    return *this;
  }
  // What the module had open, closed at its stop (and so at a release while started): its
  // display copies taken out of their grid, its marks and locks undone, the player's state
  // left. Runs first, while the hooks and hosts are still there.
  ModuleStartup& Closing(void (*step)(IModule& module)) {
    closing = step;
    return *this;
  }
  // The same through a member of the module's class.
  template <class C, void (C::*Close)()>
  ModuleStartup& Closing() {
    return Closing([](IModule& module) { (static_cast<C&>(module).*Close)(); });
  }
  template <size_t N>
  ModuleStartup& Images(CRenderHost* const* renderSlot, const ImageSlot (&rows)[N]) {
    render = renderSlot;
    images = rows;
    imageCount = N;
    return *this;
  }

  const char* sourcePath;  // reported by the checks
  HostCheck check;
  const HostLookup* hosts = nullptr;
  size_t hostCount = 0;
  IQuorel* const* quorel = nullptr;  // the slot "Quorel" was stored in
  const HookRegistration* hooks = nullptr;
  size_t hookCount = 0;
  const ScriptFunction* functions = nullptr;
  size_t functionCount = 0;
  bool functionsFirst = false;
  void (*afterLookups)(IModule& module) = nullptr;
  void (*closing)(IModule& module) = nullptr;
  CRenderHost* const* render = nullptr;  // the slot of the render host
  const ImageSlot* images = nullptr;
  size_t imageCount = 0;
};

// Steps 1 to 4 of ModuleStart, after which the module is started. False when the hard check
// stopped the start (nothing was registered or loaded, the module stays stopped); the module
// then returns 0 at once. A module started already is left as it is (true).
bool StartModule(IModule& module, IKernel* kernel, const ModuleStartup& startup);

// ModuleStop: the module's closing step, then the module is stopped; UnregisterUIHooks (id)
// when "Quorel" is known, then every image no other started instance shares is released and
// its pointer cleared. Host pointers stay as they are.
void StopModule(IModule& module, const ModuleStartup& startup);

// The start and stop of a module with nothing to look up, register or load.
inline bool StartModule(IModule& module, IKernel* kernel) {
  return StartModule(module, kernel, ModuleStartup("", HostCheck::kNone));
}
inline void StopModule(IModule& module) { StopModule(module, ModuleStartup("", HostCheck::kNone)); }

// The module's soft report line, "Assert File:%s Line:%d" on "MirevaleLog", written only
// when the kernel has a logger.
void LogCheckFailure(IKernel* kernel, const char* sourcePath, int line);

inline constexpr const char kLogChannel[] = "MirevaleLog";

}  // namespace gearloom
