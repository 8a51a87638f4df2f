// The client's side of the item events the carry-cursor modules handle: an item picked into
// the hand, the hand used on a target, mouse moves. The locations live here, as the host's
// records do during the call.
#pragma once

#include <array>
#include <cstdint>

#include "StandinHost.h"

namespace gearloom {
namespace testing {

class ItemHand {
 public:
  ItemHand(standin::Host& host, IModule*& module) : m_host(host), m_module(module) {}

  int Send(EventPair pair, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) {
    return standin::SendEvent(m_module, pair.event, pair.sub, p1, p2, p3, p4);
  }
  // ItemPicked with the item at (container, cell), which is in the hand from then on.
  int Pick(int container, int cell) {
    hand = {container, cell};
    item = m_host.tessen.GetItemAt(container, cell);
    return Send(ItemPicked, reinterpret_cast<Param>(item), reinterpret_cast<Param>(hand.data()));
  }
  // ItemUsedOnTarget: the item in the hand used on the item at (container, cell).
  int UseOn(int container, int cell) {
    target = {container, cell};
    return Send(ItemUsedOnTarget, reinterpret_cast<Param>(item), 0,
                reinterpret_cast<Param>(m_host.tessen.GetItemAt(container, cell)),
                reinterpret_cast<Param>(target.data()));
  }
  int Mouse(int x, int y) {
    return Send(MouseMoved, 0, static_cast<Param>(static_cast<uintptr_t>(x | y << 16)));
  }

  IItemObject* item = nullptr;
  std::array<int32_t, 2> hand{}, target{};

 private:
  standin::Host& m_host;
  IModule*& m_module;
};

}  // namespace testing
}  // namespace gearloom
