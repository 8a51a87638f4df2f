#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The split dialogs' own operation, after the seventeen common ones.
class IEquipSplit : public IModule {
 public:
  // True while a split dialog is open.
  virtual bool IsOpen() = 0;
  virtual ~IEquipSplit() = default;
};

}  // namespace gearloom
