#include "modules/gems/EquipCardDecompose.h"

namespace gearloom {

const EventMapEntry<CEquipCardDecompose> CEquipCardDecompose::kEventMap[] = {
    {ModuleStart, &CEquipCardDecompose::OnModuleStart},
    {ModuleStop, &CEquipCardDecompose::OnModuleStop},
    {},
};

int CEquipCardDecompose::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipCardDecompose::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
