// Every heap allocation of the benchmark program is counted (the replaced operator new lives in
// AllocationCounter.cpp); a path that allocates shows a non-zero count.
#pragma once

#include <cstdint>

#include "gearloom/host/render.h"

namespace gearloom {
namespace bench {

long AllocationCount();

// An image that only counts its draws: the stand-in's own images record every draw with its
// path, and those records would be counted as the module's allocations.
class CountingImage final : public IImage {
 public:
  explicit CountingImage(int width = 80, int height = 40, int frames = 12)
      : m_width(width), m_height(height), m_frames(frames) {}
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  int FrameCount() override { return m_frames; }
  void DrawImage(int, int, uint32_t, Param) override { ++draws; }
  void DrawFrame(int, int, int) override { ++draws; }
  void Release() override {}
  void DrawFrameEx(int, int, int, int, int) override { ++draws; }
  long draws = 0;

 private:
  int m_width, m_height, m_frames;
};

}  // namespace bench
}  // namespace gearloom
