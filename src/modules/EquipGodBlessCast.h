/*
 * Declares a final module class that gives TModule its own type and its interface, plus two event
 * handlers.
 */
#pragma once

#include "gearloom/modules/IEquipGodBlessCast.h"

namespace gearloom {

class CEquipGodBlessCast final : public TModule<CEquipGodBlessCast, IEquipGodBlessCast> {
 public:
  static const EventMapEntry<CEquipGodBlessCast> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
