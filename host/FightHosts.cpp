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
  return partCount;
}

int FightEntry::SumPartLevels(IFightPart** parts) {
  if (parts != m_lastParts) partsMatched = false;
  return partLevelSum;
}

int FightEntry::GetEntryAttr(int attribute) {
  return attribute == 121 ? attr121 : attribute == 122 ? attr122 : 0;
}

FightEntry& FightEntry::RecordValue(int32_t value) {
  hasRecord = true;
  detail::StoreLittleEndian(record.data() + 626, static_cast<uint32_t>(value), 4);
  return *this;
}

FightEntry& FightEntry::Name(const std::string& name) {
  hasInfo = true;
  const size_t n = name.size() < 43 ? name.size() : 43;  // the name ends before byte 60
  std::memset(info.data() + 16, 0, 44);
  std::memcpy(info.data() + 16, name.data(), n);
  return *this;
}

FightEntry& FightEntry::Bonus(uint8_t count, uint8_t b0, uint8_t b1, uint8_t b2) {
  hasInfo = true;
  info[60] = count;
  info[61] = b0;
  info[62] = b1;
  info[63] = b2;
  return *this;
}

IFightEntry* FightEntryHost::GetFightEntry(int index, int) {
  asked.push_back(index);
  auto it = entries.find(index);
  return it != entries.end() ? &it->second : nullptr;
}

}  // namespace standin
}  // namespace gearloom
