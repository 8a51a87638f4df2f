/*
 * Answers the fighting interfaces from plain fields that a test sets. An entry's record and its
 * information are byte blocks that stay hidden behind null until a setter first writes them, and
 * the setters return the entry so calls can be chained. GetParts and SumPartLevels share the last
 * array pointer, which shows whether the sum was asked for the array that was just filled.
 */
#include "FightHosts.h"

#include <cstring>

#include "gearloom/detail/bytes.h"

namespace gearloom {
namespace standin {

int FightEntry::GetParts(IFightPart** parts) {
  m_lastParts = parts;
  if (parts != nullptr) {
    // Any distinct non-null pointers will do: the library only hands them back.
    for (int i = 0; i < partCount && i < kMaxParts; ++i)
      parts[i] = reinterpret_cast<IFightPart*>(&stats[i % 4]);
  }
  // Null parts gives the count alone, and the count may exceed the number of pointers written.
  return partCount;
}

int FightEntry::SumPartLevels(IFightPart** parts) {
  // Nothing sets the flag back to true, so one mismatch stays visible.
  if (parts != m_lastParts) partsMatched = false;
  return partLevelSum;
}

int FightEntry::GetEntryAttr(int attribute) {
  return attribute == 121 ? attr121 : attribute == 122 ? attr122 : 0;
}

FightEntry& FightEntry::RecordValue(int32_t value) {
  hasRecord = true;
  detail::StoreLittleEndian(record.data() + FightEntryRecordAt::kValue,
                            static_cast<uint32_t>(value), 4);
  return *this;
}

FightEntry& FightEntry::Name(const std::string& name) {
  hasInfo = true;
  // The name keeps its NUL before the bonus count.
  constexpr size_t kLongest = FightEntryInfoAt::kNameBytes - 1;
  const size_t n = name.size() < kLongest ? name.size() : kLongest;
  std::memset(info.data() + FightEntryInfoAt::kName, 0, FightEntryInfoAt::kNameBytes);
  std::memcpy(info.data() + FightEntryInfoAt::kName, name.data(), n);
  return *this;
}

FightEntry& FightEntry::Bonus(uint8_t count, uint8_t b0, uint8_t b1, uint8_t b2) {
  hasInfo = true;
  info[FightEntryInfoAt::kBonusCount] = count;
  info[FightEntryInfoAt::kBonus] = b0;
  info[FightEntryInfoAt::kBonus + 1] = b1;
  info[FightEntryInfoAt::kBonus + 2] = b2;
  return *this;
}

IFightEntry* FightEntryHost::GetFightEntry(int index, int) {
  asked.push_back(index);
  auto it = entries.find(index);
  return it != entries.end() ? &it->second : nullptr;
}

}  // namespace standin
}  // namespace gearloom
