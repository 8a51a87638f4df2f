#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The fashion-embroidery dialog's own operation, after the seventeen common ones.
class IEquipEmbroider : public IModule {
 public:
  virtual bool IsOpen() = 0;  // true while the dialog is in one of its modes
  virtual ~IEquipEmbroider() = default;
};

}  // namespace gearloom
