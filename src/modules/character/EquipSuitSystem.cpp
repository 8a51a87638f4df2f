#include "modules/character/EquipSuitSystem.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipSuitSystem> CEquipSuitSystem::kEventMap[] = {
    {ModuleStart, &CEquipSuitSystem::OnModuleStart},
    {ModuleStop, &CEquipSuitSystem::OnModuleStop},
    {},
};

int CEquipSuitSystem::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipSuitSystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
