#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipGodBlessCast : public IModule {
 public:
  // 1 while the casting dialog is open (set by its open and close script functions).
  virtual uint8_t IsUIOpen() = 0;
  virtual ~IEquipGodBlessCast() = default;
};

}  // namespace gearloom
