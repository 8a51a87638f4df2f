#pragma once

#include "gearloom/modules/IEquipSuitSystem.h"

namespace gearloom {

class CEquipSuitSystem final : public TModule<CEquipSuitSystem, IEquipSuitSystem> {
 public:
  static const EventMapEntry<CEquipSuitSystem> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
