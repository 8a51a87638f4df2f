#include "modules/character/ReputationSystem.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CReputationSystem> CReputationSystem::kEventMap[] = {
    {ModuleStart, &CReputationSystem::OnModuleStart},
    {ModuleStop, &CReputationSystem::OnModuleStop},
    {},
};

int CReputationSystem::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CReputationSystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
