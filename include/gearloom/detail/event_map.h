// Subscription and dispatch over an event map; every module class uses these three walks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gearloom/host/core.h"

namespace gearloom {

// A one-word summary of the events a map names, so that an event no row names is answered
// without walking the rows: each event number sets one of 64 bits; a row with event 0 matches
// every event and sets them all. A set bit only means "walk the rows".
inline uint64_t EventBit(int event) {
  const uint32_t u = static_cast<uint32_t>(event);
  return uint64_t{1} << ((u ^ (u >> 6) ^ (u >> 12)) & 63);
}

template <class T>
uint64_t EventMaskOf(const EventMapEntry<T>* rows) {
  uint64_t mask = 0;
  for (const EventMapEntry<T>* r = rows; r->handler != nullptr; ++r)
    mask |= r->event == 0 ? ~uint64_t{0} : EventBit(r->event);
  return mask;
}

// How a map takes MouseMoved: no row matches it; one row matches, whose handler is the
// class's own OnMouseMoved, called directly; or the rows are walked.
enum class MouseRoute : uint8_t { kNone, kDirect, kWalk };

// The class's OnMouseMoved, when it has one the dispatch can reach.
template <class T, class = void>
struct MouseMovedHandler {
  static bool Is(typename EventMapEntry<T>::Handler) { return false; }
  static int Call(T*, const ModuleEvent&) { return 0; }
};
template <class T>
struct MouseMovedHandler<T, std::enable_if_t<std::is_same_v<decltype(&T::OnMouseMoved),
                                                            typename EventMapEntry<T>::Handler>>> {
  static bool Is(typename EventMapEntry<T>::Handler h) { return h == &T::OnMouseMoved; }
  static int Call(T* object, const ModuleEvent& e) { return object->T::OnMouseMoved(e); }
};

template <class T>
MouseRoute MouseRouteOf(const EventMapEntry<T>* rows) {
  int matching = 0;
  bool direct = false;
  for (const EventMapEntry<T>* r = rows; r->handler != nullptr; ++r) {
    if ((r->event != 0 && r->event != MouseMoved.event) ||
        (r->sub != 0 && r->sub != MouseMoved.sub))
      continue;
    ++matching;
    direct = MouseMovedHandler<T>::Is(r->handler);
  }
  if (matching == 0) return MouseRoute::kNone;
  return matching == 1 && direct ? MouseRoute::kDirect : MouseRoute::kWalk;
}

template <class T>
int SubscribeMap(const EventMapEntry<T>* rows, IEventSource* source, int moduleId,
                 IEventListener* listener) {
  if (source == nullptr) return -1;
  for (const EventMapEntry<T>* r = rows; r->handler != nullptr; ++r)
    source->Subscribe(r->event, r->sub, moduleId, listener);
  return 0;
}

template <class T>
int UnsubscribeMap(const EventMapEntry<T>* rows, IEventSource* source, int moduleId) {
  if (source == nullptr) return -1;
  for (const EventMapEntry<T>* r = rows; r->handler != nullptr; ++r)
    source->Unsubscribe(r->event, r->sub, moduleId);
  return 0;
}

// Every matching row is called in order until one consumes the event (1 or 2).
template <class T>
int DispatchMap(const EventMapEntry<T>* rows, T* object, const ModuleEvent& e) {
  int result = 0;
  for (const EventMapEntry<T>* r = rows; r->handler != nullptr; ++r) {
    if ((r->event != 0 && r->event != e.event) || (r->sub != 0 && r->sub != e.sub)) continue;
    result = (object->*(r->handler))(e);
    if (result == 1 || result == 2) return result;
  }
  return result;
}

}  // namespace gearloom
