#include "common/ModuleStartup.h"

#include <vector>

namespace gearloom {

void LogCheckFailure(IKernel* kernel, const char* sourcePath, int line) {
  ILogger* logger = kernel != nullptr ? kernel->GetLogger() : nullptr;
  if (logger != nullptr) logger->Log(kLogChannel, "Assert File:%s Line:%d", sourcePath, line);
}

namespace {

// One line per check: reported at the check's first row, when any of its hosts is null.
void RunSoftCheck(IKernel* kernel, const ModuleStartup& s) {
  for (size_t i = 0; i < s.hostCount; ++i) {
    const int line = s.hosts[i].checkLine;
    if (line == 0) continue;
    bool first = true;
    for (size_t j = 0; j < i && first; ++j) first = s.hosts[j].checkLine != line;
    if (!first) continue;
    bool missing = false;
    for (size_t j = i; j < s.hostCount && !missing; ++j)
      missing = s.hosts[j].checkLine == line && !s.hosts[j].isSet(s.hosts[j].slot);
    if (missing) LogCheckFailure(kernel, s.sourcePath, line);
  }
}

}  // namespace

namespace {
ModuleLife* LifeOf(IModule& module) { return dynamic_cast<ModuleLife*>(&module); }

// How many started instances share each image slot; a slot no instance uses is dropped, so
// slots kept in members of instances long gone leave nothing behind. Only start and stop
// touch it.
struct ImageUsers {
  IImage** slot;
  int users;
};
int AddImageUser(IImage** slot, int delta) {
  static std::vector<ImageUsers> list;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].slot != slot) continue;
    const int users = list[i].users + delta;
    if (users > 0) {
      list[i].users = users;
    } else {
      list[i] = list.back();
      list.pop_back();
    }
    return users > 0 ? users : 0;
  }
  if (delta > 0) list.push_back({slot, delta});
  return delta > 0 ? delta : 0;
}
}  // namespace

bool StartModule(IModule& module, IKernel* kernel, const ModuleStartup& s) {
  ModuleLife* life = LifeOf(module);
  // Started already: registering again would double every hook and overwrite loaded images.
  if (life != nullptr && life->IsStarted()) return true;
  // The host always provides both; without them nothing can be found.
  IModuleManager* manager = kernel != nullptr ? kernel->GetModuleManager() : nullptr;
  for (size_t i = 0; i < s.hostCount; ++i) {
    const HostLookup& h = s.hosts[i];
    const bool found =
        h.store(h.slot, manager != nullptr ? manager->FindModule(h.Name()) : nullptr);
    if (!found && s.check == HostCheck::kHard) {
      ReportAssert("false", s.sourcePath, h.checkLine);
      return false;
    }
  }
  if (s.check == HostCheck::kSoft) RunSoftCheck(kernel, s);
  if (s.afterLookups != nullptr) s.afterLookups(module);

  IQuorel* quorel = s.quorel != nullptr ? *s.quorel : nullptr;
  if (quorel != nullptr) {
    const int id = module.GetId();
    const auto registerFunctions = [&] {
      for (size_t i = 0; i < s.functionCount; ++i)
        quorel->RegisterLuaFunction(s.functions[i].name(), s.functions[i].function, id);
    };
    if (s.functionsFirst) registerFunctions();
    for (size_t i = 0; i < s.hookCount; ++i)
      quorel->RegisterUIHook(s.hooks[i].kind, s.hooks[i].callback, id, s.hooks[i].filter, 0, 0, 0);
    if (!s.functionsFirst) registerFunctions();
  }

  // An image another started instance of the class loaded is shared, not loaded over.
  CRenderHost* render = s.render != nullptr ? *s.render : nullptr;
  for (size_t i = 0; i < s.imageCount; ++i) {
    IImage*& image = *s.images[i].image;
    AddImageUser(&image, 1);
    if (render == nullptr || image != nullptr) continue;
    image = Korvath::Ablorin(render, s.images[i].path(), 0, 0, 0);
    if (image == nullptr && s.images[i].checkLine != 0 && s.check == HostCheck::kSoft)
      LogCheckFailure(kernel, s.sourcePath, s.images[i].checkLine);
  }
  if (life != nullptr) life->MarkStarted(true);
  return true;
}

void StopModule(IModule& module, const ModuleStartup& s) {
  if (s.closing != nullptr) s.closing(module);
  if (ModuleLife* life = LifeOf(module)) life->MarkStarted(false);
  IQuorel* quorel = s.quorel != nullptr ? *s.quorel : nullptr;
  if (quorel != nullptr) quorel->UnregisterUIHooks(module.GetId());
  for (size_t i = 0; i < s.imageCount; ++i) {
    IImage*& image = *s.images[i].image;
    if (AddImageUser(&image, -1) > 0) continue;  // another started instance still draws it
    if (image != nullptr) image->Release();
    image = nullptr;
  }
}

int DefaultUIHook(void*, IWidget*) { return 0; }

}  // namespace gearloom
