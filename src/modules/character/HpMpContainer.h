#pragma once

#include "gearloom/modules/IHpMpContainer.h"

namespace gearloom {

class CHpMpContainer final : public TModule<CHpMpContainer, IHpMpContainer, IUpdateAble> {
 public:
  static const EventMapEntry<CHpMpContainer> kEventMap[];

  void Update(int elapsedMs) override;
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
