#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

// The card-composing panel's own operations, after the seventeen common ones.
class IEquipCardCompose : public IModule {
 public:
  // Opens the panel; a non-zero mode changes the compose request and the info table.
  // Refused with a tip while a sibling panel is open or the player may not enter state 5.
  virtual void OpenPanel(uint8_t mode) = 0;
  // True while the panel is open.
  virtual bool IsOpen() = 0;
  virtual ~IEquipCardCompose() = default;
};

}  // namespace gearloom
