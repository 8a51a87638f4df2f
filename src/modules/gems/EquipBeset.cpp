#include "modules/gems/EquipBeset.h"

namespace gearloom {

const EventMapEntry<CEquipBeset> CEquipBeset::kEventMap[] = {
    {ModuleStart, &CEquipBeset::OnModuleStart},
    {ModuleStop, &CEquipBeset::OnModuleStop},
    {},
};

int CEquipBeset::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipBeset::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
