// The stand-in's smaller hosts: messages, information lines, NPCs, effects, tips, actors, a
// clock the test moves, and a render host whose images have given sizes and frame counts
// and record their draws. Hosts no library code calls yet are plain registrations.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostModule.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/render.h"

namespace gearloom {
namespace standin {

// Formats a printf-style text into a bounded buffer (4096 bytes, cut there).
std::string FormatBounded(const char* format, va_list args);

class Oblen final : public HostModule<IOblen> {
 public:
  void ShowSystemMessage(int id, Param zero) override;
  void ShowFormattedMessage(int kind, int id, const char* format, ...) override;

  struct Formatted {
    int kind;
    int id;
    std::string text;
  };
  std::vector<int> messages;  // ShowSystemMessage ids, in order
  std::vector<Formatted> formatted;
};

class Parvet final : public HostModule<IParvet> {
 public:
  void AddInfoLine(int kind, const char* format, ...) override;
  struct Line {
    int kind;
    std::string text;
  };
  std::vector<Line> lines;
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
};

class Lumeth final : public HostModule<AdjustedHost<ILumeth>> {
 public:
  IEffect* CreateEffect(const char* file, int a, int b, double c, int d, int e) override;
  std::vector<EffectCall> calls;
};

class EffectHost final : public HostModule<AdjustedHost<CEffectHost>> {
 public:
  IEffect* CreateEffect(const char* name, int a, int b, double c, int d, int e) override;
  std::vector<EffectCall> calls;
};

class TipHost final : public HostModule<CTipHost> {
 public:
  void ShowTip(const char* text) override { tips.emplace_back(text != nullptr ? text : ""); }
  std::vector<std::string> tips;
};

class ActorHost final : public HostModule<AdjustedHost<CActorHost>> {
 public:
  IActor* GetLocalPlayer() override { return localPlayer; }
  IActor* localPlayer = nullptr;
};

class Clock final : public HostModule<AdjustedHost<CClockHost>> {
 public:
  uint32_t GetTime() override { return now; }
  void Advance(uint32_t ms) { now += ms; }  // wraps at 2^32 as the host's does
  uint32_t now = 0;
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
  bool failLoad = false;  // every load answers null
  std::vector<std::string> loads;  // every path asked for, in order
  std::vector<ImageDraw> draws;
  std::vector<std::unique_ptr<Image>> images;
};

// Hosts registered under their names that answer nothing of their own yet.
template <class I>
class PlainHost final : public HostModule<I> {};
template <class I>
class PlainAdjustedHost final : public HostModule<AdjustedHost<I>> {};

}  // namespace standin
}  // namespace gearloom
