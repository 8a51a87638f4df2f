#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

// The item tool module's own operations, after the seventeen common ones.
class IEquipOther : public IModule {
 public:
  // True for an unrestricted, unbound item at (container, cell), after the 20150 message.
  virtual bool CheckItem(int unused, int container, int cell) = 0;
  virtual bool IsModeOn() = 0;  // the split-tool mode is on
  // Switches the split-tool mode; true when it changed.
  virtual bool SetMode(bool on) = 0;
  virtual bool IsSkillActive() = 0;  // the scissors or the rubbing tool is in hand
  // Appends the item's command entries to the host's ItemMenu, whose room is the host's:
  //   0 s32 entry count | 4 + 23108 i: entry i
  // A count below 0 or above what a menu can hold adds nothing.
  virtual void AddMenuEntries(void* menu, int itemId, bool flag, int currentKind) = 0;
  virtual ~IEquipOther() = default;
};

}  // namespace gearloom
