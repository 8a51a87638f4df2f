// The host's kernel side: kernel, module manager (and owner), logger, event source.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - The kernel, the manager, the logger and every module FindModule returns belong to the
//   host and live until the library is unloaded; null from FindModule means no such host.
// - Texts passed in are read during the call only; the host keeps no pointer to them.
#pragma once

#include <cstdint>

namespace gearloom {

// Declared here as well, so that this header may come before the framework header.
class IModule;
class IEventListener;
using Param = intptr_t;

class ILogger {
 public:
  // Writes one printf-formatted line to the named channel.
  virtual void Log(const char* channel, const char* format, ...) = 0;

 protected:
  ~ILogger() = default;
};

// Reached through the kernel; the owner given to Init offers the same interface.
class IModuleManager {
 public:
  virtual IModule* FindModule(const char* name) = 0;              // the named module or null
  virtual int ReleaseModule(const char* name, int moduleId) = 0;  // disposes of the module
  virtual const char* GetStateName() = 0;                         // the host's current state
  virtual int PostEventEx(int senderId, int event, int sub, Param p1, Param p2, Param p3, Param p4,
                          Param p5) = 0;  // delivers on behalf of senderId
  virtual int PostEvent(int senderId, int event, int sub, Param p1, Param p2, Param p3,
                        Param p4) = 0;

 protected:
  ~IModuleManager() = default;
};

class IKernel {
 public:
  virtual IModuleManager* GetModuleManager() = 0;
  virtual int KernelCallEx(int senderId, Param v1, Param v2, Param v3, Param v4, Param v5, Param v6,
                           Param v7, Param v8) = 0;
  virtual int KernelCall(int senderId, Param v1, Param v2, Param v3, Param v4, Param v5, Param v6,
                         Param v7) = 0;
  virtual ILogger* GetLogger() = 0;  // null when the host has none

 protected:
  ~IKernel() = default;
};

class IEventSource {
 public:
  // Delivers {event, sub} to the listener, registered under moduleId.
  virtual int Subscribe(int event, int sub, int moduleId, IEventListener* listener) = 0;
  virtual int Unsubscribe(int event, int sub, int moduleId) = 0;

 protected:
  ~IEventSource() = default;
};

}  // namespace gearloom

#include "gearloom/kernel.h"
