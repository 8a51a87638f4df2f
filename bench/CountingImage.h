// An image for the benchmarks: 80 x 40 with twelve frames, counting its draws. The stand-in's
// own images record every draw with its path, and those records would be counted as the
// module's allocations.
#pragma once

#include "gearloom/host/render.h"

namespace gearloom {
namespace bench {

class CountingImage final : public IImage {
 public:
  int GetWidth() override { return 80; }
  int GetHeight() override { return 40; }
  int FrameCount() override { return 12; }
  void DrawImage(int, int, uint32_t, Param) override { ++draws; }
  void DrawFrame(int, int, int) override { ++draws; }
  void Release() override {}
  void DrawFrameEx(int, int, int, int, int) override { ++draws; }
  long draws = 0;
};

}  // namespace bench
}  // namespace gearloom
