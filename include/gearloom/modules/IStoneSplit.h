#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IStoneSplit : public IModule {
 public:
  virtual ~IStoneSplit() = default;
};

}  // namespace gearloom
