// The stand-in's smaller hosts: messages, information lines, NPCs, effects, tips, actors, a
// clock the test moves, and a render host whose images have given sizes and frame counts
// and record their draws. Hosts no library code calls yet are plain registrations.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ActorHosts.h"
#include "HostModule.h"
#include "Quorel.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/render.h"

namespace gearloom {
namespace standin {

// Formats a printf-style text into a bounded buffer (4096 bytes, cut there).
std::string FormatBounded(const char* format, va_list args);

class ModuleManager;

class Oblen final : public HostModule<IOblen> {
 public:
  void ShowSystemMessage(int id, Param zero) override;
  void ShowFormattedMessage(int kind, int id, const char* format, ...) override;
  void ShowFloatingNumber(int kind, int zero, int amount, int* position, IActor* actor,
                          int zero2) override;
  // A host module posts under its own id (0), as any module does.
  int PostEventEx(int event, int sub, Param p1, Param p2, Param p3, Param p4, Param p5) override;

  struct FloatingNumber {
    int kind, zero, amount, x, y;
    IActor* actor;
    int zero2;
  };
  std::vector<FloatingNumber> floatingNumbers;
  ModuleManager* manager = nullptr;  // where PostEventEx goes

  struct Formatted {
    int kind;
    int id;
    std::string text;
  };
  std::vector<int> messages;  // ShowSystemMessage ids, in order
  std::vector<Formatted> formatted;
};

struct ChoiceDialog {
  std::string question, first, second;
  int dialogId;
};

class Parvet final : public HostModule<IParvet> {
 public:
  void AddInfoLine(int kind, const char* format, ...) override;
  void ShowChoiceDialog(const char* question, const char* first, const char* second,
                        int dialogId) override;
  struct Line {
    int kind;
    std::string text;
  };
  std::vector<Line> lines;
  std::vector<ChoiceDialog> choices;
};

class Hollin final : public HostModule<IHollin> {
 public:
  int GetDialogNpcId() override { return npcId; }
  int npcId = 0;
};

struct EffectCall {
  std::string name;
  int a, b;
  double c;
  int d, e;
  const char* file = nullptr;  // the text as passed, to tell a plain literal from a stored one
};

// An effect made by CreateEffect; it can play.
class Effect final : public IEffect, public IEffectFunc {
 public:
  explicit Effect(std::string name) : name(std::move(name)) {}
  void Release() override { ++releases; }
  void SetEffectParam(int value) override { params.push_back(value); }
  void SetEffectPosition(int px, int py) override {
    x = px;
    y = py;
  }
  void DrawEffect() override { draws.emplace_back(x, y); }
  void Prepare() override { ++prepared; }
  std::string name;
  int releases = 0;
  int prepared = 0;
  std::vector<int> params;
  int x = 0, y = 0;
  std::vector<std::pair<int, int>> draws;  // where each DrawEffect drew
};

class Lumeth final : public HostModule<AdjustedHost<ILumeth>> {
 public:
  IEffect* CreateEffect(const char* file, int a, int b, double c, int d, int e) override;
  int PlayEffect(IEffect* effect, int a, int b, int c) override;
  void MoveEffect(int handle, int x, int y) override;
  void StopEffect(int handle) override;

  struct Playing {
    IEffect* effect;
    int x, y;
    bool stopped;
  };
  std::vector<EffectCall> calls;
  std::vector<std::unique_ptr<Effect>> effects;  // every one created, owned here
  std::vector<Playing> playing;                  // by handle
  struct Move {
    int handle, x, y;
  };
  std::vector<Move> moves;  // every MoveEffect, in order
  bool failCreate = false;  // CreateEffect answers null
};

class EffectHost final : public HostModule<AdjustedHost<CEffectHost>> {
 public:
  IEffect* CreateEffect(const char* name, int a, int b, double c, int d, int e) override;
  IEffect* CreateUIEffect(const char* name, const int* offset, int a, int b,
                          uint32_t colour) override;
  std::vector<EffectCall> calls;
  std::vector<std::unique_ptr<Effect>> effects;  // every one created, owned here
  bool failCreate = false;                       // CreateEffect answers null
  struct UICall {
    std::string name;
    int offset[2];
    int a, b;
    uint32_t colour;
  };
  std::vector<UICall> uiCalls;
  std::vector<std::unique_ptr<Effect>> uiEffects;  // every one made, owned here
  bool failCreateUI = false;                       // CreateUIEffect answers null
};

class TipHost final : public HostModule<CTipHost> {
 public:
  void ShowTip(const char* text) override { tips.emplace_back(text != nullptr ? text : ""); }
  void ShowChoiceDialog(const char* question, const char* first, const char* second,
                        int dialogId) override;
  std::vector<std::string> tips;
  std::vector<ChoiceDialog> choices;
};

// The local player's activity states: entered and left, and which a test refuses.
class StateComponent final : public IStateComponent {
 public:
  int CanEnter(int state, Param, Param, Param, Param) override;
  int EnterState(int state, Param, Param, Param, Param) override;
  int LeaveState(int state) override;
  int TestState(int state) override;

