#pragma once

#include "gearloom/modules/IEquipSplit.h"

namespace gearloom {

class CEquipSplit final : public TModule<CEquipSplit, IEquipSplit> {
 public:
  static const EventMapEntry<CEquipSplit> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);

  // Not built yet: the dialogs never open.
  bool IsOpen() override { return false; }
};

}  // namespace gearloom
