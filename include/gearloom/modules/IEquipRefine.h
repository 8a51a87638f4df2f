#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipRefine : public IModule {
 public:
  virtual ~IEquipRefine() = default;
};

}  // namespace gearloom
