// The seventeen exported factories: (kernel, owner, name) -> the new module or null.
#include "gearloom/exports.h"

#include "gearloom/host/core.h"
#include "modules/attributes/EquipAttrMerge.h"
#include "modules/attributes/EquipAttrRepair.h"
#include "modules/attributes/EquipExchange.h"
#include "modules/attributes/EquipGodBlessCast.h"
#include "modules/character/EquipSuitSystem.h"
#include "modules/character/FightingCapabilitySystem.h"
#include "modules/character/HpMpContainer.h"
#include "modules/character/ReputationSystem.h"
#include "modules/gems/EquipBeset.h"
#include "modules/gems/EquipCardCompose.h"
#include "modules/gems/EquipCardDecompose.h"
#include "modules/gems/EquipSplit.h"
#include "modules/gems/StoneSplit.h"
#include "modules/itemtools/EquipEmbroider.h"
#include "modules/itemtools/EquipLock.h"
#include "modules/itemtools/EquipOther.h"
#include "modules/refine/EquipRefine.h"

using namespace gearloom;

extern "C" {
// C linkage keeps the exported name unmangled, so the function name is itself the contract with
// whoever looks it up, and renaming it breaks that lookup. The three arguments go on to
// CreateModule unchanged; the template argument alone picks the class. The same holds for the
// factories below.
GEARLOOM_EXPORT IModule* CreateEquipAttrMerge(IKernel* kernel, IModuleManager* owner,
                                              const char* name) {
  return CreateModule<CEquipAttrMerge>(kernel, owner, name);
}
// The module behind this factory keeps its host interfaces and its last request time in one
// file-wide object, so two instances made here would share the same request interval.
GEARLOOM_EXPORT IModule* CreateEquipAttrRepair(IKernel* kernel, IModuleManager* owner,
                                               const char* name) {
  return CreateModule<CEquipAttrRepair>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipBeset(IKernel* kernel, IModuleManager* owner,
                                          const char* name) {
  return CreateModule<CEquipBeset>(kernel, owner, name);
}
// Compose and decompose have the same signature and both return IModule, so a swapped template
// argument would compile and hand out the wrong module.
GEARLOOM_EXPORT IModule* CreateEquipCardCompose(IKernel* kernel, IModuleManager* owner,
                                                const char* name) {
  return CreateModule<CEquipCardCompose>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipCardDecompose(IKernel* kernel, IModuleManager* owner,
                                                  const char* name) {
  return CreateModule<CEquipCardDecompose>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipEmbroider(IKernel* kernel, IModuleManager* owner,
                                              const char* name) {
  return CreateModule<CEquipEmbroider>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipExchange(IKernel* kernel, IModuleManager* owner,
                                             const char* name) {
  return CreateModule<CEquipExchange>(kernel, owner, name);
}
// The module made here answers its start and stop events with 0 and does no work in either.
GEARLOOM_EXPORT IModule* CreateEquipGodBlessCast(IKernel* kernel, IModuleManager* owner,
                                                 const char* name) {
  return CreateModule<CEquipGodBlessCast>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipLock(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipLock>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipOther(IKernel* kernel, IModuleManager* owner,
                                          const char* name) {
  return CreateModule<CEquipOther>(kernel, owner, name);
}
// The module's Lua functions are static and find their instance through m_pSingleton; those that
// report its state return no value to the script while that pointer is null.
GEARLOOM_EXPORT IModule* CreateEquipRefine(IKernel* kernel, IModuleManager* owner,
                                           const char* name) {
  return CreateModule<CEquipRefine>(kernel, owner, name);
}
// Not to be confused with CreateStoneSplit below: the two build different classes from different
// headers.
GEARLOOM_EXPORT IModule* CreateEquipSplit(IKernel* kernel, IModuleManager* owner,
                                          const char* name) {
  return CreateModule<CEquipSplit>(kernel, owner, name);
}
// The exported name is shorter than the class name, which ends in System. The two factories below
// that build System classes keep the word, so an export name cannot be derived from its class by
// rule.
GEARLOOM_EXPORT IModule* CreateEquipSuit(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipSuitSystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateFightingCapabilitySystem(IKernel* kernel, IModuleManager* owner,
                                                        const char* name) {
  return CreateModule<CFightingCapabilitySystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateHpMpContainer(IKernel* kernel, IModuleManager* owner,
                                             const char* name) {
  return CreateModule<CHpMpContainer>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateReputationSystem(IKernel* kernel, IModuleManager* owner,
                                                const char* name) {
  return CreateModule<CReputationSystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateStoneSplit(IKernel* kernel, IModuleManager* owner,
                                          const char* name) {
  return CreateModule<CStoneSplit>(kernel, owner, name);
}
}
