// The host stand-in's kernel side: a kernel, a module manager that is also the owner and the
// event source, and a logger. Each records what the modules ask of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Journal.h"
#include "gearloom/exports.h"
#include "gearloom/host/core.h"

namespace gearloom {
namespace standin {

class Logger : public ILogger {
 public:
  struct Line {
    std::string channel;
    std::string text;
  };
  void Log(const char* channel, const char* format, ...) override;
  std::vector<Line> lines;
  std::function<void(const Line&)> onLine;  // called for every line after it is recorded
  Journal* journal = nullptr;
};

struct PostedEvent {
  int sender;
  int event;
  int sub;
  Param p[5];
  bool ex;  // PostEventEx
};

struct Subscription {
  int event;
  int sub;
  int moduleId;
  IEventListener* listener;
};

class ModuleManager : public IModuleManager, public IEventSource {
 public:
  // IModuleManager
  IModule* FindModule(const char* name) override;
  int ReleaseModule(const char* name, int moduleId) override;
  const char* GetStateName() override { return stateName.c_str(); }
  int PostEventEx(int senderId, int event, int sub, Param p1, Param p2, Param p3, Param p4,
                  Param p5) override;
  int PostEvent(int senderId, int event, int sub, Param p1, Param p2, Param p3, Param p4) override;
  // IEventSource
  int Subscribe(int event, int sub, int moduleId, IEventListener* listener) override;
  int Unsubscribe(int event, int sub, int moduleId) override;

  // Makes a module findable by name (host modules and the library's own).
  void Register(const std::string& name, IModule* module) { modules[name] = module; }
  void Unregister(const std::string& name) { modules.erase(name); }

  // Offers the event to every listener subscribed to its pair, whatever an earlier one
  // returned; the result is the highest any listener gave.
  int Deliver(int event, int sub, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0);

  std::map<std::string, IModule*> modules;
  std::vector<Subscription> subscriptions;
  std::vector<PostedEvent> posted;
  std::vector<std::pair<std::string, int>> released;
  std::vector<std::string> lookups;  // every FindModule name, in order
  std::string stateName = "Playing";
  // Called for every posted event after it is recorded (requests are answered here).
  std::function<void(const PostedEvent&)> onPost;
  bool routePosted = true;  // also deliver posted events to subscribers
  Journal* journal = nullptr;
};

class Kernel : public IKernel {
 public:
  Kernel(ModuleManager* manager, Logger* logger) : manager(manager), logger(logger) {}
  IModuleManager* GetModuleManager() override { return manager; }
  int KernelCallEx(int senderId, Param, Param, Param, Param, Param, Param, Param, Param) override {
    calls.push_back(senderId);
    return 0;
  }
  int KernelCall(int senderId, Param, Param, Param, Param, Param, Param, Param) override {
    calls.push_back(senderId);
    return 0;
  }
  ILogger* GetLogger() override { return logger; }

  ModuleManager* manager;  // null: a kernel without module manager
  Logger* logger;          // null: a kernel without logger
  std::vector<int> calls;
};

// One host: what the client provides before it calls any factory.
struct CoreHost {
  Logger logger;
  ModuleManager manager;
  Kernel kernel{&manager, &logger};
  int nextId = 100;
};

// Brings a module up as the client does: factory, SetId, Subscribe, ModuleStart.
IModule* BringUp(CoreHost& host, GearloomFactory factory, const char* name);
// And down: ModuleStop, Unsubscribe, then Shutdown (through the owner) or Release.
void BringDown(CoreHost& host, IModule* module, bool viaShutdown = true);
// Sends one event to one module's listener, as the host does.
int SendEvent(IModule* module, int event, int sub, Param p1 = 0, Param p2 = 0, Param p3 = 0,
              Param p4 = 0);
IEventListener* ListenerOf(IModule* module);

}  // namespace standin
}  // namespace gearloom
