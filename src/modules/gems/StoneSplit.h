#pragma once

#include "gearloom/modules/IStoneSplit.h"

namespace gearloom {

class CStoneSplit final : public TModule<CStoneSplit, IStoneSplit> {
 public:
  static const EventMapEntry<CStoneSplit> kEventMap[];

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);

  // Not built yet: the dialog never opens.
  bool IsOpen() override { return false; }
};

}  // namespace gearloom
