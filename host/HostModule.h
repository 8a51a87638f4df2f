// The seventeen common operations for the stand-in's host modules: a host module only needs
// its own interface's operations.
#pragma once

#include <string>

#include "gearloom/host/core.h"
#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

// Base is the host's interface (extending IModule) or an AdjustedHost<I>.
template <class Base>
class HostModule : public Base {
 public:
  int Init(IKernel*, IModuleManager*) override { return 0; }
  int Shutdown() override { return 0; }
  void Release() override {}  // the stand-in owns its host modules
  IModuleManager* GetOwner() override { return nullptr; }
  void SetName(const char* name) override { m_name = name != nullptr ? name : ""; }
  const char* GetName() override { return m_name.c_str(); }
  void SetId(int id) override { m_id = id; }
  int GetId() override { return m_id; }
  int QueryFlag() override { return 1; }
  int QueryVersion() override { return 256; }
  int NotifyOwnerEx(int, int, Param, Param, Param, Param, Param) override { return 0; }
  int NotifyOwner(int, int, Param, Param, Param, Param) override { return 0; }
  int PostEventEx(int, int, Param, Param, Param, Param, Param) override { return 0; }
  int PostEvent(int, int, Param, Param, Param, Param) override { return 0; }
  int KernelCallEx(Param, Param, Param, Param, Param, Param, Param, Param) override { return 0; }
  int KernelCall(Param, Param, Param, Param, Param, Param, Param) override { return 0; }
  int HandleQuery(Param, Param, Param, Param, Param, Param) override { return 0; }

  // The IModule that FindModule hands out (for an adjusted host: not the object's address).
  IModule* AsModule() { return this; }

 private:
  std::string m_name;
  int m_id = 0;
};

}  // namespace standin
}  // namespace gearloom
