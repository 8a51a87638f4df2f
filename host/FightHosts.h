// The stand-in's fighting hosts: entries by index with every value the capability score reads,
// the two fighting values and the cursor position.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HostModule.h"
#include "common/FightRecords.h"
#include "gearloom/host/hosts.h"

namespace gearloom {
namespace standin {

class FightEntry final : public IFightEntry {
 public:
  static constexpr size_t kRecordBytes = FightEntryRecordAt::kBytes;
  static constexpr size_t kInfoBytes = FightEntryInfoAt::kBytes;

  int GetParts(IFightPart** parts) override;
  int GetEntryId() override { return id; }
  int SumPartLevels(IFightPart** parts) override;
  int GetEntryStat(int k) override {
    statCalls.push_back(k);
    return k >= 1 && k <= 4 ? stats[k - 1] : 0;
  }
  const uint8_t* GetEntryRecord() override { return hasRecord ? record.data() : nullptr; }
  int GetEntryPower() override { return power; }
  int GetEntryAttr(int attribute) override;
  const uint8_t* GetEntryInfo() override { return hasInfo ? info.data() : nullptr; }

  // Set-up: the record's value, the name and the bonus bytes of the information.
  FightEntry& RecordValue(int32_t value);
  FightEntry& Name(const std::string& name);
  FightEntry& Bonus(uint8_t count, uint8_t b0, uint8_t b1, uint8_t b2);

  int id = 0;
  int partCount = 0;     // what GetParts answers; it fills at most six
  int partLevelSum = 0;  // what SumPartLevels answers
  int stats[4] = {};     // GetEntryStat 1 to 4
  int power = 0;
  int attr121 = 0;
  int attr122 = 0;
  bool hasRecord = false;
  bool hasInfo = false;
  std::vector<uint8_t> record = std::vector<uint8_t>(kRecordBytes, 0);
  std::vector<uint8_t> info = std::vector<uint8_t>(kInfoBytes, 0);
  bool partsMatched = true;    // SumPartLevels was given the array GetParts filled
  std::vector<int> statCalls;  // every GetEntryStat, in order

 private:
  IFightPart** m_lastParts = nullptr;
};

class FightEntryHost final : public HostModule<CFightEntryHost> {
 public:
  IFightEntry* GetFightEntry(int index, int) override;
  FightEntry& Add(int index) { return entries[index]; }
  std::map<int, FightEntry> entries;
  std::vector<int> asked;  // every index asked for, in order
};

class FightValueHostA final : public HostModule<CFightValueHostA> {
 public:
  int GetFightValueA() override { return value; }
  int value = 0;
};

class FightValueHostB final : public HostModule<CFightValueHostB> {
 public:
  int GetFightValueB() override { return value; }
  int value = 0;
};

class CursorPosHost final : public HostModule<AdjustedHost<CCursorPosHost>> {
 public:
  void GetCursorPos(int* px, int* py) override {
    if (px != nullptr) *px = x;
    if (py != nullptr) *py = y;
  }
  int x = 0, y = 0;
};

}  // namespace standin
}  // namespace gearloom
