#pragma once

#include "gearloom/modules/IEquipEmbroider.h"

namespace gearloom {

class CEquipEmbroider final : public TModule<CEquipEmbroider, IEquipEmbroider> {
 public:
  static const EventMapEntry<CEquipEmbroider> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
