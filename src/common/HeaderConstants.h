// Groups of texts the shared header builds at load, each entry descrambled once and valid
// until unload. Several groups are kept for the host's scripts and read by no module.
#pragma once

#include <array>
#include <cstddef>

namespace gearloom {

struct HeaderConstants {
  // Refine images: 11 paths, then the empty cell's tooltip text and three empty texts.
  static constexpr size_t kRefineImageCount = 11;
  static constexpr size_t kRefineTooltip = 11;
  // The colour mark that starts each god-bless attribute line.
  static constexpr size_t kGodBlessLinePrefix = 5;

  std::array<const char*, 5> commonA;
  std::array<const char*, 5> commonB;
  std::array<const char*, 18> commonC;
  std::array<const char*, 3> commonD;
  std::array<const char*, 8> colourMarks;  // seven stored, one plain
  std::array<const char*, 5> commonE;
  std::array<const char*, 4> commonF;
  std::array<const char*, 8> animationImages;      // the card-composing animation
  std::array<const char*, 8> animationImagesCopy;  // kept beside it, read by nothing
  std::array<const char*, 15> refineImagesAndText;
  const char* cardComposeTip;
  std::array<const char*, 3> embroideryCursors;

  HeaderConstants();
  HeaderConstants(const HeaderConstants&) = delete;
  HeaderConstants& operator=(const HeaderConstants&) = delete;
};

// The groups built at load (Startup.cpp).
const HeaderConstants& TheHeaderConstants();

}  // namespace gearloom
