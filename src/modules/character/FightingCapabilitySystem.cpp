#include "modules/character/FightingCapabilitySystem.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CFightingCapabilitySystem> CFightingCapabilitySystem::kEventMap[] = {
    {ModuleStart, &CFightingCapabilitySystem::OnModuleStart},
    {ModuleStop, &CFightingCapabilitySystem::OnModuleStop},
    {},
};

int CFightingCapabilitySystem::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CFightingCapabilitySystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
