#include "modules/itemtools/EquipOther.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipOther> CEquipOther::kEventMap[] = {
    {ModuleStart, &CEquipOther::OnModuleStart},
    {ModuleStop, &CEquipOther::OnModuleStop},
    {},
};

int CEquipOther::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipOther::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
