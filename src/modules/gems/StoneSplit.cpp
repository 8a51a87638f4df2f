#include "modules/gems/StoneSplit.h"

#include "common/ModuleStartup.h"

namespace gearloom {

const EventMapEntry<CStoneSplit> CStoneSplit::kEventMap[] = {
    {ModuleStart, &CStoneSplit::OnModuleStart},
    {ModuleStop, &CStoneSplit::OnModuleStop},
    {},
};

int CStoneSplit::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel());
  return 0;
}

int CStoneSplit::OnModuleStop(const ModuleEvent&) {
  StopModule(*this);
  return 0;
}

}  // namespace gearloom
