#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

// The refine dialog's own operations, after the seventeen common ones.
class IEquipRefine : public IModule {
 public:
  // Opens the dialog: 1 = a family refine, 0 = an ordinary one. Refused, changing nothing,
  // when the local player may not enter the refining state.
  virtual void OpenPanel(uint8_t familyFlag) = 0;
  // 1 while the dialog is open.
  virtual uint8_t IsOpen() = 0;
  virtual ~IEquipRefine() = default;
};

}  // namespace gearloom
