/*
 * Declares the refine module: an event table of its own and handlers for module start and stop.
 */
#pragma once

#include "gearloom/modules/IEquipRefine.h"

namespace gearloom {

class CEquipRefine final : public TModule<CEquipRefine, IEquipRefine> {
 public:
  static const EventMapEntry<CEquipRefine> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
