#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipAttrMerge : public IModule {
 public:
  // 1 while the transfer dialog is open (set by its open and close script functions).
  virtual uint8_t IsOpen() = 0;
  virtual ~IEquipAttrMerge() = default;
};

}  // namespace gearloom
