#include "modules/gems/EquipCardCompose.h"

namespace gearloom {

const EventMapEntry<CEquipCardCompose> CEquipCardCompose::kEventMap[] = {
    {ModuleStart, &CEquipCardCompose::OnModuleStart},
    {ModuleStop, &CEquipCardCompose::OnModuleStop},
    {},
};

int CEquipCardCompose::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipCardCompose::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
