// The library's exports: one factory per module, C linkage.
#pragma once

#include "gearloom/kernel.h"

#if defined(_WIN32)
#define GEARLOOM_EXPORT
#else
// Keeps the factories visible when the library is built with hidden symbols by default; on Windows
// the macro is empty.
#define GEARLOOM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Declares one function per module and lists them in two tables, by name and by pointer, so that a
// slot in one table stands for the same factory in the other. All share this signature: kernel,
// owner and name go in, a module pointer comes out. C linkage keeps the symbols unmangled, which
// lets the strings of the name table equal the exported names.
typedef gearloom::IModule* (*GearloomFactory)(gearloom::IKernel*, gearloom::IModuleManager*,
                                              const char*);
// A new factory needs a declaration here, the same slot in both tables and a larger size in both.
// Too many entries for the size do not compile, but too few do: the slots left over are null
// pointers.
GEARLOOM_EXPORT gearloom::IModule* CreateEquipAttrMerge(gearloom::IKernel* kernel,
                                                        gearloom::IModuleManager* owner,
                                                        const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipAttrRepair(gearloom::IKernel* kernel,
                                                         gearloom::IModuleManager* owner,
                                                         const char* name);
// A factory built on CreateModule returns null when construction or the copy of the name runs out
// of memory, so callers must test the result.
GEARLOOM_EXPORT gearloom::IModule* CreateEquipBeset(gearloom::IKernel* kernel,
                                                    gearloom::IModuleManager* owner,
                                                    const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipCardCompose(gearloom::IKernel* kernel,
                                                          gearloom::IModuleManager* owner,
                                                          const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipCardDecompose(gearloom::IKernel* kernel,
                                                            gearloom::IModuleManager* owner,
                                                            const char* name);
// Slot 5, ordinal 6. An entry put in above it would move it to ordinal 7, and a caller that goes
// by ordinal would then get its neighbour.
GEARLOOM_EXPORT gearloom::IModule* CreateEquipEmbroider(gearloom::IKernel* kernel,
                                                        gearloom::IModuleManager* owner,
                                                        const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipExchange(gearloom::IKernel* kernel,
                                                       gearloom::IModuleManager* owner,
                                                       const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipGodBlessCast(gearloom::IKernel* kernel,
                                                           gearloom::IModuleManager* owner,
                                                           const char* name);
// Modules are given back through Release or Shutdown rather than delete; TModuleHelper::Release
// does the delete inside the library that made the object.
GEARLOOM_EXPORT gearloom::IModule* CreateEquipLock(gearloom::IKernel* kernel,
                                                   gearloom::IModuleManager* owner,
                                                   const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipOther(gearloom::IKernel* kernel,
                                                    gearloom::IModuleManager* owner,
                                                    const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipRefine(gearloom::IKernel* kernel,
                                                     gearloom::IModuleManager* owner,
                                                     const char* name);
// With TModuleHelper, a new module has the id -1 until SetId is called; while it is -1, Shutdown
// releases the module directly instead of going through the owner.
GEARLOOM_EXPORT gearloom::IModule* CreateEquipSplit(gearloom::IKernel* kernel,
                                                    gearloom::IModuleManager* owner,
                                                    const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateEquipSuit(gearloom::IKernel* kernel,
                                                   gearloom::IModuleManager* owner,
                                                   const char* name);
// As all factories have one type, two pointers swapped in the table still compile and would
// silently pair a name with the wrong module.
GEARLOOM_EXPORT gearloom::IModule* CreateFightingCapabilitySystem(gearloom::IKernel* kernel,
                                                                  gearloom::IModuleManager* owner,
                                                                  const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateHpMpContainer(gearloom::IKernel* kernel,
                                                       gearloom::IModuleManager* owner,
                                                       const char* name);
GEARLOOM_EXPORT gearloom::IModule* CreateReputationSystem(gearloom::IKernel* kernel,
                                                          gearloom::IModuleManager* owner,
                                                          const char* name);
// The last slot, 16, which is ordinal 17: the ordinal is the index plus one.
GEARLOOM_EXPORT gearloom::IModule* CreateStoneSplit(gearloom::IKernel* kernel,
                                                    gearloom::IModuleManager* owner,
                                                    const char* name);
}

// The export names in ordinal order (1 to 17).
inline constexpr const char* kGearloomFactoryNames[17] = {
    "CreateEquipAttrMerge",     "CreateEquipAttrRepair",
    "CreateEquipBeset",         "CreateEquipCardCompose",
    "CreateEquipCardDecompose", "CreateEquipEmbroider",
    "CreateEquipExchange",      "CreateEquipGodBlessCast",
    "CreateEquipLock",          "CreateEquipOther",
    "CreateEquipRefine",        "CreateEquipSplit",
    "CreateEquipSuit",          "CreateFightingCapabilitySystem",
    "CreateHpMpContainer",      "CreateReputationSystem",
    "CreateStoneSplit",
};

// The factories in the same order.
inline constexpr GearloomFactory kGearloomFactories[17] = {
    CreateEquipAttrMerge,     CreateEquipAttrRepair,
    CreateEquipBeset,         CreateEquipCardCompose,
    CreateEquipCardDecompose, CreateEquipEmbroider,
    CreateEquipExchange,      CreateEquipGodBlessCast,
    CreateEquipLock,          CreateEquipOther,
    CreateEquipRefine,        CreateEquipSplit,
    CreateEquipSuit,          CreateFightingCapabilitySystem,
    CreateHpMpContainer,      CreateReputationSystem,
    CreateStoneSplit};
