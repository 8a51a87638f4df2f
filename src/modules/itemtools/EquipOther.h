// The item tool module: the split-tool mode, the item context-menu entries, the panel
// openers, a few event and hook answers, and the host of the scissors and rubbing tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ToolCursor.h"
#include "gearloom/modules/IEquipOther.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IOblen;
class ICadrix;
class IWardel;
class IItem;
class IConfigTable;
class CRequestBufferHost;
class CTipHost;
class CActorHost;
class CSkillDataHost;
class CItemFlagHost;
class CItemLockHost;
class CTableByNameHost;
class CEquipSkill;

namespace other {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipOther.cpp";
inline constexpr int kLineItemFlags = 540;
inline constexpr int kLineCadrix = 543;
inline constexpr int kLineFurther = 550;
inline constexpr int kLineWardel = 553;

inline constexpr int kSplitTool = 37100501;  // the equipment split tool's template
inline constexpr int kItemTextTable = 3;
inline constexpr size_t kToolCursorOffset = 63;  // the split tool's cursor name in its row

inline constexpr int kEventOpenWare = 78;      // "OnOpenWareDlg"
inline constexpr int kEventOpenSplitDlg = 70;  // "OnOpenEquipSplitDlg"
inline constexpr size_t kConfirmBytes = 512;

// Messages of "Oblen".
inline constexpr int kMsgFeeAboveMoney = 20013;
inline constexpr int kMsgNotEquipment = 20023;
inline constexpr int kMsgRefusesSplit = 20024;
inline constexpr int kMsgBagEmpty = 20025;
inline constexpr int kMsgToolUsed = 20110;
inline constexpr int kMsgUnbound = 20150;

// Kernel event pairs of this module alone.
inline constexpr EventPair OpenPanelCommand{3100, 2};
inline constexpr EventPair ActorUsedItem{2600, 1153};
inline constexpr EventPair OtherCommandRequest{2600, 1205};
inline constexpr EventPair UseItemRequest{2600, 1501};

// ItemMenu: 0 s32 count | 4 + 23108 i entry i. ItemMenuEntry: 0 s32 0 | 4 s32 command |
// 8 text (1024 bytes) | 1032 u8 0 | 23080 s32 text index | 23084 s32 7 | 23088 s32 0 |
// 23092 s32 0 | 23096 s32 3
inline constexpr size_t kMenuHeaderBytes = 4;
inline constexpr size_t kMenuEntryBytes = 23108;
inline constexpr size_t kMenuTextBytes = 1024;
inline constexpr int kFirstMenuCommand = 4000;
// No client menu holds this many entries: a larger count is a damaged menu, not room.
inline constexpr int32_t kMaxMenuEntries = 256;

// The split-tool mode: on, and the target chosen since it was entered.
struct SplitMode {
  bool on = false;
  bool targetChosen = false;
  ItemLocation target;
};

// Kept beside the singleton: the hosts found at start-up, the split-tool mode and its target,
// and the split tool's table row.
struct Shared {
  IQuorel* ui = nullptr;
  CRequestBufferHost* requests = nullptr;
  ITessen* items = nullptr;
  CTipHost* tips = nullptr;
  CActorHost* actors = nullptr;
  CSkillDataHost* skillData = nullptr;
  IOblen* messages = nullptr;
  CItemFlagHost* itemFlags = nullptr;
  ICadrix* tables = nullptr;
  CItemLockHost* further = nullptr;  // looked up, never used
  IWardel* wardel = nullptr;
  CTableByNameHost* tablesByName = nullptr;

  SplitMode split;
  bool cursorHeld = false;
  const uint8_t* splitToolRecord = nullptr;
  const char* gameState = nullptr;  // the host state the cursor upkeep acts in, from start-up
};
extern Shared g_shared;

// The fee's score of an equipment state: -1 for a quality outside 0..4 or a gem template
// that is missing; saturated at the int range.
int ItemScore(ITessen* items, const uint8_t* state);
// The split fee of the item a view shows; 0 when nothing can be scored.
int OperationCost(ITessen* items, IItem* view);

}  // namespace other

class CEquipOther final : public TModule<CEquipOther, IEquipOther> {
 public:
  static const EventMapEntry<CEquipOther> kEventMap[];

  bool CheckItem(int unused, int container, int cell) override;
  bool IsModeOn() override { return other::g_shared.split.on; }
  bool SetMode(bool on) override;
  bool IsSkillActive() override;
  void AddMenuEntries(void* menu, int itemId, bool flag, int currentKind) override;

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  int OnMouseMoved(const ModuleEvent& e);
  int OnOpenPanelCommand(const ModuleEvent& e);
  int OnActorUsedItem(const ModuleEvent& e);
  int OnItemPicked(const ModuleEvent& e);
  int OnItemUsedOnTarget(const ModuleEvent& e);
  int OnPickCancelled(const ModuleEvent& e);
  int OnMessageAnswered(const ModuleEvent& e);

  // What the hooks and script functions do.
  int ClickInSplitMode(int container, int cell);
  void ShowSplitConfirm(int container, int cell);
  void ConfirmSplit();
  void Finish(int n);
  // Panel n (1 to 7) through the owner, with no argument or with `arg` as its table says.
  void OpenPanel(int n, int arg);
  int OpenPanelByEvent(int index);

  // The scissors and rubbing tools, created at start and deleted at stop; null meanwhile.
  CEquipSkill* Skill() const { return m_skill; }
  const other::SplitMode& SplitState() const { return other::g_shared.split; }

 private:
  IConfigTable* m_menuTable = nullptr;
  CEquipSkill* m_skill = nullptr;
};

}  // namespace gearloom
