#include "modules/character/EquipSuitSystem.h"

namespace gearloom {

const EventMapEntry<CEquipSuitSystem> CEquipSuitSystem::kEventMap[] = {
    {ModuleStart, &CEquipSuitSystem::OnModuleStart},
    {ModuleStop, &CEquipSuitSystem::OnModuleStop},
    {},
};

int CEquipSuitSystem::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipSuitSystem::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
