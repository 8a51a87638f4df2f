// The five saved equipment suits: the server's list and the suit messages, the preview
// container with its dressed figure, the suit tabs and the shortcut bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/ByteRecord.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "gearloom/modules/IEquipSuitSystem.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IOblen;
class ICadrix;
class IImage;
class IEffect;
class IActor;
class IRenderObject;
class IItemContainer;
class IVarrow;
class IWidget;
class CPacketHost;
class CRenderHost;
class CActorHost;
class CTipHost;
class CClockHost;
class CViewRectHost;
class CEffectHost;
class CItemLockHost;
class CEntityHost;
class CIdPairHost;

namespace suits {

inline constexpr char kSourcePath[] = "GameLogic/Gearloom/EquipSuitSystem.cpp";
inline constexpr int kLineTables = 131;
inline constexpr int kLineViewRect = 134;
inline constexpr int kLineEffects = 137;
inline constexpr int kLineItemLock = 140;
inline constexpr int kLineEntities = 143;
inline constexpr int kLineActorWithoutModel = 1485;

inline constexpr int kSuitCount = 5;
inline constexpr int kPositions = 17;  // equipment positions 0..16
inline constexpr int kAvatarWidget = 39;
inline constexpr int kPreviewActorKind = 2;
inline constexpr int kPreviewActorType = 1001;

// The suit messages, built in a buffer of their own and sent as message type 8.
inline constexpr size_t kMessageBytes = 15210;
inline constexpr int kMessageType = 8;
inline constexpr uint8_t kCommandSave = 34;
inline constexpr uint8_t kCommandEquip = 35;
inline constexpr uint8_t kCommandRename = 36;
inline constexpr uint8_t kCommandList = 37;
inline constexpr size_t kSaveItemsOffset = 35;
inline constexpr size_t kMaxSaveItems = 255;

// The pending put of a bag item: operation 8 of service 6.
inline constexpr uint8_t kPutOperation = 8;
inline constexpr int kPutService = 6;

inline constexpr size_t kNameBytes = 32;
inline constexpr size_t kRenameLimit = 16;  // longest name the rename takes
inline constexpr size_t kTooltipNameLimit = 16;
inline constexpr size_t kLabelNameLimit = 17;

inline constexpr EventPair ServerMessage3{2700, 3};
inline constexpr EventPair ActorEvent103{3500, 103};
inline constexpr EventPair IgnoredEvent{4700, 2};

// SuitItemRecord, 13 bytes, the same in memory and in the messages:
//   0 u8 equipment position | 1 s32 template id | 5 u64 guid, low half first
struct SuitItemRecord {
  static constexpr size_t kBytes = 13;
  uint8_t position = 0;
  int32_t templateId = 0;
  uint64_t guid = 0;

  static SuitItemRecord Read(const ByteView& bytes, size_t offset);
  bool WriteTo(ByteWriter& out, size_t offset) const;
};

struct SuitRecord {
  int valid = 0;  // listed by the server or saved once; never cleared
  std::unordered_map<uint64_t, SuitItemRecord> items;
  int index = 0;
  char name[kNameBytes] = {};
  int shortcut = -1;  // shortcut bar slot 0..31, -1 = none
};

// The preview's actor and its model: the host's, only forgotten by the module.
struct PreviewActor {
  IActor* actor = nullptr;
  IRenderObject* model = nullptr;
  int actorId = 0;
};

// The last attempted put of a bag item into the preview.
struct PendingPut {
  int sourceCode = 0;
  int bagCell = 0;
  int targetContainer = 0;
  int position = 0;
};

// The hosts found at start, kept for the module's life.
struct Shared {
  IQuorel* ui = nullptr;
  CPacketHost* packets = nullptr;
  CRenderHost* render = nullptr;
  CActorHost* actors = nullptr;
  ITessen* items = nullptr;
  IOblen* messages = nullptr;
  CTipHost* tips = nullptr;
  CClockHost* clock = nullptr;
  ICadrix* tables = nullptr;
  CViewRectHost* viewRect = nullptr;
  CEffectHost* effects = nullptr;
  CItemLockHost* itemLocks = nullptr;
  CEntityHost* entities = nullptr;
  CIdPairHost* idPairs = nullptr;
};
extern Shared g_shared;

struct StateProbe;

}  // namespace suits

