/*
 * Maps start and stop to handlers that ignore the event and return 0; an empty entry closes the
 * map.
 */
#include "modules/EquipExchange.h"

namespace gearloom {

const EventMapEntry<CEquipExchange> CEquipExchange::kEventMap[] = {
    {ModuleStart, &CEquipExchange::OnModuleStart},
    {ModuleStop, &CEquipExchange::OnModuleStop},
    {},
};

int CEquipExchange::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipExchange::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
