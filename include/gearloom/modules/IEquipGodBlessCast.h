#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipGodBlessCast : public IModule {
 public:
  virtual ~IEquipGodBlessCast() = default;
};

}  // namespace gearloom
