#include "modules/gems/EquipSplit.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipSplit> CEquipSplit::kEventMap[] = {
    {ModuleStart, &CEquipSplit::OnModuleStart},
    {ModuleStop, &CEquipSplit::OnModuleStop},
    {},
};

int CEquipSplit::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipSplit::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
