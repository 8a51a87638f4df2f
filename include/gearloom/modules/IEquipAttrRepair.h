#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipAttrRepair : public IModule {
 public:
  virtual ~IEquipAttrRepair() = default;
};

}  // namespace gearloom
