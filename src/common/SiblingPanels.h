// The panels the card panels exclude: the stone-split dialog and the refine dialog, found under
// the names the host created them with and asked through their own interfaces.
#pragma once

#include "gearloom/host/core.h"

namespace gearloom {

// True while the stone-split dialog or the refine dialog is open. A module missing, or found
// under the name but not of the expected kind, counts as closed; so does a missing manager.
bool CardPanelSiblingOpen(IModuleManager* manager);

}  // namespace gearloom
