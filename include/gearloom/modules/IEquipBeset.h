#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The socketing panel's own operations, after the seventeen common ones.
class IEquipBeset : public IModule {
 public:
  // Prepares the panel: -1 when it was prepared, else what the refusal tip returned.
  virtual int OpenPanel() = 0;
  // True while the panel is open.
  virtual bool IsOpen() = 0;
  virtual ~IEquipBeset() = default;
};

}  // namespace gearloom
