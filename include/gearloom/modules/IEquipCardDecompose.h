#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The card-decomposing panel's own operations, after the seventeen common ones.
class IEquipCardDecompose : public IModule {
 public:
  // Opens the panel; refused with a tip while a sibling panel is open.
  virtual void OpenPanel() = 0;
  // True while the panel is open.
  virtual bool IsOpen() = 0;
  virtual ~IEquipCardDecompose() = default;
};

}  // namespace gearloom
