// The reservoir's state as the tests read and set it where no host call reaches it (the refill
// timer, the orbit arcs, the images held, the state as at load). Not part of the library: only
// tests/ include it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/character/HpMpContainer.h"

namespace gearloom {
namespace reservoir {

struct StateProbe {
  // The process's state as at load, before any module of the class was made.
  static void ResetToLoad() { g_shared = Shared{}; }
  static uint8_t AutoRefill() { return g_shared.autoRefill; }
  static uint32_t& RefillTimer() { return g_shared.refillTimer; }
  static uint32_t OrbitTime() { return g_shared.orbitTime; }
  static uint32_t OrbitLeft(int reserve) { return g_shared.orbitLeft[reserve]; }
  static std::vector<uint32_t> OrbitLeftAll() {
    return std::vector<uint32_t>(g_shared.orbitLeft, g_shared.orbitLeft + kReserves);
  }
  static IImage* HpImage() { return g_shared.hpImage; }
  static IImage* MpImage() { return g_shared.mpImage; }
};

}  // namespace reservoir
}  // namespace gearloom