  std::vector<int> refused;        // states CanEnter answers 0 for
  int current = 0;                 // the state last entered, 0 after leaving it
  std::vector<std::string> calls;  // "Enter:3", "Leave:3"
  std::vector<int> failedTests;    // states TestState answers 0 for
  std::vector<int> tests;          // every TestState, in order
};

class Actor final : public IActor {
 public:
  IStateComponent* GetStateComponent() override { return hasStates ? &states : nullptr; }
  int GetActorAttr(int attribute, Param) override;
  int GetAppearanceA() override { return appearanceA; }
  int GetAppearanceB() override { return appearanceB; }
  void SetAppearanceA(int value) override { appearanceA = value; }
  void SetAppearanceB(int value) override { appearanceB = value; }
  IRenderObject* GetRenderObject() override { return hasModel ? &model : nullptr; }
  int GetActorId() override { return id; }
  void GetPosition(int32_t* xy) override {
    xy[0] = position[0];
    xy[1] = position[1];
  }

  StateComponent states;
  bool hasStates = true;
  std::map<int, int> attributes;  // 103: the level
  int appearanceA = 0, appearanceB = 0;
  RenderObject model;
  bool hasModel = true;
  int id = 0;
  int32_t position[2] = {400, 300};
};

class ActorHost final : public HostModule<AdjustedHost<CActorHost>> {
 public:
  ActorHost() {
    player.model.log = &modelCalls;
    pet.model.anchorId = 2;
  }
  IActor* GetActor(int actorId) override;
  IActor* GetLocalPlayer() override { return hasPlayer ? &player : nullptr; }
  IActor* GetPet() override { return hasPet ? &pet : nullptr; }
  int NewActorId() override { return nextActorId++; }
  IActor* CreateActor(int actorId, int kind, int type, int appearanceA, int appearanceB,
                      int zero) override;

  bool IsActionBlocked() override { return blocked; }

  Actor player;
  bool hasPlayer = true;
  bool blocked = false;  // IsActionBlocked's answer
  // Actors made by CreateActor, by id; a test may drop one as the host does.
  std::map<int, std::unique_ptr<Actor>> actors;
  int nextActorId = 1;
  bool failCreate = false;          // CreateActor answers null
  bool createWithoutModel = false;  // new actors have no render object
  struct CreateCall {
    int id, kind, type, a, b, zero;
  };
  std::vector<CreateCall> creates;
  std::vector<ModelCall> modelCalls;  // every model's calls, in order
  Actor pet;                          // its model's anchors are 2's, the player's 1's
  bool hasPet = true;
};

class SkillDataHost final : public HostModule<AdjustedHost<CSkillDataHost>> {
 public:
  const uint8_t* GetSkillRecord(int recordId) override;
  void SetUseItemId(int v) override { useCalls.push_back("SetUseItemId " + std::to_string(v)); }
  void SetUseContainer(int v) override {
    useCalls.push_back("SetUseContainer " + std::to_string(v));
  }
  void SetUseCell(int v) override { useCalls.push_back("SetUseCell " + std::to_string(v)); }
  void SetUseExtra(int v) override { useCalls.push_back("SetUseExtra " + std::to_string(v)); }
  std::map<int, std::vector<uint8_t>> records;  // by skill id * 1000 + level
  std::vector<std::string> useCalls;            // the SetUse* calls, in order
};

class LuaTableHost final : public FieldRecorder<HostModule<CLuaTableHost>> {};

class Skill final : public ISkill {
 public:
  int GetSkillLevel() override { return level; }
  int GetSkillDataId() override { return dataId; }
  const uint8_t* GetSkillData() override { return data.empty() ? nullptr : data.data(); }
  int level = 0;
  int dataId = 0;
  std::vector<uint8_t> data;
};

class SkillHost final : public HostModule<CSkillHost> {
 public:
  ISkill* GetSkill(int skillId, int, int) override;
  int GetRows(int category, CategoryRow* rows, int* count) override;
  std::map<int, Skill> skills;  // the player's, by skill id
  // The keys of each category's rows; GetRows writes as many as the category's array holds
  // and sets *count to countAnswer.
  std::map<int, std::vector<int32_t>> categoryKeys;
  int countAnswer = -1;
  std::vector<int> rowCalls;  // the category of every GetRows, in order
};

class CounterHostA final : public HostModule<CCounterHostA> {
 public:
  int GetValueOf(int skillId) override { return Lookup(values, skillId); }
  int GetLevelOf(int skillId) override { return Lookup(levels, skillId); }
  std::map<int, int> values, levels;

