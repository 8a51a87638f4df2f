#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {

const EventMapEntry<CEquipEmbroider> CEquipEmbroider::kEventMap[] = {
    {ModuleStart, &CEquipEmbroider::OnModuleStart},
    {ModuleStop, &CEquipEmbroider::OnModuleStop},
    {},
};

int CEquipEmbroider::OnModuleStart(const ModuleEvent&) { return 0; }

int CEquipEmbroider::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
