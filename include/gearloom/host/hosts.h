// The smaller host modules. Each interface lists the operations the library calls, in the
// host's interface order; callers add theirs in that order.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - Every object a host returns (actor, component, skill, buffer, text) is the host's: use it
//   within the current event or callback and keep no pointer to it across events. The send
//   buffer is filled and sent in one go. An effect from CreateEffect is the caller's to release.
// - Null means "none": no such actor, skill or entry, or the host cannot give one now.
// - An int result is the host's status; the library reads it only where a comment below
//   says what it means (CanEnter, counts, ids). The send operations' results are not read.
//
// Most hosts extend IModule. The adjusted ones (marked below) do not: the host object
// derives first from its own interface and second from IModule, so the IModule that
// FindModule returns is converted back (see AdjustedHost and HostCast).
#pragma once

#include <cstdint>
#include <type_traits>

#include "gearloom/kernel.h"

struct lua_State;

namespace gearloom {

class IActor;
class IEffect;
class IStateComponent;

// The host object behind an adjusted host: its own interface first, IModule second.
template <class I>
class AdjustedHost : public I, public IModule {};

// "Oblen": system messages.
class IOblen : public IModule {
 public:
  virtual void ShowSystemMessage(int id, Param zero) = 0;  // the host's message of that id
  // The host's message `id` shown with the formatted values (kind 0, 1 or 6).
  virtual void ShowFormattedMessage(int kind, int id, const char* format, ...) = 0;
  // The rising number over an actor (kind 13 HP, 14 MP) at a screen position {x, y}, copied
  // during the call.
  virtual void ShowFloatingNumber(int kind, int zero, int amount, int* position, IActor* actor,
                                  int zero2) = 0;
};

// "Wardel": item safety lock.
class IWardel : public IModule {
 public:
  // Sends the buffer's message of `type` when the lock allows operation `op`; type 0 with no
  // buffer only asks, and the answer comes as LockOperationGranted. The result is not read.
  virtual int SendWithLockCheck(int op, int type, void* buffer, int one, int value,
                                int minusOne) = 0;
};

// "Parvet": information lines and choice dialogs.
class IParvet : public IModule {
 public:
  virtual void AddInfoLine(int kind, const char* format, ...) = 0;  // one formatted line
  // Returns at once; the answer comes as ChoiceSelected, ChoiceConfirmed or ChoiceCancelled
  // with dialogId in p1 and the option (1 = first) in p2.
  virtual void ShowChoiceDialog(const char* question, const char* first, const char* second,
                                int dialogId) = 0;
};

// "Lumeth": effects (adjusted).
class ILumeth {
 public:
  virtual IEffect* CreateEffect(const char* file, int a, int b, double c, int d, int e) = 0;
  // The handle of the effect now playing; it stays valid until StopEffect.
  virtual int PlayEffect(IEffect* effect, int a, int b, int c) = 0;
  virtual void MoveEffect(int handle, int x, int y) = 0;  // screen position of its centre
  virtual void StopEffect(int handle) = 0;                // -1 and unknown handles do nothing

 protected:
  ~ILumeth() = default;
};

// An effect object; the one who created it releases it.
class IEffect {
 public:
  virtual void Release() = 0;
  // The user-interface effects of CEffectHost::CreateUIEffect: a parameter of the effect's
  // own, where it is drawn (screen pixels) and one draw there on the current surface.
  virtual void SetEffectParam(int value) = 0;
  virtual void SetEffectPosition(int x, int y) = 0;
  virtual void DrawEffect() = 0;

 protected:
  virtual ~IEffect() = default;
};

// The playable side of an effect: dynamic_cast from an IEffect, null when it cannot play.
class IEffectFunc {
 public:
  virtual void Prepare() = 0;  // once, before the effect is played

