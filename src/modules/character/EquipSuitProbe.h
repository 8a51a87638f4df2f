// The suits module's state as the tests and benchmarks read and set it where no host call
// reaches it (a suit made current without loading the preview, a record changed in place).
// Not part of the library: only tests/ and bench/ include it.
#pragma once

#include "modules/character/EquipSuitSystem.h"

namespace gearloom {
namespace suits {

struct StateProbe {
  using Records = SuitRecord[kSuitCount];

  static Records& SuitsOf(CEquipSuitSystem& m) { return m.m_suits; }
  static int& CurrentSuitOf(CEquipSuitSystem& m) { return m.m_currentSuit; }
  static int& PreviewAngleOf(CEquipSuitSystem& m) { return m.m_previewAngle; }
  static int& LockStateOf(CEquipSuitSystem& m) { return m.m_lockState; }
  static const PreviewActor& PreviewOf(const CEquipSuitSystem& m) { return m.m_preview; }
  static const PendingPut& PendingPutOf(const CEquipSuitSystem& m) { return m.m_pendingPut; }
  static const char* PendingNameOf(const CEquipSuitSystem& m) { return m.m_pendingName; }
  static IEffect* SelectionEffectOf(const CEquipSuitSystem& m) { return m.m_selectionEffect; }
  static IImage*& SuitIconOf(CEquipSuitSystem& m) { return m.m_suitIcon; }
};

}  // namespace suits
}  // namespace gearloom
