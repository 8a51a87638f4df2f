// The stand-in's actor models and the effects attached to actors: a render object with a
// screen box and effect anchors, and the two entity hosts that attach effects and record it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostModule.h"
#include "gearloom/host/hosts.h"

namespace gearloom {
namespace standin {

class RenderObject final : public IRenderObject, public IEffectAnchors {
 public:
  void GetScreenBox(int32_t* out, int) override {
    for (int i = 0; i < 4; ++i) out[i] = box[i];
  }
  // actor id x 10000 + the four arguments as digits: the attachment shows whom and where.
  Param GetEffectAnchor(int a, int b, int c, int d) override {
    return static_cast<Param>(actorId) * 10000 + a * 1000 + b * 100 + c * 10 + d;
  }

  int actorId = 1;
  int32_t box[4] = {0, 0, 40, 80};
};

// One AttachEffect: the effect's file name (empty when it is not one of the stand-in's) and
// the anchor.
struct Attachment {
  std::string effect;
  Param anchor;
  std::string host;  // the entity host's name
};

std::string EffectNameOf(IEffect* effect);

// CEntityHost (stored name) and "Brevan.Fennic" (plain): both attach into one list.
template <class I>
class AttachingHost final : public HostModule<AdjustedHost<I>> {
 public:
  AttachingHost(std::vector<Attachment>& list, const char* name) : m_list(list), m_name(name) {}
  void AttachEffect(IEffect* effect, Param anchor) override {
    m_list.push_back({EffectNameOf(effect), anchor, m_name});
  }

 private:
  std::vector<Attachment>& m_list;
  const char* m_name;
};
using EntityHost = AttachingHost<CEntityHost>;
using FennicHost = AttachingHost<IBrevanFennic>;

}  // namespace standin
}  // namespace gearloom
