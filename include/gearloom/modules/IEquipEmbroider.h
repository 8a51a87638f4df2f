#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipEmbroider : public IModule {
 public:
  virtual ~IEquipEmbroider() = default;
};

}  // namespace gearloom
