#include "SmallHosts.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "CoreHost.h"
#include "Quorel.h"

namespace gearloom {
namespace standin {

std::string FormatBounded(const char* format, va_list args) {
  char text[4096];
  text[0] = '\0';
  if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
  return text;
}

namespace {
Clock* g_currentClock = nullptr;
}  // namespace

Clock::Clock() { g_currentClock = this; }
Clock::~Clock() {
  if (g_currentClock == this) g_currentClock = nullptr;
}
Clock* Clock::Current() { return g_currentClock; }

void Oblen::ShowSystemMessage(int id, Param) {
  messages.push_back(id);
  Note(journal, JournalEntry::kSystemMessage, messages);
}

void Oblen::ShowFormattedMessage(int kind, int id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatted.push_back({kind, id, FormatBounded(format, args)});
  va_end(args);
  Note(journal, JournalEntry::kFormattedMessage, formatted);
}

void Oblen::ShowFloatingNumber(int kind, int zero, int amount, int* position, IActor* actor,
                               int zero2) {
  const int x = position != nullptr ? position[0] : 0, y = position != nullptr ? position[1] : 0;
  floatingNumbers.push_back({kind, zero, amount, x, y, actor, zero2});
  Note(journal, JournalEntry::kFloatingNumber, floatingNumbers);
}

int Oblen::PostEventEx(int event, int sub, Param p1, Param p2, Param p3, Param p4, Param p5) {
  return manager != nullptr ? manager->PostEventEx(GetId(), event, sub, p1, p2, p3, p4, p5) : -1;
}

std::string EffectNameOf(IEffect* effect) {
  const auto* own = dynamic_cast<Effect*>(effect);
  return own != nullptr ? own->name : std::string();
}

void Parvet::AddInfoLine(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  lines.push_back({kind, FormatBounded(format, args)});
  va_end(args);
  Note(journal, JournalEntry::kInfoLine, lines);
}

void Parvet::ShowChoiceDialog(const char* question, const char* first, const char* second,
                              int dialogId) {
  choices.push_back({question ? question : "", first ? first : "", second ? second : "", dialogId});
  Note(journal, JournalEntry::kInfoChoice, choices);
}

IEffect* Lumeth::CreateEffect(const char* file, int a, int b, double c, int d, int e) {
  calls.push_back({file != nullptr ? file : "", a, b, c, d, e, file});
  Note(journal, JournalEntry::kLumethEffect, calls);
  if (failCreate) return nullptr;
  effects.push_back(std::make_unique<Effect>(calls.back().name));
  return effects.back().get();
}

int Lumeth::PlayEffect(IEffect* effect, int, int, int) {
  if (effect == nullptr) return -1;
  playing.push_back({effect, 0, 0, false});
  return static_cast<int>(playing.size()) - 1;
}

void Lumeth::MoveEffect(int handle, int x, int y) {
  moves.push_back({handle, x, y});
  Note(journal, JournalEntry::kEffectMove, moves);
  if (handle < 0 || handle >= static_cast<int>(playing.size())) return;
  playing[handle].x = x;
  playing[handle].y = y;
}

void Lumeth::StopEffect(int handle) {
  if (handle >= 0 && handle < static_cast<int>(playing.size())) playing[handle].stopped = true;
}

IEffect* EffectHost::CreateEffect(const char* name, int a, int b, double c, int d, int e) {
  calls.push_back({name != nullptr ? name : "", a, b, c, d, e});
  Note(journal, JournalEntry::kHostEffect, calls);
  if (failCreate) return nullptr;
  effects.push_back(std::make_unique<Effect>(calls.back().name));
  return effects.back().get();
}

IEffect* EffectHost::CreateUIEffect(const char* name, const int* offset, int a, int b,
                                    uint32_t colour) {
  UICall call{name != nullptr ? name : "", {0, 0}, a, b, colour};
  if (offset != nullptr) {
    call.offset[0] = offset[0];
    call.offset[1] = offset[1];
  }
  uiCalls.push_back(call);
  Note(journal, JournalEntry::kUIEffect, uiCalls);
  if (failCreateUI) return nullptr;
  uiEffects.push_back(std::make_unique<Effect>(call.name));
  uiEffects.back()->journal = journal;
  uiEffects.back()->owner = static_cast<int>(uiEffects.size()) - 1;
  return uiEffects.back().get();
}

void TipHost::ShowChoiceDialog(const char* question, const char* first, const char* second,
                               int dialogId) {
  choices.push_back({question ? question : "", first ? first : "", second ? second : "", dialogId});
  Note(journal, JournalEntry::kTipChoice, choices);
}

int StateComponent::CanEnter(int state, Param, Param, Param, Param) {
  for (int s : refused)
    if (s == state) return 0;
  return 1;
}

int StateComponent::EnterState(int state, Param, Param, Param, Param) {
  calls.push_back("Enter:" + std::to_string(state));
  Note(journal, JournalEntry::kPlayerState, calls);
  current = state;
  return 1;
}

int StateComponent::LeaveState(int state) {
  calls.push_back("Leave:" + std::to_string(state));
  Note(journal, JournalEntry::kPlayerState, calls);
  if (current == state) current = 0;
  return 1;
}

int StateComponent::TestState(int state) {
  tests.push_back(state);
  for (int s : failedTests)
    if (s == state) return 0;
  return 1;
}

int Actor::GetActorAttr(int attribute, Param) {
  auto it = attributes.find(attribute);
  return it != attributes.end() ? it->second : 0;
}

IActor* ActorHost::GetActor(int actorId) {
  auto it = actors.find(actorId);
  return it != actors.end() ? it->second.get() : nullptr;
}

IActor* ActorHost::CreateActor(int actorId, int kind, int type, int a, int b, int zero) {
  creates.push_back({actorId, kind, type, a, b, zero});
  if (failCreate) return nullptr;
  auto actor = std::make_unique<Actor>();
  actor->appearanceA = a;
  actor->appearanceB = b;
  actor->id = actorId;
  actor->hasModel = !createWithoutModel;
  actor->model.log = &modelCalls;
  actor->model.journal = journal;
  actor->model.actorId = actorId;
  Actor* made = actor.get();
  actors[actorId] = std::move(actor);
  return made;
}

const uint8_t* SkillDataHost::GetSkillRecord(int recordId) {
  auto it = records.find(recordId);
  return it != records.end() && !it->second.empty() ? it->second.data() : nullptr;
}

ISkill* SkillHost::GetSkill(int skillId, int, int) {
  auto it = skills.find(skillId);
  return it != skills.end() ? &it->second : nullptr;
}

int SkillHost::GetRows(int category, CategoryRow* rows, int* count) {
  rowCalls.push_back(category);
  if (count != nullptr) *count = countAnswer;
  // The capacity of the caller's array for each category.
  const int capacity = category == 0   ? 18
                       : category == 1 ? 8
                       : category == 2 ? 19
                       : category == 3 ? 9
                       : category == 6 ? 40
                                       : 0;
  auto it = categoryKeys.find(category);
  if (rows == nullptr || it == categoryKeys.end()) return 0;
  int n = 0;
  for (; n < capacity && n < static_cast<int>(it->second.size()); ++n) rows[n].key = it->second[n];
  return n;
}

void Image::DrawImage(int x, int y, uint32_t colour, Param) {
  host.draws.push_back({path, ImageDraw::kImage, x, y, 0, static_cast<int>(colour)});
  Note(host.journal, JournalEntry::kImageDraw, host.draws);
}

void Image::DrawFrame(int x, int y, int frame) {
  host.draws.push_back({path, ImageDraw::kFrame, x, y, frame, 0});
  Note(host.journal, JournalEntry::kImageDraw, host.draws);
}

void Image::DrawFrameEx(int x, int y, int frame, int flags, int) {
  host.draws.push_back({path, ImageDraw::kFrameEx, x, y, frame, flags});
  Note(host.journal, JournalEntry::kImageDraw, host.draws);
}

IImage* RenderHost::OpenImage(const char* path, Param, Param, Param) {
  if (path == nullptr) return nullptr;
  loads.emplace_back(path);
  if (failLoad) return nullptr;
  auto it = shapes.find(path);
  if (it == shapes.end() && !loadUnknown) return nullptr;
  const Shape shape = it != shapes.end() ? it->second : Shape{64, 64, 1};
  images.push_back(std::make_unique<Image>(*this, path, shape.width, shape.height, shape.frames));
  return images.back().get();
}

void RenderHost::PushClipRect(int x, int y, int w, int h) {
  clips.push_back({x, y, w, h, draws.size(), true});
  ++clipDepth;
}

void RenderHost::PopClipRect() {
  clips.push_back({0, 0, 0, 0, draws.size(), false});
  --clipDepth;
}

void RenderHost::DrawText(int x, int y, int w, int h, const char* text, int size, int,
                          uint32_t colour, int align) {
  texts.push_back({x, y, w, h, text != nullptr ? text : "", size, colour, align});
  Note(journal, JournalEntry::kTextDraw, texts);
}

void RenderHost::AddImage(const std::string& path, int width, int height, int frames) {
  shapes[path] = {width, height, frames};
}

Image* RenderHost::Loaded(const std::string& path) {
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    if ((*it)->path == path) return it->get();
  return nullptr;
}

size_t RenderHost::LiveImages() const {
  size_t n = 0;
  for (const auto& image : images) n += image->releases == 0;
  return n;
}

}  // namespace standin
}  // namespace gearloom

// The library's platform tick reads the stand-in's clock (found through the program's own
// symbols: a weak reference on Linux, the program's export table on Windows).
#if defined(_WIN32)
extern "C" __declspec(dllexport) int GearloomHostTick(uint32_t* now) {
#else
extern "C" __attribute__((visibility("default"))) int GearloomHostTick(uint32_t* now) {
#endif
  const gearloom::standin::Clock* clock = gearloom::standin::Clock::Current();
  if (clock == nullptr || now == nullptr) return 0;
  *now = clock->now;
  return 1;
}
