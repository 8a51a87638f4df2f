// The stand-in's figures and what is drawn around them: the render object of an actor, which
// records every model call, the entity host's platform sprite, the item-lock test and the
// view rectangle. The actor host (SmallHosts.h) hands out actors that carry these models.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HostModule.h"
#include "Journal.h"
#include "gearloom/host/hosts.h"

namespace gearloom {
namespace standin {

// One call on a model; ints only, so recording allocates nothing once the list has room.
struct ModelCall {
  enum Kind { kBody, kClearPart, kAttach, kPosition, kAngle, kFlag, kDraw } kind;
  int actor;
  int a, b, c, d;  // the call's ints (kAttach: template id, b, a, refine; kPosition: x, y)
  float angle;     // kAngle, kDraw
};

// Its effect anchors (the second interface) tell whose model and where: anchor id x 10000 and
// the four arguments as digits.
class RenderObject final : public IRenderObject, public IEffectAnchors {
 public:
  void SetModelBody(int a, int b) override;
  void ClearModelPart(int part, int b) override;
  void AttachModelEquipment(const uint8_t* itemTemplate, int b, int a, int refine) override;
  void GetModelPosition(float* outX, float* outY) override;
  float GetModelAngle() override { return angle; }
  void SetModelPosition(float px, float py) override;
  void SetModelAngle(float degrees) override;
  void SetModelFlag(int value) override;
  void DrawModel(int a, int b, int c, int d, float degrees) override;
  void GetScreenBox(int32_t* out, int) override {
    for (int i = 0; i < 4; ++i) out[i] = box[i];
  }
  Param GetEffectAnchor(int a, int b, int c, int d) override {
    return static_cast<Param>(anchorId) * 10000 + a * 1000 + b * 100 + c * 10 + d;
  }

  std::vector<ModelCall>* log = nullptr;  // where the calls go (the actor host's list)
  Journal* journal = nullptr;             // and the host's journal beside it
  int actorId = 0;
  int anchorId = 1;  // the player's 1, the pet's 2
  int32_t box[4] = {0, 0, 40, 80};
  float x = 0, y = 0, angle = 0;
  int flag = 1;

 private:
  void Record(ModelCall::Kind kind, int a, int b = 0, int c = 0, int d = 0, float degrees = 0);
};

class Sprite final : public ISprite {
 public:
  void DrawSprite(int x, int y, int) override {
    draws.emplace_back(x, y);
    Note(journal, JournalEntry::kSpriteDraw, draws);
  }
  std::vector<std::pair<int, int>> draws;
  Journal* journal = nullptr;
};

// One AttachEffect: the effect's file name (empty when it is not one of the stand-in's), the
// anchor and the entity host that attached it.
struct Attachment {
  std::string effect;
  Param anchor;
  std::string host;
};

std::string EffectNameOf(IEffect* effect);

// CEntityHost (stored name) and "Brevan.Fennic" (plain) attach into one list.
class EntityHost final : public HostModule<AdjustedHost<CEntityHost>> {
 public:
  ISprite* GetPlatformSprite() override { return hasSprite ? &platform : nullptr; }
  void AttachEffect(IEffect* effect, Param anchor) override {
    if (attachments == nullptr) return;
    attachments->push_back({EffectNameOf(effect), anchor, "entities"});
    Note(journal, JournalEntry::kAttachment, *attachments);
  }
  Sprite platform;
  bool hasSprite = true;
  std::vector<Attachment>* attachments = nullptr;
  Journal* journal = nullptr;
};

class FennicHost final : public HostModule<AdjustedHost<IBrevanFennic>> {
 public:
  void AttachEffect(IEffect* effect, Param anchor) override {
    if (attachments == nullptr) return;
    attachments->push_back({EffectNameOf(effect), anchor, "Brevan.Fennic"});
    Note(journal, JournalEntry::kAttachment, *attachments);
  }
  std::vector<Attachment>* attachments = nullptr;
  Journal* journal = nullptr;
};

class ItemLockHost final : public HostModule<CItemLockHost> {
 public:
  uint8_t CheckItemLock(int, int, int cell) override {
    checks.push_back(cell);
    Note(journal, JournalEntry::kItemLockCheck, checks);
    return answer;
  }
  uint8_t answer = 0;       // what every check answers (non-zero: held)
  std::vector<int> checks;  // the bag cell of every check
  Journal* journal = nullptr;
};

class ViewRectHost final : public HostModule<AdjustedHost<CViewRectHost>> {
 public:
  const int32_t* GetViewRect() override { return hasView ? rect : nullptr; }
  int32_t rect[4] = {0, 0, 800, 600};
  bool hasView = true;
};

// A text drawn by the render host.
struct TextDraw {
  int x, y, w, h;
  std::string text;
  int size;
  uint32_t colour;
  int align;
};

}  // namespace standin
}  // namespace gearloom
