/*
 * Tells whether a competing dialog is open by finding both modules by name and casting each to its
 * interface.
 */
#include "common/SiblingPanels.h"

#include "common/Descramble.h"
#include "gearloom/modules/IEquipRefine.h"
#include "gearloom/modules/IStoneSplit.h"

namespace gearloom {

bool CardPanelSiblingOpen(IModuleManager* manager) {
  if (manager == nullptr) return false;
  // Both are looked up before either is asked.
  auto* split = dynamic_cast<IStoneSplit*>(manager->FindModule(GL_STORED("StoneSplit")));
  auto* refine = dynamic_cast<IEquipRefine*>(manager->FindModule(GL_STORED("EquipRefine")));
  // The refine dialog is asked only when the split dialog is missing or closed.
  return (split != nullptr && split->IsOpen()) || (refine != nullptr && refine->IsOpen() != 0);
}

}  // namespace gearloom
