#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

class IItemObject;

class IFightingCapabilitySystem : public IModule {
 public:
  // The score: clears the positions 0 to 13 and the entry powers, sums the five parts and
  // splits the score into its decimal digits.
  virtual int ComputeTotal() = 0;
  virtual int CharacterPart() = 0;  // level + first fighting value / 20 + second value
  virtual int EquipmentPart() = 0;  // the worn items' values
  // The value of skill category 0, 1, 2, 3 or 6 (category 1 always gives 0); 0 for others.
  virtual int CategoryValue(int category) = 0;
  virtual int CategoryPart() = 0;  // categories 6, 3, 2 and 0
  virtual int EntriesPart() = 0;   // every fighting entry's value
  // An item's value: with detail, its own values and its gems, else its gems alone; group is
  // -1 for the player's worn item, 0 to 4 for a group member's.
  virtual int ItemValue(IItemObject* item, int detail, int group) = 0;
  // The value of the fighting entry at index; the out values (null is allowed) get 0, the
  // sub-count and level terms, and the entry's power.
  virtual int EntryValue(int index, int* first, int* second, int* third) = 0;
  virtual int Refresh() = 0;  // recomputes the score and rebuilds the breakdown list; 0
  virtual ~IFightingCapabilitySystem() = default;
};

}  // namespace gearloom
