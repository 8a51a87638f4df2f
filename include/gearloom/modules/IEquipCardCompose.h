#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipCardCompose : public IModule {
 public:
  virtual ~IEquipCardCompose() = default;
};

}  // namespace gearloom
