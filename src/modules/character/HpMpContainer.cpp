#include "modules/character/HpMpContainer.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CHpMpContainer> CHpMpContainer::kEventMap[] = {
    {ModuleStart, &CHpMpContainer::OnModuleStart},
    {ModuleStop, &CHpMpContainer::OnModuleStop},
    {},
};

void CHpMpContainer::Update(int) {}

int CHpMpContainer::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CHpMpContainer::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
