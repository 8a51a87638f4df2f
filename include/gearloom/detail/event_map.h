// Subscription and dispatch over an event map; every module class uses these three walks.
#pragma once

#include "gearloom/host/core.h"

namespace gearloom {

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
