#include "modules/gems/EquipCardCompose.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipCardCompose> CEquipCardCompose::kEventMap[] = {
    {ModuleStart, &CEquipCardCompose::OnModuleStart},
    {ModuleStop, &CEquipCardCompose::OnModuleStop},
    {},
};

int CEquipCardCompose::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipCardCompose::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
