#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The stone-split tool's own operation, after the seventeen common ones.
class IStoneSplit : public IModule {
 public:
  // True while the stone-split dialog is open.
  virtual bool IsOpen() = 0;
  virtual ~IStoneSplit() = default;
};

}  // namespace gearloom
