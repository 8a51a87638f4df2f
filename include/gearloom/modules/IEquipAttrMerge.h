#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipAttrMerge : public IModule {
 public:
  virtual ~IEquipAttrMerge() = default;
};

}  // namespace gearloom
