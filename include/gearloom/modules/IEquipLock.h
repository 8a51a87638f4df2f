#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The lock tool's own operations, after the seventeen common ones.
class IEquipLock : public IModule {
 public:
  virtual void NoOp() = 0;  // takes nothing and does nothing
  // True from an accepted target until the dialog's script locks or cancels.
  virtual bool IsLockDialogOpen() = 0;
  virtual ~IEquipLock() = default;
};

}  // namespace gearloom
