#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IEquipExchange : public IModule {
 public:
  // The exchange row (configuration table 37) of a source template, or null.
  virtual const uint8_t* FindBySource(int sourceTemplateId) = 0;
  // The first exchange row that lists the template among its four targets, or null.
  virtual const uint8_t* FindByTarget(int targetTemplateId) = 0;
  // The target template the script marked; 0 when none.
  virtual int GetChosen() = 0;
  virtual ~IEquipExchange() = default;
};

}  // namespace gearloom
