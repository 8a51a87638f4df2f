/*
 * Connects the start and stop events to handlers that return 0 without reading the event; an empty
 * entry ends the map.
 */
#include "modules/EquipGodBlessCast.h"

namespace gearloom {

const EventMapEntry<CEquipGodBlessCast> CEquipGodBlessCast::kEventMap[] = {
    {ModuleStart, &CEquipGodBlessCast::OnModuleStart},
    {ModuleStop, &CEquipGodBlessCast::OnModuleStop},
    {},
};

int CEquipGodBlessCast::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipGodBlessCast::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
