// TModuleHelper (the seventeen common operations), CSingleton, and TModule, which joins them
// with the listener operations over the class's own event map.
#pragma once

#include <new>
#include <string>

#include "gearloom/detail/event_map.h"

namespace gearloom {

// Whether the module is started: set by the shared ModuleStart work when it succeeds, cleared
// by the shared ModuleStop. A module that is not started takes no event but ModuleStart, and
// its hooks and script functions reach it through CSingleton<C>::Active, which is then null.
class ModuleLife {
 public:
  bool IsStarted() const { return m_bStarted; }
  void MarkStarted(bool started) { m_bStarted = started; }

 private:
  bool m_bStarted = false;
};

template <class I, class... Extra>
class TModuleHelper : public I, public IEventListener, public ModuleLife, public Extra... {
 public:
  TModuleHelper() = default;
  TModuleHelper(const TModuleHelper&) = delete;
  TModuleHelper& operator=(const TModuleHelper&) = delete;

  int Init(IKernel* kernel, IModuleManager* owner) override {
    m_pKernel = kernel;
    m_pOwner = owner;
    m_nId = -1;
    return 0;
  }
  int Shutdown() override {
    IModuleManager* owner = this->GetOwner();
    if (owner != nullptr && this->GetId() != -1)
      return owner->ReleaseModule(this->GetName(), this->GetId());
    this->Release();
    return 0;
  }
  void Release() override { delete this; }
  IModuleManager* GetOwner() override { return m_pOwner; }
  void SetName(const char* name) override { m_strName = name != nullptr ? name : ""; }
  const char* GetName() override { return m_strName.c_str(); }
  void SetId(int id) override { m_nId = id; }
  int GetId() override { return m_nId; }
  int QueryFlag() override { return 1; }
  int QueryVersion() override { return 256; }
  int NotifyOwnerEx(int event, int sub, Param p1, Param p2, Param p3, Param p4, Param p5) override {
    IModuleManager* owner = this->GetOwner();
    return owner ? owner->PostEventEx(this->GetId(), event, sub, p1, p2, p3, p4, p5) : -1;
  }
  int NotifyOwner(int event, int sub, Param p1, Param p2, Param p3, Param p4) override {
    IModuleManager* owner = this->GetOwner();
    return owner ? owner->PostEvent(this->GetId(), event, sub, p1, p2, p3, p4) : -1;
  }
  int PostEventEx(int event, int sub, Param p1, Param p2, Param p3, Param p4, Param p5) override {
    IModuleManager* mm = Manager();
    return mm ? mm->PostEventEx(this->GetId(), event, sub, p1, p2, p3, p4, p5) : -1;
  }
  int PostEvent(int event, int sub, Param p1, Param p2, Param p3, Param p4) override {
    IModuleManager* mm = Manager();
    return mm ? mm->PostEvent(this->GetId(), event, sub, p1, p2, p3, p4) : -1;
  }
  int KernelCallEx(Param v1, Param v2, Param v3, Param v4, Param v5, Param v6, Param v7,
                   Param v8) override {
    return m_pKernel ? m_pKernel->KernelCallEx(this->GetId(), v1, v2, v3, v4, v5, v6, v7, v8) : -1;
  }
  int KernelCall(Param v1, Param v2, Param v3, Param v4, Param v5, Param v6, Param v7) override {
    return m_pKernel ? m_pKernel->KernelCall(this->GetId(), v1, v2, v3, v4, v5, v6, v7) : -1;
  }
  int HandleQuery(Param, Param, Param, Param, Param, Param) override { return 0; }

  IKernel* GetKernel() const { return m_pKernel; }

 protected:
  IModuleManager* Manager() const {
    return m_pKernel != nullptr ? m_pKernel->GetModuleManager() : nullptr;
  }