 private:
  static int Lookup(const std::map<int, int>& m, int key) {
    auto it = m.find(key);
    return it != m.end() ? it->second : 0;
  }
};

class CounterHostB final : public HostModule<CCounterHostB> {
 public:
  int GetOwnPoints() override { return points; }
  int points = 0;
};

class ExchangeGateHost final : public HostModule<CExchangeGateHost> {
 public:
  bool CheckGate(int check) override {
    checks.push_back(check);
    return open;
  }
  bool open = true;
  std::vector<int> checks;
};

// The clock host's time, which is also the library's platform tick (GearloomHostTick, defined
// by the stand-in) while this clock is the newest one alive: one clock for both.
class Clock final : public HostModule<AdjustedHost<CClockHost>> {
 public:
  Clock();
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  uint32_t GetTime() override { return now; }
  void Advance(uint32_t ms) { now += ms; }  // wraps at 2^32 as the host's does
  uint32_t now = 0;

  static Clock* Current();  // the clock the tick follows, or null
};

class RenderHost;

struct ImageDraw {
  std::string path;
  enum Kind { kImage, kFrame, kFrameEx } kind;
  int x, y;
  int frame;  // DrawImage: 0
  int flags;  // DrawImage: the colour; DrawFrameEx: the flags
};

class Image final : public IImage {
 public:
  Image(RenderHost& host, std::string path, int width, int height, int frames)
      : host(host), path(std::move(path)), width(width), height(height), frames(frames) {}
  int GetWidth() override { return width; }
  int GetHeight() override { return height; }
  int FrameCount() override { return frames; }
  void DrawImage(int x, int y, uint32_t colour, Param) override;
  void DrawFrame(int x, int y, int frame) override;
  void Release() override { ++releases; }
  void DrawFrameEx(int x, int y, int frame, int flags, int) override;

  RenderHost& host;
  std::string path;
  int width, height, frames;
  int releases = 0;
};

class RenderHost final : public HostModule<CRenderHost> {
 public:
  IImage* OpenImage(const char* path, Param, Param, Param) override;
  void PushClipRect(int x, int y, int w, int h) override;
  void PopClipRect() override;
  void DrawText(int x, int y, int w, int h, const char* text, int size, int zero, uint32_t colour,
                int align) override;

  // The image a path loads as; paths not given load as 64 x 64 with one frame unless
  // loadUnknown is off.
  void AddImage(const std::string& path, int width, int height, int frames);
  Image* Loaded(const std::string& path);  // the last image loaded from path, or null
  size_t LiveImages() const;               // loaded and not released

  struct Shape {
    int width, height, frames;
  };
  std::map<std::string, Shape> shapes;
  bool loadUnknown = true;
  bool failLoad = false;           // every load answers null
  std::vector<std::string> loads;  // every path asked for, in order
  std::vector<ImageDraw> draws;
  std::vector<std::unique_ptr<Image>> images;
  struct Clip {
    int x, y, w, h;
    size_t draws;  // draws made before the push
    bool pushed;   // false: a pop
  };
  std::vector<Clip> clips;      // every push and pop, in order
  int clipDepth = 0;            // pushes not popped yet
  std::vector<TextDraw> texts;  // every DrawText
};

// The menu flags of items: HasItemFlag answers true for the pairs given.
class ItemFlagHost final : public HostModule<CItemFlagHost> {
 public:
  bool HasItemFlag(int itemId, int kind) override { return flags.count({itemId, kind}) != 0; }
  std::set<std::pair<int, int>> flags;  // {item id, menu kind}
};

// Hosts registered under their names that answer nothing of their own yet.
template <class I>
class PlainHost final : public HostModule<I> {};
template <class I>
class PlainAdjustedHost final : public HostModule<AdjustedHost<I>> {};

}  // namespace standin
}  // namespace gearloom
