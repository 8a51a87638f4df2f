#pragma once

#include "gearloom/modules/IHpMpContainer.h"

namespace gearloom {

class CHpMpContainer final : public TModule<CHpMpContainer, IHpMpContainer, IUpdateAble> {
 public:
  static const EventMapEntry<CHpMpContainer> kEventMap[];

  int Update(uint32_t elapsedMs) override;
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
};

}  // namespace gearloom
