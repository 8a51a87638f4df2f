#pragma once

#include "gearloom/modules/IEquipCardCompose.h"

namespace gearloom {

class CEquipCardCompose final : public TModule<CEquipCardCompose, IEquipCardCompose> {
 public:
  static const EventMapEntry<CEquipCardCompose> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);

  void OpenPanel(uint8_t) override {}
  bool IsOpen() override { return false; }
};

}  // namespace gearloom
