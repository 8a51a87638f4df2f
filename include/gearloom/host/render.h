// Drawing: the render host, the images of the image library and the library's loader.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - Draws go to the surface the host is drawing now, and only during a draw callback.
// - An image from OpenImage is the caller's until its Release; null means it did not load.
#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IImage {
 public:
  virtual int GetWidth() = 0;    // pixels of one frame
  virtual int GetHeight() = 0;   // pixels of one frame
  virtual int FrameCount() = 0;  // 0 for an image without frames
  virtual void DrawImage(int x, int y, uint32_t colour, Param zero) = 0;  // frame 0, tinted
  virtual void DrawFrame(int x, int y, int frame) = 0;                    // top left at (x, y)
  virtual void Release() = 0;  // the pointer is dead afterwards
  virtual void DrawFrameEx(int x, int y, int frame, int flags, int minusOne) = 0;  // with flags

 protected:
  ~IImage() = default;
};

class CRenderHost : public IModule {
 public:
  // The image library's loader for this device: the image at path, or null.
  virtual IImage* OpenImage(const char* path, Param a, Param b, Param c) = 0;
  // Draws after a push only inside the rectangle, until the matching pop.
  virtual void PushClipRect(int x, int y, int w, int h) = 0;
  virtual void PopClipRect() = 0;
  // Draws a text of that font size inside the box, aligned (4: centred) on the current surface.
  virtual void DrawText(int x, int y, int w, int h, const char* text, int size, int zero,
                        uint32_t colour, int align) = 0;
};

namespace Korvath {

// Loads the image at path for the render host; null without host or when it cannot load.
inline IImage* Ablorin(CRenderHost* render, const char* path, Param a, Param b, Param c) {
  return render != nullptr && path != nullptr ? render->OpenImage(path, a, b, c) : nullptr;
}

}  // namespace Korvath
}  // namespace gearloom
