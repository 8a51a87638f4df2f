#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IReputationSystem : public IModule {
 public:
  virtual ~IReputationSystem() = default;
};

}  // namespace gearloom
