#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IFightingCapabilitySystem : public IModule {
 public:
  virtual ~IFightingCapabilitySystem() = default;
};

}  // namespace gearloom
