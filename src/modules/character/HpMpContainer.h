// The HP/MP reservoir: the equipped reservoir's display copy and bag lock, its put-on, take-off
// and refill requests with the server's replies, the automatic-refill switch and check, the
// globe gauges with their orbiting effect, the tooltip and the heal effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gearloom/modules/IHpMpContainer.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IVarrow;
class CActorHost;
class CRenderHost;
class ILumeth;
class CLuaTableHost;
class CReservoirAuxHost;
class IOblen;
class CRequestBufferHost;
class IHollin;
class IParvet;
class IBrevanFennic;
class ICadrix;
class IWardel;
class IImage;
class IEffect;
class IItemObject;

namespace reservoir {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/HpMpContainer.cpp";
inline constexpr int kLineHosts = 166;

inline constexpr int kDisplayContainer = 109;  // cell 0: the equipped reservoir's copy
inline constexpr int kGaugeGrid = 1810;        // 0 HP globe, 1 MP globe, 3 and 4 arc anchors
inline constexpr int kGaugeCells = 5;
inline constexpr int kReservoirTable = 100;
inline constexpr size_t kOrbitSecondsOffset = 28;  // u8 of the table row

inline constexpr int kTypeReservoir = 121;  // message type, also the NPC function
inline constexpr int kTypeNpcFunction = 31;
inline constexpr uint8_t kNpcFunctionCode = 100;
inline constexpr uint8_t kSubTakeOff = 3;
inline constexpr uint8_t kSubRefill = 4;
inline constexpr int kLockOpRefill = 6;

inline constexpr uint8_t kOpAutoRefill = 1;
inline constexpr uint8_t kOpPutOn = 2;
inline constexpr uint8_t kOpTakenOff = 3;
inline constexpr uint8_t kOpNpcRefill = 4;

inline constexpr int kRecordAutoSwitch = 55;
inline constexpr int kEventInfo = 550;           // "UpdateHpMpContainerInfo"
inline constexpr int kEventReserveSpent = 3300;  // ItemAttrChanged {3300, 27}
inline constexpr int kSubReserveSpent = 27;

inline constexpr int kMsgTakenOff = 55394;
inline constexpr int kMsgAutoRefilled = 55395;
inline constexpr int kMsgNpcRefilled = 55396;
inline constexpr int kMsgTakeOffWithout = 55397;
inline constexpr int kMsgRefillWithout = 55398;

inline constexpr uint32_t kRefillPeriod = 4000;  // ms between periodic checks
inline constexpr uint32_t kRefillDue = 3000;     // a check runs only below this

// Attributes of the four reserves, in state order.
enum Reserve : int { kHp = 0, kMp, kPetHp, kPetMp, kReserves };
inline constexpr int kFirstAttribute = 101;

inline constexpr size_t kTooltipBytes = 4096;

// Everything the module keeps, for the whole process: set at load, never reset by
// construction or destruction.
struct Shared {
  IQuorel* ui = nullptr;
  ITessen* items = nullptr;
  CActorHost* actors = nullptr;
  CRenderHost* render = nullptr;
  ILumeth* effects = nullptr;
  CLuaTableHost* luaTable = nullptr;
  CReservoirAuxHost* aux = nullptr;
  IOblen* messages = nullptr;
  CRequestBufferHost* requests = nullptr;
  IHollin* npcs = nullptr;
  IParvet* info = nullptr;
  IVarrow* system = nullptr;
  IBrevanFennic* entities = nullptr;
  ICadrix* tables = nullptr;
  IWardel* lock = nullptr;

  int bagSlot = -1;
  uint8_t autoRefill = 0;
  uint32_t refillTimer = kRefillPeriod;
  uint32_t orbitTime = 0;
  uint32_t orbitLeft[kReserves] = {};
  IImage* hpImage = nullptr;
  IImage* mpImage = nullptr;
  IEffect* orbitEffect = nullptr;
  int orbitHandle = 0;
  char tooltip[kTooltipBytes] = {};
};
extern Shared g_shared;

}  // namespace reservoir

class CHpMpContainer final : public TModule<CHpMpContainer, IHpMpContainer, IUpdateAble> {
 public:
  static const EventMapEntry<CHpMpContainer> kEventMap[];

  bool Equip(int bagCell, int silent) override;
  bool HasContainer() override { return reservoir::g_shared.bagSlot != -1; }
  void RequestSlotOp(int bagCell) override;
  void RequestNpcRefill() override;
  int GetGoldNeed(uint8_t priceSet) override;
  int GetReserveCur(int attribute) override;
  int GetBagSlot() override { return reservoir::g_shared.bagSlot; }
  int Update(uint32_t elapsedMs) override;

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: the equipped copy and its lock let go
  int OnReservoirReply(const ModuleEvent& e);
  int OnAutoRecoverSetting(const ModuleEvent& e);
  int OnReserveSpent(const ModuleEvent& e);

  int Unequip();
  void RequestAutoRefill();
  void AutoRefillCheck();
  IItemObject* GetReservoirItem();
  const uint8_t* GetReservoirState();
};

}  // namespace gearloom
