#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gearloom/kernel.h"

namespace gearloom {

inline constexpr int kReputationCount = 100;

// The player's reputation values, index 0 to 99.
struct ReputationValues {
  int32_t values[kReputationCount];
};

// A row of the reputation table (host memory, read only):
//   0 s32 id (the table's key, the value's index) | 4 name, NUL-terminated within 1316 bytes |
//   1320 s32 attr | 1372 five levels of 36 bytes {char name[32]; s32 upper}, level 0 first
struct ReputationRow {
  static constexpr size_t kNameOffset = 4;
  static constexpr size_t kNameBytes = 1316;
  static constexpr size_t kAttrOffset = 1320;
  static constexpr size_t kLevelsOffset = 1372;
  static constexpr size_t kLevelBytes = 36;
  static constexpr size_t kLevelNameBytes = 32;
  static constexpr size_t kLevelUpperOffset = 32;
  static constexpr int kLevels = 5;
  static constexpr size_t kBytes = kLevelsOffset + kLevels * kLevelBytes;

  uint8_t bytes[kBytes];
};

using ReputationRowList = std::vector<const ReputationRow*>;

class IReputationSystem : public IModule {
 public:
  // Replaces all 100 values; nothing is posted or shown.
  virtual void SetValues(ReputationValues values) = 0;
  // The module's 100 values, valid for the module's life.
  virtual int32_t* GetValues() = 0;
  // The level text of a value of reputation id (1 to 99), in one buffer the next call
  // overwrites; for an unknown id or row the previous text (empty at first).
  virtual const char* GetLevelText(int id, int value) = 0;
  virtual int32_t GetValue(int index) = 0;  // 0 outside 0 to 99
  virtual int32_t GetRowAttr(int id) = 0;   // the first row of that id's attr, or -1
  // Appends every row the table gives, in row order; the number appended minus one (-1 for
  // none or without the table). The list is not emptied first.
  virtual int CollectRows(ReputationRowList& rows) = 0;
  virtual const ReputationRow* FindRow(int id) = 0;  // the first row of that id, or null
  virtual ~IReputationSystem() = default;
};

}  // namespace gearloom
