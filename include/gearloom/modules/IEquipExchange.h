#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipExchange : public IModule {
 public:
  virtual ~IEquipExchange() = default;
};

}  // namespace gearloom
