/*
 * Runs modules against a manager that records what they ask. BringUp creates, numbers, registers
 * and subscribes a module before its start event, and BringDown undoes this in reverse. Posting
 * records the event, calls the hook, then, with routing on, delivers to the subscribers before it
 * returns. The module map holds plain pointers, so an entry is erased before its module is
 * released and no lookup can find a dead one.
 */
#include "CoreHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gearloom {
namespace standin {
namespace {

ModuleEvent MakeEvent(int event, int sub, Param p1, Param p2, Param p3, Param p4) {
  ModuleEvent e{};
  e.event = event;
  e.sub = sub;
  e.p1 = p1;
  e.p2 = p2;
  e.p3 = p3;
  e.p4 = p4;
  return e;
}

}  // namespace

void Logger::Log(const char* channel, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Text over 2047 characters is cut, leaving room for the terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  lines.push_back({channel ? channel : "", text});
  Note(journal, JournalEntry::kLogLine, lines);
  if (onLine) onLine(lines.back());
}

IModule* ModuleManager::FindModule(const char* name) {
  lookups.emplace_back(name ? name : "");
  // find, not operator[], so that asking for an unknown name adds no entry.
  auto it = modules.find(name ? name : "");
  return it != modules.end() ? it->second : nullptr;
}

int ModuleManager::ReleaseModule(const char* name, int moduleId) {
  const std::string key = name ? name : "";
  released.emplace_back(key, moduleId);
  // The owner disposes of the module it created under that id.
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    // The id is checked as well, since another module may since have been registered under the
    // same name.
    if (it->second != nullptr && it->second->GetId() == moduleId && it->first == key) {
      IModule* m = it->second;
      modules.erase(it);
      m->Release();
      return 0;
    }
  }
  return -1;
}

int ModuleManager::PostEventEx(int senderId, int event, int sub, Param p1, Param p2, Param p3,
                               Param p4, Param p5) {
  posted.push_back({senderId, event, sub, {p1, p2, p3, p4, p5}, true});
  Note(journal, JournalEntry::kPosted, posted);
  if (onPost) onPost(posted.back());
  // Deliver takes four parameters, so p5 reaches the record and the hook but no listener.
  if (routePosted) Deliver(event, sub, p1, p2, p3, p4);
  return 0;
}

int ModuleManager::PostEvent(int senderId, int event, int sub, Param p1, Param p2, Param p3,
                             Param p4) {
  posted.push_back({senderId, event, sub, {p1, p2, p3, p4, 0}, false});
  Note(journal, JournalEntry::kPosted, posted);
  if (onPost) onPost(posted.back());
  if (routePosted) Deliver(event, sub, p1, p2, p3, p4);
  return 0;
}

int ModuleManager::Subscribe(int event, int sub, int moduleId, IEventListener* listener) {
  subscriptions.push_back({event, sub, moduleId, listener});
  return 0;
}

int ModuleManager::Unsubscribe(int event, int sub, int moduleId) {
  // Removes the first match only: a pair subscribed twice under one id needs two calls.
  for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
    if (it->event == event && it->sub == sub && it->moduleId == moduleId) {
      subscriptions.erase(it);
      return 0;
    }
  }
  return -1;
}

int ModuleManager::Deliver(int event, int sub, Param p1, Param p2, Param p3, Param p4) {
  // A listener subscribed twice to one pair hears the event once; handlers may change the
  // subscriptions while the event is delivered, so the targets are taken first.
  std::vector<IEventListener*> targets;
  for (const Subscription& s : subscriptions) {
    if (s.event != event || s.sub != sub) continue;
    bool seen = false;
    for (IEventListener* t : targets) seen = seen || t == s.listener;
    if (!seen) targets.push_back(s.listener);
  }
  const ModuleEvent e = MakeEvent(event, sub, p1, p2, p3, p4);
  // Starting at 0 hides negative answers: -1, 2 and 1 give 2, while -1 alone gives 0, as does
  // having no listener.
  int result = 0;
  for (IEventListener* t : targets) {
    // A fresh copy each time, so a listener that writes to its event can't change what the next
    // one sees.
    ModuleEvent copy = e;
    int r = t->OnEvent(&copy);
    if (r > result) result = r;
  }
  return result;
}

// Casts across from one interface to the other; null when the module is no listener.
IEventListener* ListenerOf(IModule* module) { return dynamic_cast<IEventListener*>(module); }

IModule* BringUp(CoreHost& host, GearloomFactory factory, const char* name) {
  IModule* m = factory(&host.kernel, &host.manager, name);
  if (m == nullptr) return nullptr;
  // The id is set before subscribing because subscriptions are stored and removed by module id.
  m->SetId(host.nextId++);
  host.manager.Register(name, m);
  ListenerOf(m)->Subscribe(&host.manager);
  SendEvent(m, ModuleStart.event, ModuleStart.sub);
  return m;
}

void BringDown(CoreHost& host, IModule* module, bool viaShutdown) {
  if (module == nullptr) return;
  SendEvent(module, ModuleStop.event, ModuleStop.sub);
  ListenerOf(module)->Unsubscribe(&host.manager);
  // A shutdown that returns 0 has already released the module, so it must not be touched again.
  if (viaShutdown) {
    // Through the owner, which finds it by name and id and releases it.
    if (module->Shutdown() == 0) return;
  }
  // Reached when the owner was bypassed or shutdown failed; searches by pointer, as the entry's
  // name isn't passed in.
  for (auto it = host.manager.modules.begin(); it != host.manager.modules.end(); ++it) {
    if (it->second == module) {
      host.manager.modules.erase(it);
      break;
    }
  }
  module->Release();
}

// Goes straight to the listener: subscriptions aren't consulted and nothing is added to posted.
int SendEvent(IModule* module, int event, int sub, Param p1, Param p2, Param p3, Param p4) {
  ModuleEvent e = MakeEvent(event, sub, p1, p2, p3, p4);
  return ListenerOf(module)->OnEvent(&e);
}

}  // namespace standin
}  // namespace gearloom
