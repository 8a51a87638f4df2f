// An effect played on an actor: attached through an entity host at the anchor of the actor's
// model, or released when there is no actor, model or host to take it.
#pragma once

#include "gearloom/host/hosts.h"

namespace gearloom {

// Hosts is CEntityHost or "Brevan.Fennic": both attach with AttachEffect (effect, anchor).
template <class Hosts>
void AttachOrRelease(IEffect* effect, IActor* actor, Hosts* entities, int a, int b, int c, int d) {
  if (effect == nullptr) return;
  IRenderObject* model = actor != nullptr ? actor->GetRenderObject() : nullptr;
  IEffectAnchors* anchors = model != nullptr ? dynamic_cast<IEffectAnchors*>(model) : nullptr;
  // The entity host owns an attached effect; one that cannot be attached is ours to release.
  if (anchors == nullptr || entities == nullptr) {
    effect->Release();
    return;
  }
  entities->AttachEffect(effect, anchors->GetEffectAnchor(a, b, c, d));
}

}  // namespace gearloom
