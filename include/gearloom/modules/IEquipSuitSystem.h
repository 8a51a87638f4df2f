#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

// The five saved equipment suits: what other host code asks of the suit module.
class IEquipSuitSystem : public IModule {
 public:
  // 1 when an item with that guid lies in the worn equipment or in the bag.
  virtual int IsItemOwned(uint32_t guidLow, uint32_t guidHigh) = 0;
  // 1 and the item's place (container 3 or 1, sub 0, cell) when found; the worn equipment is
  // searched first only when searchWorn. Nothing is written when it is not found.
  virtual int FindItem(uint32_t guidLow, uint32_t guidHigh, int* container, int* sub, int* cell,
                       bool searchWorn) = 0;
  virtual int SuitOfShortcut(int slot) = 0;           // the lowest suit bound to slot 0..31, or -1
  virtual void BindShortcut(int slot, int suit) = 0;  // suit < 0 unbinds every suit of the slot
  virtual int IsBagPutEnabled() = 0;
  virtual int GetLockState() = 0;              // the item lock's answer at the last put; 0 = free
  virtual int ActivateShortcut(int slot) = 0;  // puts on the slot's suit; always 1
  virtual int SendPendingPut() = 0;            // the request's result
  virtual void SetPreviewVariant(int value) = 0;
  virtual ~IEquipSuitSystem() = default;
};

}  // namespace gearloom
