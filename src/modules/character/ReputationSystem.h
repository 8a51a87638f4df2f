// Reputation values: the hundred values the server updates one by one, their change and level
// messages, the level effect on the player, and the level texts of the reputation table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gearloom/modules/IReputationSystem.h"

namespace gearloom {

class CActorHost;
class CEntityHost;
class CEffectHost;
class IQuorel;
class CPacketHost;
class CRenderHost;
class IOblen;
class CTableByNameHost;
class IConfigTable;

namespace reputation {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/ReputationSystem.cpp";
inline constexpr int kLineActorHost = 113;
inline constexpr int kLineEntityHost = 116;
inline constexpr int kLineEffectHost = 119;
inline constexpr int kLineQuorel = 122;
inline constexpr int kLinePacketHost = 124;
inline constexpr int kLineRenderHost = 127;
inline constexpr int kLineOblen = 130;
inline constexpr int kLineTableHost = 133;
inline constexpr int kLineTable = 158;

inline constexpr int kRecordKind = 20;
// Kind-20 record (p2 of RecordUpdate):
//   0 u8 kind | 1 s16 index | 3 s32 new value | 10251 u16 guard, the record counts only at 0
inline constexpr size_t kRecordGuardOffset = 10251;
inline constexpr size_t kRecordBytes = kRecordGuardOffset + 2;

inline constexpr int kMsgChanged = 22400;
inline constexpr int kMsgLevelReached = 22401;
inline constexpr int kEventChanged = 4600;  // ReputationChanged {4600, 3}
inline constexpr int kSubChanged = 3;
inline constexpr int kSubLevelReached = 2;  // ReputationLevelReached {4600, 2}

inline constexpr size_t kLevelTextBytes = 261;

// Kept beside the singleton: only hosts, looked up again at every start.
struct Shared {
  // Hosts, found at ModuleStart.
  CActorHost* actors = nullptr;
  CEntityHost* entities = nullptr;
  CEffectHost* effects = nullptr;
  IQuorel* quorel = nullptr;
  CPacketHost* packets = nullptr;
  CRenderHost* render = nullptr;
  IOblen* oblen = nullptr;
  CTableByNameHost* tablesByName = nullptr;
};
extern Shared g_shared;

// The level text every caller shares; byte 260 stays 0.
extern char g_levelText[kLevelTextBytes];

}  // namespace reputation

class CReputationSystem final : public TModule<CReputationSystem, IReputationSystem> {
 public:
  static const EventMapEntry<CReputationSystem> kEventMap[];

  void SetValues(ReputationValues values) override;
  int32_t* GetValues() override { return m_values; }
  const char* GetLevelText(int id, int value) override;
  int32_t GetValue(int index) override;
  int32_t GetRowAttr(int id) override;
  int CollectRows(ReputationRowList& rows) override;
  const ReputationRow* FindRow(int id) override;

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  int OnReputationUpdate(const ModuleEvent& e);

 private:
  const ReputationRow* LookupRow(int id) const;
  void PlayLevelEffect();

  int32_t m_values[kReputationCount] = {};
  IConfigTable* m_table = nullptr;
};

}  // namespace gearloom
