#include "modules/gems/EquipCardDecompose.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipCardDecompose> CEquipCardDecompose::kEventMap[] = {
    {ModuleStart, &CEquipCardDecompose::OnModuleStart},
    {ModuleStop, &CEquipCardDecompose::OnModuleStop},
    {},
};

int CEquipCardDecompose::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipCardDecompose::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
