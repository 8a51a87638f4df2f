#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipSplit : public IModule {
 public:
  virtual ~IEquipSplit() = default;
};

}  // namespace gearloom
