#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipBeset : public IModule {
 public:
  virtual ~IEquipBeset() = default;
};

}  // namespace gearloom
