// host.open's table: how other host code opens each module's panel, one row per module that
// has one.
#pragma once

#include <string>

#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

class Scenario;

// Opens the panel of the module of that name with `arg` as the host does: through the
// module's own operation, or by choosing the NPC service that opens it. False when the module
// is not there, has no row or no panel for that argument.
bool OpenPanel(Scenario& s, const std::string& module, Param arg);

}  // namespace standin
}  // namespace gearloom
