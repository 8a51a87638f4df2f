// The item tool module's state as the tests read and set it where no host call reaches it (the
// split-tool mode, the armed scissors or rubbing tool, a host gone after start-up, the state as
// at load). Not part of the library: only tests/ include it.
#pragma once

#include "modules/itemtools/EquipOther.h"
#include "modules/itemtools/EquipSkill.h"

namespace gearloom {
namespace other {

struct StateProbe {
  // The process's state as at load, before any module of the class was made.
  static void ResetToLoad() {
    g_shared = Shared{};
    skill::g_pending = skill::Pending{};
  }
  static const SplitMode& SplitOf() { return g_shared.split; }
  static const skill::Tool& ArmedToolOf(const CEquipSkill& s) { return s.m_tool; }
  // The scissors' and the rubbing's uses waiting for their answer.
  static const skill::Pending& PendingUses() { return skill::g_pending; }
  static void ClearPendingUses() { skill::g_pending = skill::Pending{}; }
  // The message host is gone (null) or back.
  static void SetMessageHost(IOblen* host) { g_shared.oblen = host; }
};

}  // namespace other
}  // namespace gearloom
