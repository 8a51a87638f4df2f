#include "modules/EquipAttrRepair.h"

namespace gearloom {

const EventMapEntry<CEquipAttrRepair> CEquipAttrRepair::kEventMap[] = {
    {ModuleStart, &CEquipAttrRepair::OnModuleStart},
    {ModuleStop, &CEquipAttrRepair::OnModuleStop},
    {},
};

int CEquipAttrRepair::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipAttrRepair::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
