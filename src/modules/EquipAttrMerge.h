/*
 * Declares a final module class that passes itself to TModule and lists its event handlers in the
 * static kEventMap.
 */
#pragma once

#include "gearloom/modules/IEquipAttrMerge.h"

namespace gearloom {

class CEquipAttrMerge final : public TModule<CEquipAttrMerge, IEquipAttrMerge> {
 public:
  static const EventMapEntry<CEquipAttrMerge> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
