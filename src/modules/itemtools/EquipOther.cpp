#include "modules/itemtools/EquipOther.h"

namespace gearloom {

const EventMapEntry<CEquipOther> CEquipOther::kEventMap[] = {
    {ModuleStart, &CEquipOther::OnModuleStart},
    {ModuleStop, &CEquipOther::OnModuleStop},
    {},
};

int CEquipOther::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipOther::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
