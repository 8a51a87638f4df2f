/*
 * Declares the final repair module, whose static kEventMap routes host events, start and stop
 * among them, to member handlers.
 */
#pragma once

#include "gearloom/modules/IEquipAttrRepair.h"

namespace gearloom {

class CEquipAttrRepair final : public TModule<CEquipAttrRepair, IEquipAttrRepair> {
 public:
  static const EventMapEntry<CEquipAttrRepair> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
