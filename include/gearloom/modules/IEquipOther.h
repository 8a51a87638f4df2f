#pragma once

#include <cstddef>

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
  // Adds the item's command entries to the host's ItemMenu of menuBytes bytes:
  //   0 s32 entry count | 4 + 23108 i: entry i
  // An entry that would end past menuBytes, or a negative count, adds nothing.
  virtual void AddMenuEntries(void* menu, size_t menuBytes, int itemId, bool flag,
                              int currentKind) = 0;
  virtual ~IEquipOther() = default;
};

}  // namespace gearloom
