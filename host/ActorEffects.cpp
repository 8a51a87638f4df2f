/*
 * Finds an effect's name by a checked downcast; a null or foreign effect yields an empty string.
 */
#include "ActorEffects.h"

#include "SmallHosts.h"

namespace gearloom {
namespace standin {

std::string EffectNameOf(IEffect* effect) {
  const auto* own = dynamic_cast<Effect*>(effect);
  return own != nullptr ? own->name : std::string();
}

}  // namespace standin
}  // namespace gearloom
