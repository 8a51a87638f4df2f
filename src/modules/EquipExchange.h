/*
 * Declares a final module class built on TModule, with handlers for start and stop reached through
 * kEventMap.
 */
#pragma once

#include "gearloom/modules/IEquipExchange.h"

namespace gearloom {

class CEquipExchange final : public TModule<CEquipExchange, IEquipExchange> {
 public:
  static const EventMapEntry<CEquipExchange> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
