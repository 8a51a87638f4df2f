#pragma once

#include "gearloom/modules/IEquipCardDecompose.h"

namespace gearloom {

class CEquipCardDecompose final : public TModule<CEquipCardDecompose, IEquipCardDecompose> {
 public:
  static const EventMapEntry<CEquipCardDecompose> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);

  // Not built yet: the panel never opens.
  void OpenPanel() override {}
  bool IsOpen() override { return false; }
};

}  // namespace gearloom
