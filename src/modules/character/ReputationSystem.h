#pragma once

#include "gearloom/modules/IReputationSystem.h"

namespace gearloom {

class CReputationSystem final : public TModule<CReputationSystem, IReputationSystem> {
 public:
  static const EventMapEntry<CReputationSystem> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
