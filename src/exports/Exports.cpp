// The seventeen exported factories: (kernel, owner, name) -> the new module or null.
#include "gearloom/exports.h"

#include "gearloom/host/core.h"
#include "modules/EquipAttrMerge.h"
#include "modules/EquipAttrRepair.h"
#include "modules/EquipBeset.h"
#include "modules/EquipCardCompose.h"
#include "modules/EquipCardDecompose.h"
#include "modules/EquipEmbroider.h"
#include "modules/EquipExchange.h"
#include "modules/EquipGodBlessCast.h"
#include "modules/EquipLock.h"
#include "modules/EquipOther.h"
#include "modules/EquipRefine.h"
#include "modules/EquipSplit.h"
#include "modules/EquipSuitSystem.h"
#include "modules/FightingCapabilitySystem.h"
#include "modules/HpMpContainer.h"
#include "modules/ReputationSystem.h"
#include "modules/StoneSplit.h"

using namespace gearloom;

extern "C" {
GEARLOOM_EXPORT IModule* CreateEquipAttrMerge(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipAttrMerge>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipAttrRepair(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipAttrRepair>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipBeset(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipBeset>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipCardCompose(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipCardCompose>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipCardDecompose(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipCardDecompose>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipEmbroider(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipEmbroider>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipExchange(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipExchange>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipGodBlessCast(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipGodBlessCast>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipLock(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipLock>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipOther(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipOther>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipRefine(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipRefine>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipSplit(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipSplit>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateEquipSuit(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CEquipSuitSystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateFightingCapabilitySystem(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CFightingCapabilitySystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateHpMpContainer(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CHpMpContainer>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateReputationSystem(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CReputationSystem>(kernel, owner, name);
}
GEARLOOM_EXPORT IModule* CreateStoneSplit(IKernel* kernel, IModuleManager* owner, const char* name) {
  return CreateModule<CStoneSplit>(kernel, owner, name);
}
}
