#include "modules/itemtools/EquipEmbroider.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipEmbroider> CEquipEmbroider::kEventMap[] = {
    {ModuleStart, &CEquipEmbroider::OnModuleStart},
    {ModuleStop, &CEquipEmbroider::OnModuleStop},
    {},
};

int CEquipEmbroider::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipEmbroider::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
