#pragma once

#include "gearloom/modules/IEquipOther.h"

namespace gearloom {

class CEquipOther final : public TModule<CEquipOther, IEquipOther> {
 public:
  static const EventMapEntry<CEquipOther> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
