#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipOther : public IModule {
 public:
  virtual ~IEquipOther() = default;
};

}  // namespace gearloom
