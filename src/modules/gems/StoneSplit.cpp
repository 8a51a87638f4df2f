#include "modules/gems/StoneSplit.h"

namespace gearloom {

const EventMapEntry<CStoneSplit> CStoneSplit::kEventMap[] = {
    {ModuleStart, &CStoneSplit::OnModuleStart},
    {ModuleStop, &CStoneSplit::OnModuleStop},
    {},
};

int CStoneSplit::OnModuleStart(const ModuleEvent&) { return 0; }

int CStoneSplit::OnModuleStop(const ModuleEvent&) { return 0; }

}  // namespace gearloom
