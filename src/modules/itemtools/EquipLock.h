#pragma once

#include "gearloom/modules/IEquipLock.h"

namespace gearloom {

class CEquipLock final : public TModule<CEquipLock, IEquipLock> {
 public:
  static const EventMapEntry<CEquipLock> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
