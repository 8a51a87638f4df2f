// The stand-in's figures and what is drawn around them: the render object of an actor, which
// records every model call, the entity host's platform sprite, the item-lock test and the
// view rectangle. The actor host (SmallHosts.h) hands out actors that carry these models.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HostModule.h"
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

class RenderObject final : public IRenderObject {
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

  std::vector<ModelCall>* log = nullptr;  // where the calls go (the actor host's list)
  int actorId = 0;
  float x = 0, y = 0, angle = 0;
  int flag = 1;

 private:
  void Record(ModelCall::Kind kind, int a, int b = 0, int c = 0, int d = 0, float degrees = 0);
};

class Sprite final : public ISprite {
 public:
  void DrawSprite(int x, int y, int) override { draws.emplace_back(x, y); }
  std::vector<std::pair<int, int>> draws;
};

class EntityHost final : public HostModule<AdjustedHost<CEntityHost>> {
 public:
  ISprite* GetPlatformSprite() override { return hasSprite ? &platform : nullptr; }
  Sprite platform;
  bool hasSprite = true;
};

class ItemLockHost final : public HostModule<CItemLockHost> {
 public:
  uint8_t CheckItemLock(int, int, int cell) override {
    checks.push_back(cell);
    return answer;
  }
  uint8_t answer = 0;       // what every check answers (non-zero: held)
  std::vector<int> checks;  // the bag cell of every check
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
