/*
 * Model changes and draws go through Record, which appends an entry to the shared call list and
 * then notes it in the journal. Setters store their value before recording, so the getters answer
 * with it even when no list is attached.
 */
#include "ActorHosts.h"

#include <cstring>

namespace gearloom {
namespace standin {

void RenderObject::Record(ModelCall::Kind kind, int a, int b, int c, int d, float degrees) {
  // Without a list there is no entry to note, so the journal stays untouched too.
  if (log == nullptr) return;
  log->push_back({kind, actorId, a, b, c, d, degrees});
  Note(journal, JournalEntry::kModelCall, *log);
}

void RenderObject::SetModelBody(int a, int b) { Record(ModelCall::kBody, a, b); }

void RenderObject::ClearModelPart(int part, int b) { Record(ModelCall::kClearPart, part, b); }

void RenderObject::AttachModelEquipment(const uint8_t* itemTemplate, int b, int a, int refine) {
  int32_t id = 0;
  // Copied bytewise because the template may be unaligned; a null template is recorded as id 0.
  if (itemTemplate != nullptr) std::memcpy(&id, itemTemplate, 4);
  Record(ModelCall::kAttach, id, b, a, refine);
}

void RenderObject::GetModelPosition(float* outX, float* outY) {
  if (outX != nullptr) *outX = x;
  if (outY != nullptr) *outY = y;
}

void RenderObject::SetModelPosition(float px, float py) {
  x = px;
  y = py;
  // The list holds ints, so 12.7 is recorded as 12 while x keeps the fraction.
  Record(ModelCall::kPosition, static_cast<int>(px), static_cast<int>(py));
}

void RenderObject::SetModelAngle(float degrees) {
  angle = degrees;
  Record(ModelCall::kAngle, 0, 0, 0, 0, degrees);
}

void RenderObject::SetModelFlag(int value) {
  flag = value;
  Record(ModelCall::kFlag, value);
}

void RenderObject::DrawModel(int a, int b, int c, int d, float degrees) {
  Record(ModelCall::kDraw, a, b, c, d, degrees);
}

}  // namespace standin
}  // namespace gearloom
