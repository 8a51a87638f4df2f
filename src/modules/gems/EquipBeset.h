#pragma once

#include "gearloom/modules/IEquipBeset.h"

namespace gearloom {

class CEquipBeset final : public TModule<CEquipBeset, IEquipBeset> {
 public:
  static const EventMapEntry<CEquipBeset> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);

  // Not built yet: the panel never opens.
  int OpenPanel() override { return 0; }
  bool IsOpen() override { return false; }
};

}  // namespace gearloom
