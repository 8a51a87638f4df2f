#include "modules/gems/EquipBeset.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipBeset> CEquipBeset::kEventMap[] = {
    {ModuleStart, &CEquipBeset::OnModuleStart},
    {ModuleStop, &CEquipBeset::OnModuleStop},
    {},
};

int CEquipBeset::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipBeset::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