 protected:
  virtual ~IEffectFunc() = default;
};

// "Brevan.Soltra": actors (adjusted); looked up, never called.
class IBrevanSoltra {
 protected:
  ~IBrevanSoltra() = default;
};

// "Brevan.Fennic": entities (adjusted).
class IBrevanFennic {
 public:
  // The effect plays on the actor the anchor belongs to; the host owns it from then on.
  virtual void AttachEffect(IEffect* effect, Param anchor) = 0;

 protected:
  ~IBrevanFennic() = default;
};

// "Hollin": NPCs.
class IHollin : public IModule {
 public:
  virtual int GetDialogNpcId() = 0;  // id of the NPC the player talks to
};

// Hosts found by stored scrambled names.

class CRequestBufferHost : public IModule {
 public:
  virtual uint8_t* GetSendBuffer() = 0;  // the shared buffer, filled in place before SendBuffer
  // Sends the buffer's message of `type` (size 10000); the result is not read.
  virtual int SendBuffer(int type, int size, Param a, Param b) = 0;
  // Asks the server to turn the reservoir's automatic refill on or off; the answer comes as
  // a RecordUpdate of kind 55.
  virtual void RequestAutoSwitch(int zero, int on, int mode) = 0;
  virtual void ResetAutoSwitch(int zero) = 0;  // forgets a switch request under way
};

class CTipHost : public IModule {
 public:
  virtual void ShowTip(const char* text) = 0;  // a short refusal or hint text
  // Asks the question with two options; the answer comes as ChoiceSelected, then
  // ChoiceConfirmed or ChoiceCancelled, with p1 = dialogId and p2 = the option (1 = first).
  virtual void ShowChoiceDialog(const char* question, const char* first, const char* second,
                                int dialogId) = 0;
};

// An actor's activity-state component (repairing 2, refining 3, ...).
class IStateComponent {
 public:
  virtual int CanEnter(int state, Param a, Param b, Param c,
                       Param d) = 0;  // non-zero: may enter now
  virtual int EnterState(int state, Param a, Param b, Param c, Param d) = 0;
  virtual int LeaveState(int state) = 0;
  virtual int TestState(int state) = 0;  // non-zero: the state's test passes (embroidery: 49)

 protected:
  ~IStateComponent() = default;
};

// The model an actor is drawn with. Appearance values a and b are the actor's looks.
class IRenderObject {
 public:
  virtual void SetModelBody(int a, int b) = 0;       // the bare body of those looks
  virtual void ClearModelPart(int part, int b) = 0;  // part 0..16 shows nothing worn
  // Shows an equipment (its ItemTemplate bytes, host memory) at its refine level.
  virtual void AttachModelEquipment(const uint8_t* itemTemplate, int b, int a, int refine) = 0;
  virtual void GetModelPosition(float* x, float* y) = 0;
  virtual float GetModelAngle() = 0;  // degrees
  virtual void SetModelPosition(float x, float y) = 0;
  virtual void SetModelAngle(float degrees) = 0;
  virtual void SetModelFlag(int flag) = 0;  // 0 while drawn into a widget, 1 in the world
  // Draws the model on the current surface at its position.
  virtual void DrawModel(int a, int b, int c, int d, float degrees) = 0;
  // The model's box on the screen: four ints (box[3] its height above the actor's position).
  virtual void GetScreenBox(int32_t* box, int one) = 0;

 protected:
  ~IRenderObject() = default;
};

// A render object's second interface (dynamic_cast from IRenderObject): where effects attach.
class IEffectAnchors {
 public:
  virtual Param GetEffectAnchor(int a, int b, int c, int d) = 0;

 protected:
  virtual ~IEffectAnchors() = default;
};

class IActor {
 public:
  virtual IStateComponent* GetStateComponent() = 0;         // null when the actor has none
  virtual int GetActorAttr(int attribute, Param zero) = 0;  // attribute 103: the level
  virtual int GetAppearanceA() = 0;
  virtual int GetAppearanceB() = 0;
  virtual void SetAppearanceA(int value) = 0;
  virtual void SetAppearanceB(int value) = 0;
  virtual IRenderObject* GetRenderObject() = 0;  // null while the actor has no model
  virtual int GetActorId() = 0;                  // the actor's id in the world
  virtual void GetPosition(int32_t* xy) = 0;     // writes {x, y} on the screen

