#include "modules/itemtools/EquipLock.h"

namespace gearloom {

const EventMapEntry<CEquipLock> CEquipLock::kEventMap[] = {
    {ModuleStart, &CEquipLock::OnModuleStart},
    {ModuleStop, &CEquipLock::OnModuleStop},
    {},
};

int CEquipLock::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipLock::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
