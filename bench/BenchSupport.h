// What the benchmarks share: every heap allocation of the program is counted (the
// replacements of operator new in BenchSupport.cpp), so a per-frame path that allocates shows a
// non-zero count; and an image that only counts its draws (the stand-in's own images record
// a path with every draw, which would count as the module's allocations).
#pragma once

#include <cstdint>

#include "gearloom/host/render.h"

namespace gearloom {
namespace bench {

long AllocationCount();

class CountingImage final : public IImage {
 public:
  // An 80 x 40 strip of 12 frames unless told otherwise.
  explicit CountingImage(int width = 80, int height = 40, int frames = 12)
      : width(width), height(height), frames(frames) {}
  int GetWidth() override { return width; }
  int GetHeight() override { return height; }
  int FrameCount() override { return frames; }
  void DrawImage(int, int, uint32_t, Param) override { ++draws; }
  void DrawFrame(int, int, int) override { ++draws; }
  void Release() override {}
  void DrawFrameEx(int, int, int, int, int) override { ++draws; }

  int width, height, frames;
  long draws = 0;
};

}  // namespace bench
}  // namespace gearloom
