#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipCardDecompose : public IModule {
 public:
  virtual ~IEquipCardDecompose() = default;
};

}  // namespace gearloom