 private:
  int m_nId = -1;
  std::string m_strName;
  IModuleManager* m_pOwner = nullptr;
  IKernel* m_pKernel = nullptr;
};

template <class T>
class CSingleton;

// The record of a class's live instance. It keeps the CSingleton part, which the constructor
// can record before the whole object exists, and gives the module itself only when asked:
// turning the part into the module while the module is still being built is not allowed.
template <class T>
class SingletonPointer {
 public:
  constexpr SingletonPointer() = default;
  operator T*() const { return m_pPart != nullptr ? static_cast<T*>(m_pPart) : nullptr; }
  T* operator->() const { return *this; }

 private:
  friend class CSingleton<T>;
  CSingleton<T>* m_pPart = nullptr;
};

// One live instance per class; plain callbacks reach their module through it.
template <class T>
class CSingleton {
 public:
  static SingletonPointer<T> m_pSingleton;

  // The live instance while it is started, else null: what hooks and script functions use.
  static T* Active() {
    T* module = m_pSingleton;
    return module != nullptr && module->IsStarted() ? module : nullptr;
  }

 protected:
  CSingleton() { m_pSingleton.m_pPart = this; }  // whatever it held before
  ~CSingleton() {
    if (m_pSingleton.m_pPart == nullptr) ReportAssert("m_pSingleton", kKernelHeaderPath, 1088);
    m_pSingleton.m_pPart = nullptr;
  }
};
template <class T>
SingletonPointer<T> CSingleton<T>::m_pSingleton;

// A module class C derives from TModule<C, IC>: TModuleHelper first, CSingleton second, and
// the listener operations walk C::kEventMap.
template <class C, class I, class... Extra>
class TModule : public TModuleHelper<I, Extra...>, public CSingleton<C> {
 public:
  int Subscribe(IEventSource* source) override {
    return SubscribeMap(C::kEventMap, source, this->GetId(), this);
  }
  int Unsubscribe(IEventSource* source) override {
    return UnsubscribeMap(C::kEventMap, source, this->GetId());
  }
  int OnEvent(ModuleEvent* event) override {
    if (event == nullptr) return 0;
    // The event the client sends every frame goes straight to the one row that takes it, or
    // is answered at once by a map that has none.
    if (event->event == MouseMoved.event && event->sub == MouseMoved.sub) {
      if (m_mouseRoute == MouseRoute::kNone || !this->IsStarted()) return 0;
      if (m_mouseRoute == MouseRoute::kDirect)
        return MouseMovedHandler<C>::Call(static_cast<C*>(this), *event);
      return DispatchMap(C::kEventMap, static_cast<C*>(this), *event);
    }
    if ((m_eventMask & EventBit(event->event)) == 0) return 0;
    // A second ModuleStart does nothing; a module that is not started does nothing else.
    const bool start = event->event == ModuleStart.event && event->sub == ModuleStart.sub;
    if (start == this->IsStarted()) return 0;
    return DispatchMap(C::kEventMap, static_cast<C*>(this), *event);
  }
  // Released while started, the module first stops as ModuleStop has it: what it had open is
  // closed, its hooks dropped and its images released, while the hosts are still there.
  void Release() override {
    if (this->IsStarted()) {
      ModuleEvent stop{};
      stop.event = ModuleStop.event;
      stop.sub = ModuleStop.sub;
      DispatchMap(C::kEventMap, static_cast<C*>(this), stop);
    }
    delete this;
  }

 private:
  // The events the map names, summarised once when the module is made.
  const uint64_t m_eventMask = EventMaskOf(C::kEventMap);
  // How MouseMoved reaches the map's rows, found once when the module is made.
  const MouseRoute m_mouseRoute = MouseRouteOf<C>(C::kEventMap);
};

// The factory every export uses: construct, Init, SetName. The exports have C linkage, so
// nothing may leave them: a constructor or a name copy that runs out of memory gives null.
template <class C>
IModule* CreateModule(IKernel* kernel, IModuleManager* owner, const char* name) {
  IModule* m = nullptr;
  try {
    m = new C();
    if (m->Init(kernel, owner) < 0) {
      m->Release();  // never happens: Init cannot fail
      return nullptr;
    }
    m->SetName(name);
    return m;
  } catch (...) {
    if (m != nullptr) m->Release();
    return nullptr;
  }
}

}  // namespace gearloom