class CEquipSuitSystem final : public TModule<CEquipSuitSystem, IEquipSuitSystem> {
 public:
  static const EventMapEntry<CEquipSuitSystem> kEventMap[];

  CEquipSuitSystem();
  ~CEquipSuitSystem() override;
  virtual int SetSelectionEffectParam(int a);

  // IEquipSuitSystem
  int IsItemOwned(uint32_t guidLow, uint32_t guidHigh) override;
  int FindItem(uint32_t guidLow, uint32_t guidHigh, int* container, int* sub, int* cell,
               bool searchWorn) override;
  int SuitOfShortcut(int slot) override;
  void BindShortcut(int slot, int suit) override;
  int IsBagPutEnabled() override { return m_bagPutEnabled; }
  int GetLockState() override { return m_lockState; }
  int ActivateShortcut(int slot) override;
  int SendPendingPut() override;
  void SetPreviewVariant(int value) override;

  // Event handlers, in map order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: the preview's copies go
  int OnSuitServerMessage(const ModuleEvent& e);
  int DropPreviewActor(const ModuleEvent& e);
  int OnIgnoredEvent(const ModuleEvent& e);
  int RetryPendingPut(const ModuleEvent& e);

  // The preview and the requests (the hooks and script functions call them).
  void SelectSuit(int s);
  void LoadSuitIntoPreview(int s);
  void StorePreviewIntoSuit(int s);
  void SyncPreviewStates();
  void PutBagItemIntoSuit(int bagCell, int sourceContainer, int targetContainer, int position);
  void CopyWornIntoPreview();
  void ClearPreview();
  void RemoveFromPreview(int cell);
  void EnsurePreviewActor();
  void RefreshPreviewModel();
  void SendSaveSuit();
  void SendEquipSuitItems(int namedSuit = -1);
  void SendRenameSuit();
  void Rename(const char* name, size_t length);
  void Rotate(int mode, int degrees);
  void UnbindSlot(int slot);

  // Per-frame and tooltip hooks' work.
  void DrawSuitCell(void* record);
  int DrawAvatar(void* record, IWidget* widget);
  int WriteTooltip(void* record);

  void SetBagPutEnabled(bool on) { m_bagPutEnabled = on ? 1 : 0; }
  int CurrentSuit() const { return m_currentSuit; }
  // Made once the hosts are found, before the hooks that draw it are registered.
  void CreateSelectionEffect();
  IItemContainer* Preview() const;
  IVarrow* Items() const;

 private:
  friend struct suits::StateProbe;

  IImage* m_suitIcon = nullptr;
  IEffect* m_selectionEffect = nullptr;
  int m_previewAngle = 90;
  suits::PreviewActor m_preview;
  int m_bagPutEnabled = 0;
  int m_lockState = 0;
  suits::PendingPut m_pendingPut;
  char m_pendingName[suits::kNameBytes] = {};
  suits::SuitRecord m_suits[suits::kSuitCount];
  int m_currentSuit = 0;
  RequestPayload m_pendingPutPayload;

  // The place of the item with that guid: the worn equipment (when asked), then the bag.
  bool Locate(uint64_t guid, bool searchWorn, int* container, int* cell) const;
  // Sends one suit message from the buffer; nothing without the packet host.
  void SendMessage(const uint8_t* buffer);
  ModuleStartup Registrations() const;
  void ForgetUnshown();

  ImageSlot m_icon[1];
  // Entries the last load of each suit could not show; a store of that suit keeps them.
  std::vector<suits::SuitItemRecord> m_unshown[suits::kSuitCount];
};

}  // namespace gearloom
