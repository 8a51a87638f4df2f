#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipAttrRepair : public IModule {
 public:
  // 1 while the repair dialog's script has switched repair mode on, else 0.
  virtual int IsRepairMode() = 0;
  virtual ~IEquipAttrRepair() = default;
};

}  // namespace gearloom
