#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipLock : public IModule {
 public:
  virtual ~IEquipLock() = default;
};

}  // namespace gearloom
