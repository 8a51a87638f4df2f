#include "modules/character/HpMpContainer.h"

namespace gearloom {

const EventMapEntry<CHpMpContainer> CHpMpContainer::kEventMap[] = {
    {ModuleStart, &CHpMpContainer::OnModuleStart},
    {ModuleStop, &CHpMpContainer::OnModuleStop},
    {},
};

int CHpMpContainer::Update(uint32_t) { return 0; }

int CHpMpContainer::OnModuleStart(const ModuleEvent&) { return 0; }

int CHpMpContainer::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
