#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IHpMpContainer : public IModule {
 public:
  // Shows the reservoir of a bag cell as equipped (silent: no arcs), or takes it off for -1.
  // False for an empty, locked or held cell and when the reservoir's table row is missing.
  virtual bool Equip(int bagCell, int silent) = 0;
  virtual bool HasContainer() = 0;
  // Asks the server to put on the reservoir of bagCell, or with -1 to take it off.
  virtual void RequestSlotOp(int bagCell) = 0;
  virtual void RequestNpcRefill() = 0;  // the NPC refills the equipped reservoir
  // Gold that fills all four reserves at the NPC's (0) or the automatic (1) rates.
  virtual int GetGoldNeed(uint8_t priceSet) = 0;
  // The amount in reserve 101 (HP), 102 (MP), 103 (pet HP) or 104 (pet MP); 0 otherwise.
  virtual int GetReserveCur(int attribute) = 0;
  virtual int GetBagSlot() = 0;  // bag cell of the equipped reservoir, -1 for none
  virtual ~IHpMpContainer() = default;
};

}  // namespace gearloom
