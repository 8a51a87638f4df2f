#include "modules/itemtools/EquipLock.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CEquipLock> CEquipLock::kEventMap[] = {
    {ModuleStart, &CEquipLock::OnModuleStart},
    {ModuleStop, &CEquipLock::OnModuleStop},
    {},
};

int CEquipLock::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CEquipLock::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
