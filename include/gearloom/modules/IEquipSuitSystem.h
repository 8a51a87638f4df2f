#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipSuitSystem : public IModule {
 public:
  virtual ~IEquipSuitSystem() = default;
};

}  // namespace gearloom
