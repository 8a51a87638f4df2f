// An image for the benchmarks that only counts its draws. The stand-in's
// own images record every draw with its path, and those records would be counted as the
// module's allocations.
#pragma once

#include "gearloom/host/render.h"

namespace gearloom {
namespace bench {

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
