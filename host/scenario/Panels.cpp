#include "Panels.h"

#include <cstddef>

#include "Scenario.h"
#include "gearloom/modules/IEquipAttrMerge.h"
#include "gearloom/modules/IEquipAttrRepair.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "gearloom/modules/IEquipEmbroider.h"
#include "gearloom/modules/IEquipGodBlessCast.h"
#include "gearloom/modules/IEquipRefine.h"
#include "gearloom/modules/IEquipSplit.h"

namespace gearloom {
namespace standin {

namespace {

// The module's own operation, given the argument.
template <class I>
bool WithArgument(Scenario&, IModule* module, Param arg) {
  I* panel = dynamic_cast<I*>(module);
  if (panel == nullptr) return false;
  panel->OpenPanel(static_cast<uint8_t>(arg));
  return true;
}
// The module's own operation, which takes none.
template <class I>
bool WithoutArgument(Scenario&, IModule* module, Param) {
  I* panel = dynamic_cast<I*>(module);
  if (panel == nullptr) return false;
  panel->OpenPanel();
  return true;
}
// The NPC service chosen that opens the panel; the argument picks one of the services.
template <class I, int... kServices>
bool ByNpcService(Scenario& s, IModule* module, Param arg) {
  static constexpr int services[] = {kServices...};
  constexpr Param count = sizeof services / sizeof services[0];
  if (dynamic_cast<I*>(module) == nullptr || arg < 0 || arg >= count) return false;
  const int service = services[arg];
  s.Begin("  npc service " + std::to_string(service));
  s.Result(s.host.core.manager.Deliver(NpcServiceChosen.event, NpcServiceChosen.sub, 0, service));
  return true;
}

// The modules whose panels the host opens. The lock tool's and the stone split's dialogs open
// when their tool is used on an item (host.pick, host.useOn); the exchange's grid is the
// host's own trader dialog.
const struct {
  const char* module;
  bool (*open)(Scenario&, IModule*, Param arg);
} kPanels[] = {
    {"EquipRefine", &WithArgument<IEquipRefine>},            // 1 a family refine
    {"EquipCardCompose", &WithArgument<IEquipCardCompose>},  // the mode
    {"EquipCardDecompose", &WithoutArgument<IEquipCardDecompose>},
    {"EquipBeset", &WithoutArgument<IEquipBeset>},
    {"EquipAttrRepair", &ByNpcService<IEquipAttrRepair, 83>},
    {"EquipAttrMerge", &ByNpcService<IEquipAttrMerge, 121>},
    {"EquipGodBlessCast", &ByNpcService<IEquipGodBlessCast, 90>},
    {"EquipSplit", &ByNpcService<IEquipSplit, 61, 60>},  // 0 the refine split, 1 the material's
    {"EquipEmbroider", &ByNpcService<IEquipEmbroider, 105, 106, 107>},  // the dialog's mode
};

}  // namespace

bool OpenPanel(Scenario& s, const std::string& module, Param arg) {
  for (const auto& row : kPanels)
    if (module == row.module)
      return row.open(s, s.host.core.manager.FindModule(module.c_str()), arg);
  return false;
}

}  // namespace standin
}  // namespace gearloom
