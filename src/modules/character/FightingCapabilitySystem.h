#pragma once

#include "gearloom/modules/IFightingCapabilitySystem.h"

namespace gearloom {

class CFightingCapabilitySystem final
    : public TModule<CFightingCapabilitySystem, IFightingCapabilitySystem> {
 public:
  static const EventMapEntry<CFightingCapabilitySystem> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
