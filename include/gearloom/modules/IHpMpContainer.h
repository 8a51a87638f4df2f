#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IHpMpContainer : public IModule {
 public:
  virtual ~IHpMpContainer() = default;
};

}  // namespace gearloom
