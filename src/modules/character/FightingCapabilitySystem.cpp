#include "modules/character/FightingCapabilitySystem.h"

namespace gearloom {

const EventMapEntry<CFightingCapabilitySystem> CFightingCapabilitySystem::kEventMap[] = {
    {ModuleStart, &CFightingCapabilitySystem::OnModuleStart},
    {ModuleStop, &CFightingCapabilitySystem::OnModuleStop},
    {},
};

int CFightingCapabilitySystem::OnModuleStart(const ModuleEvent&) { return 0; }

int CFightingCapabilitySystem::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
