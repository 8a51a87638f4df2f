// The module framework: the object the host manages, the event listener and its maps,
// the one-instance-per-class record, and the kernel event pairs several modules share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gearloom {

class IKernel;
class IModuleManager;
class IEventSource;
class IEventListener;

// Pointer-sized parameter word: an int or a host pointer, right on 32 and 64 bits.
using Param = intptr_t;

// Raises a failed check. The debug switch is off, so the caller always goes on.
void ReportAssert(const char* expression, const char* file, int line);

// Source path the singleton assertion reports.
inline constexpr const char kKernelHeaderPath[] = "Include/kernel.h";

// The host's view of a module: seventeen operations in slot order, no data.
class IModule {
 public:
  virtual int Init(IKernel* kernel, IModuleManager* owner) = 0;
  virtual int Shutdown() = 0;
  virtual void Release() = 0;
  virtual IModuleManager* GetOwner() = 0;
  virtual void SetName(const char* name) = 0;
  virtual const char* GetName() = 0;
  virtual void SetId(int id) = 0;
  virtual int GetId() = 0;
  virtual int QueryFlag() = 0;
  virtual int QueryVersion() = 0;
  virtual int NotifyOwnerEx(int event, int sub, Param p1, Param p2, Param p3, Param p4,
                            Param p5) = 0;
  virtual int NotifyOwner(int event, int sub, Param p1, Param p2, Param p3, Param p4) = 0;
  virtual int PostEventEx(int event, int sub, Param p1, Param p2, Param p3, Param p4, Param p5) = 0;
  virtual int PostEvent(int event, int sub, Param p1, Param p2, Param p3, Param p4) = 0;
  virtual int KernelCallEx(Param v1, Param v2, Param v3, Param v4, Param v5, Param v6, Param v7,
                           Param v8) = 0;
  virtual int KernelCall(Param v1, Param v2, Param v3, Param v4, Param v5, Param v6, Param v7) = 0;
  virtual int HandleQuery(Param v1, Param v2, Param v3, Param v4, Param v5, Param v6) = 0;

 protected:
  ~IModule() = default;  // objects are destroyed through their module interface
};

// The record a handler receives. The host owns it; bytes 0..19 are its own header.
struct ModuleEvent {
  uint8_t header[20];
  int32_t event;
  int32_t sub;
  Param p1;
  Param p2;  // MouseMoved: u16 x in the low half, u16 y in the high half
  Param p3;
  Param p4;
};
#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(ModuleEvent, event) == 20 && offsetof(ModuleEvent, sub) == 24, "layout");
static_assert(offsetof(ModuleEvent, p1) == 28 && offsetof(ModuleEvent, p2) == 32, "layout");
static_assert(offsetof(ModuleEvent, p3) == 36 && offsetof(ModuleEvent, p4) == 40, "layout");
#endif

inline int MouseX(const ModuleEvent& e) {
  return static_cast<int>(static_cast<uintptr_t>(e.p2) & 0xFFFF);
}
inline int MouseY(const ModuleEvent& e) {
  return static_cast<int>((static_cast<uintptr_t>(e.p2) >> 16) & 0xFFFF);
}

// A module's second interface: the host subscribes it and delivers kernel events to it.
class IEventListener {
 public:
  virtual int Subscribe(IEventSource* source) = 0;    // 0; one subscription per map row
  virtual int Unsubscribe(IEventSource* source) = 0;  // 0; one removal per map row
  virtual int OnEvent(ModuleEvent* event) = 0;        // the dispatch result

 protected:
  ~IEventListener() = default;
};

// The reservoir's third interface: called by the host once per frame with the milliseconds
// since the last frame; the result is 0.
class IUpdateAble {
 public:
  virtual int Update(uint32_t elapsedMs) = 0;

 protected:
  ~IUpdateAble() = default;
};

// Kernel event pairs (protocol values). Each says what p1 to p4 carry; a parameter not named
// is not read. Events come on the host's game thread; a pointer the host passes is its memory
// and valid only during the call (host/EventParams.h gives the stand-in the same kinds).
struct EventPair {
  int event;
  int sub;
};
// no parameters
inline constexpr EventPair ModuleStart{2, 1};
// no parameters
inline constexpr EventPair ModuleStop{2, 4};
// p2: the mouse position as two 16-bit values, x then y
inline constexpr EventPair MouseMoved{501, 505};
// p1: button id
inline constexpr EventPair DialogButtonClicked{2600, 1301};
// p2: the server's item message, host memory valid during the call
inline constexpr EventPair ItemMessage{2700, 8};
// p2: a record update (byte 0: record kind), host memory valid during the call
inline constexpr EventPair RecordUpdate{2700, 15};
// p2: the ServerReply, host memory valid during the call
inline constexpr EventPair ServiceReply{2700, 22};
// p1: choice-dialog id; p2: option (1 = first)
inline constexpr EventPair ChoiceSelected{3100, 5};
// posted by a module: p1 as the module's handler says
inline constexpr EventPair ChoiceAccepted{3100, 6};
// p1: choice-dialog id; p2: option (1 = first)
inline constexpr EventPair ChoiceConfirmed{3100, 7};
// p1: choice-dialog id
inline constexpr EventPair ChoiceCancelled{3100, 8};
// p2: NPC service id
inline constexpr EventPair NpcServiceChosen{3100, 9};
// no parameters
inline constexpr EventPair InventoryChanged{3300, 12};
// p1: the IItemObject taken into the hand; p2: {int32 container, int32 cell} it came from; p3:
// template class; p4: subtype; pointers valid during the call
inline constexpr EventPair ItemPicked{3300, 17};
// p1: the IItemObject in the hand; p3: the target IItemObject; p4: {int32 container, int32 cell}
// of the target; pointers valid during the call
inline constexpr EventPair ItemUsedOnTarget{3300, 18};
// no parameters
inline constexpr EventPair PickCancelled{3300, 19};
// p1: source container; p2: source cell; p3: target container; p4: target cell
inline constexpr EventPair ItemMoved{3300, 20};
// posted by a module: p1: service code; p2: the RequestPayload's bytes, which the host reads
// within the post
inline constexpr EventPair ServiceRequest{3800, 4};
// p1: numbered message id; p2: button (1 = yes)
inline constexpr EventPair MessageAnswered{3900, 2};
// posted by a module: p1: progress code
inline constexpr EventPair OperationProgressEvent{4200, 16};
// p1: lock operation id; p2: notice value
inline constexpr EventPair LockOperationNotice{5400, 2};
// p1: lock operation id
inline constexpr EventPair LockOperationGranted{5400, 4};

// One event-map row: 0 would match any event or sub; a row without handler ends the map.
template <class T>
struct EventMapEntry {
  using Handler = int (T::*)(const ModuleEvent&);
  int event;
  int sub;
  Handler handler;

  constexpr EventMapEntry(int e, int s, Handler h) : event(e), sub(s), handler(h) {}
  constexpr EventMapEntry(EventPair p, Handler h) : event(p.event), sub(p.sub), handler(h) {}
  constexpr EventMapEntry() : event(0), sub(0), handler(nullptr) {}
};

}  // namespace gearloom

// The walk over a map, written once for every module class.
#include "gearloom/detail/event_map.h"
#include "gearloom/detail/module_helper.h"