 protected:
  ~IActor() = default;
};

// Adjusted.
class CActorHost {
 public:
  virtual IActor* GetActor(int actorId) = 0;  // the actor of that id, or null
  virtual IActor* GetLocalPlayer() = 0;       // the local player, or null
  virtual int NewActorId() = 0;               // a fresh id; 1 or more when usable
  // A new actor the host owns (kind 2, type 1001: a preview figure), or null.
  virtual IActor* CreateActor(int actorId, int kind, int type, int appearanceA, int appearanceB,
                              int zero) = 0;
  virtual bool IsActionBlocked() = 0;  // true while the player may not use an item
  virtual IActor* GetPet() = 0;        // the player's pet, or null

 protected:
  ~CActorHost() = default;
};

// Adjusted.
class CEffectHost {
 public:
  virtual IEffect* CreateEffect(const char* name, int a, int b, double c, int d, int e) = 0;
  // An effect drawn on the user interface, offset by the two ints at `offset` (copied during
  // the call); the caller keeps it. Null when it cannot be made.
  virtual IEffect* CreateUIEffect(const char* name, const int* offset, int a, int b,
                                  uint32_t colour) = 0;

 protected:
  ~CEffectHost() = default;
};

// A flat image the entity host draws under figures.
class ISprite {
 public:
  virtual void DrawSprite(int x, int y, int zero) = 0;

 protected:
  ~ISprite() = default;
};

// Adjusted.
class CEntityHost {
 public:
  virtual ISprite* GetPlatformSprite() = 0;  // the platform under a preview figure, or null
  // The effect plays on the actor the anchor belongs to; the host owns it from then on.
  virtual void AttachEffect(IEffect* effect, Param anchor) = 0;

 protected:
  ~CEntityHost() = default;
};

// Adjusted.
class CSkillDataHost {
 public:
  // The skill data record of id skill id * 1000 + level (SkillDataRecord bytes), or null.
  virtual const uint8_t* GetSkillRecord(int recordId) = 0;
  // The item the next UseItemRequest {2600, 1501} uses and where it lies; extra is -1.
  virtual void SetUseItemId(int templateId) = 0;
  virtual void SetUseContainer(int container) = 0;
  virtual void SetUseCell(int cell) = 0;
  virtual void SetUseExtra(int extra) = 0;

 protected:
  ~CSkillDataHost() = default;
};

// Adjusted.
class CClockHost {
 public:
  virtual uint32_t GetTime() = 0;  // milliseconds growing with real time, wrapping at 2^32

 protected:
  ~CClockHost() = default;
};

// One of the player's skills, as CSkillHost hands it out.
class ISkill {
 public:
  virtual int GetSkillLevel() = 0;            // the player's level of the skill
  virtual int GetSkillDataId() = 0;           // id of the data record of that level
  virtual const uint8_t* GetSkillData() = 0;  // SkillDataRecord bytes of that level, or null

