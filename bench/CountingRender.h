// A render host for the benchmarks that only counts what it is asked: the stand-in's own
// records every text and clip, and keeping those records is no work of the library's.
#pragma once

#include "CountingImage.h"
#include "HostModule.h"
#include "gearloom/host/render.h"

namespace gearloom {
namespace bench {

class CountingRender final : public standin::HostModule<CRenderHost> {
 public:
  // Each image opened is one of two counting images (60 x 70, one frame), in turn.
  IImage* OpenImage(const char*, Param, Param, Param) override { return &images[loaded++ % 2]; }
  void DrawText(int, int, int, int, const char*, int, int, uint32_t, int) override { ++texts; }
  void PushClipRect(int, int, int, int) override { ++clips; }
  void PopClipRect() override { --clips; }

  CountingImage images[2] = {CountingImage(60, 70, 1), CountingImage(60, 70, 1)};
  int loaded = 0;
  long texts = 0;
  long clips = 0;
};

}  // namespace bench
}  // namespace gearloom
