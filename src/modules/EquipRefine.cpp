#include "modules/EquipRefine.h"

namespace gearloom {

const EventMapEntry<CEquipRefine> CEquipRefine::kEventMap[] = {
    {ModuleStart, &CEquipRefine::OnModuleStart},
    {ModuleStop, &CEquipRefine::OnModuleStop},
    {},
};

int CEquipRefine::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipRefine::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