 protected:
  ~ISkill() = default;
};

class CLuaTableHost : public IModule {
 public:
  // Sets key = value on the table at stack index `index` (-1: the top).
  virtual void SetField(lua_State* L, const char* key, int value, int index) = 0;
};
// One row of a skill category as CSkillHost writes it (40 bytes): the key the host fills, a
// value the caller fills, and 32 bytes the caller clears and never reads.
struct CategoryRow {
  int32_t key;
  int32_t value;
  uint8_t reserved[32];
};
static_assert(sizeof(CategoryRow) == 40, "CategoryRow is the host's 40-byte row");

class CSkillHost : public IModule {
 public:
  virtual ISkill* GetSkill(int skillId, int one, int zero) = 0;  // null: the player lacks it
  // Writes the rows of a category (0, 1, 2, 3 or 6) and returns how many; never more than the
  // caller's array holds for it (18, 8, 19, 9, 40). *count gets a value of the host's own.
  virtual int GetRows(int category, CategoryRow* rows, int* count) = 0;
};
class CCounterHostA : public IModule {
 public:
  virtual int GetValueOf(int skillId) = 0;  // the family's value of a family skill
  virtual int GetLevelOf(int skillId) = 0;  // the family skill's level (0 without it)
};
class CCounterHostB : public IModule {
 public:
  virtual int GetOwnPoints() = 0;  // the player's third-resource points
};
class CItemFlagHost : public IModule {
 public:
  // True when the item id carries the menu flag of that menu kind.
  virtual bool HasItemFlag(int itemId, int kind) = 0;
};
class CExchangeGateHost : public IModule {
 public:
  virtual bool CheckGate(int check) = 0;  // check 4: the exchange may take and give back its source
};
class CPacketHost : public IModule {
 public:
  // Sends a message of `type` from the caller's buffer, copied during the call.
  virtual int SendPacket(int zero, int type, const uint8_t* buffer, int size, int a, int b) = 0;
};
class CItemLockHost : public IModule {
 public:
  // Non-zero while the bag item of `cell` is held and must not be moved.
  virtual uint8_t CheckItemLock(int zero, int one, int cell) = 0;
};
// A part of a fighting entry: only handed back to the entry that gave it.
class IFightPart;

// One fighting entry, borrowed from CFightEntryHost for the call.
class IFightEntry {
 public:
  static constexpr int kMaxParts = 6;
  // Fills parts (kMaxParts pointers) and returns how many it holds.
  virtual int GetParts(IFightPart** parts) = 0;
  virtual int GetEntryId() = 0;
  virtual int SumPartLevels(IFightPart** parts) = 0;  // over the parts GetParts gave
  virtual int GetEntryStat(int k) = 0;                // k = 1 to 4
  // The entry's record (s32 at 626 is its value), or null.
  virtual const uint8_t* GetEntryRecord() = 0;
  virtual int GetEntryPower() = 0;
  virtual int GetEntryAttr(int attribute) = 0;  // 121 or 122
  // The entry's information, or null: 16 name, NUL-terminated | 60 u8 bonus count |
  // 61 three u8 bonus values.
  virtual const uint8_t* GetEntryInfo() = 0;

 protected:
  ~IFightEntry() = default;
};

class CFightEntryHost : public IModule {
 public:
  virtual IFightEntry* GetFightEntry(int index, int zero) = 0;  // null: no entry at index
};
class CFightValueHostA : public IModule {
 public:
  virtual int GetFightValueA() = 0;
};
class CFightValueHostB : public IModule {
 public:
  virtual int GetFightValueB() = 0;
};

// Adjusted.
class CViewRectHost {
 public:
  // Four ints, host memory; the first two are the view's offset on the screen. Null when
  // there is no view.
  virtual const int32_t* GetViewRect() = 0;

 protected:
  ~CViewRectHost() = default;
};

// Adjusted.
class CIdPairHost {
 public:
  virtual void GetIdPair(int* a, int* b) = 0;  // the two ids the packet host sends with

 protected:
  ~CIdPairHost() = default;
};

// Adjusted.
class CCursorPosHost {
 public:
  virtual void GetCursorPos(int* x, int* y) = 0;  // the screen position of the cursor

 protected:
  ~CCursorPosHost() = default;
};

class CReservoirAuxHost : public IModule {};  // looked up by the reservoir, never called

// Whether a host interface is an adjusted one: it does not extend IModule.
template <class H>
inline constexpr bool kIsAdjustedHost = !std::is_base_of<IModule, H>::value;

// The host interface behind a found module: a null stays null, and an adjusted host is
// converted through its host object (never a shifted null).
template <class H>
H* HostCast(IModule* found) {
  if (found == nullptr) return nullptr;
  if constexpr (kIsAdjustedHost<H>) {
    return static_cast<H*>(static_cast<AdjustedHost<H>*>(found));
  } else {
    return static_cast<H*>(found);
  }
}

}  // namespace gearloom
