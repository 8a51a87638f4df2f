#include "modules/character/ReputationSystem.h"

namespace gearloom {

const EventMapEntry<CReputationSystem> CReputationSystem::kEventMap[] = {
    {ModuleStart, &CReputationSystem::OnModuleStart},
    {ModuleStop, &CReputationSystem::OnModuleStop},
    {},
};

int CReputationSystem::OnModuleStart(const ModuleEvent&) { return 0; }

int CReputationSystem::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
