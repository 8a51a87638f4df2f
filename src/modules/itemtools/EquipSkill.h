// The scissors and rubbing tools: armed from the pick, a target chosen with a numbered
// confirmation, and the tool message sent through the safety-lock check once it is answered
// yes. The item tool module creates the object and forwards its events and hooks to it.
#pragma once

#include "gearloom/kernel.h"

namespace gearloom {

namespace skill {

inline constexpr int kScissorsMode = 1;
inline constexpr int kRubbingMode = 2;
inline constexpr int kLockOperation = 21;

// Messages of "Oblen".
inline constexpr int kMsgEmptyBag = 20829;
inline constexpr int kMsgNoSkill = 51003;
inline constexpr int kMsgScissorsNotEquipment = 51004;
inline constexpr int kMsgRubSkilled = 51005;
inline constexpr int kMsgRubUnskilled = 51006;
inline constexpr int kMsgRubNotEquipment = 51007;
inline constexpr int kMsgWorn = 51008;
inline constexpr int kMsgCutSkill = 51009;
inline constexpr int kMsgBlocked = 51025;

// A confirmed use: where the tool and the target lie, -1 until a target is chosen.
struct PendingUse {
  int toolContainer = -1;
  int toolCell = -1;
  int toolExtra = -1;
  int targetContainer = -1;
  int targetCell = -1;
  int targetExtra = -1;
};

// Module-wide for the whole process: the two pending uses and, for each tool, the
// confirmation it awaits (0: none). Each question waits for its own answer.
struct Pending {
  PendingUse scissors;
  PendingUse rubbing;
  int scissorsAwaited = 0;
  int rubbingAwaited = 0;
};
extern Pending g_pending;

// The tool in the hand: its mode, template and where it lies (-1 while none is armed).
struct Tool {
  bool armed = false;
  int mode = 0;
  int templateId = 0;
  int container = -1;
  int cell = -1;
  int extra = -1;
};

}  // namespace skill

class CEquipSkill final : public CSingleton<CEquipSkill> {
 public:
  virtual ~CEquipSkill() = default;

  // The events CEquipOther forwards, in its event-map order.
  int OnToolPicked(const ModuleEvent& e);
  int OnToolUsed(const ModuleEvent& e);
  void Disarm();
  int OnToolAnswer(const ModuleEvent& e);

  // What CEquipOther's hooks and handlers do.
  void ApplyCursor();
  void ApplyCursorInHook();
  bool IsSkillActive() const { return m_tool.armed; }
  const skill::Tool& ArmedTool() const { return m_tool; }

 private:
  bool PickScissorsTarget(int container, int cell);
  bool PickRubbingsTarget(int container, int cell);
  void SendScissorsRequest() { Send(skill::g_pending.scissors); }
  void SendRubbingsRequest() { Send(skill::g_pending.rubbing); }
  // The checks both tools make first; false when the target cannot be chosen now.
  bool MayChoose();
  void Send(skill::PendingUse& use);
  skill::PendingUse UseOn(int container, int cell) const;

  skill::Tool m_tool;
};

}  // namespace gearloom
