/*
 * Maps the start and stop events to handlers that do no work and return 0; an empty entry ends the
 * map.
 */
#include "modules/EquipAttrMerge.h"

namespace gearloom {

const EventMapEntry<CEquipAttrMerge> CEquipAttrMerge::kEventMap[] = {
    {ModuleStart, &CEquipAttrMerge::OnModuleStart},
    {ModuleStop, &CEquipAttrMerge::OnModuleStop},
    {},
};

int CEquipAttrMerge::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipAttrMerge::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
