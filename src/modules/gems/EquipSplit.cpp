#include "modules/gems/EquipSplit.h"

namespace gearloom {

const EventMapEntry<CEquipSplit> CEquipSplit::kEventMap[] = {
    {ModuleStart, &CEquipSplit::OnModuleStart},
    {ModuleStop, &CEquipSplit::OnModuleStop},
    {},
};

int CEquipSplit::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipSplit::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
