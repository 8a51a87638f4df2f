// One whole stand-in host: the kernel side of CoreHost plus every host module, each registered
// under its lookup name. Tests make a fresh one per test; a program can use it the same way.
#pragma once

#include <string>

#include "CoreHost.h"
#include "FightHosts.h"
#include "Items.h"
#include "Journal.h"
#include "Quorel.h"
#include "RequestLog.h"
#include "ServerHosts.h"
#include "SmallHosts.h"
#include "TableHosts.h"

namespace gearloom {
namespace standin {

class Host {
 public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Registers a further host module (or replaces one) under a lookup name.
  void Provide(const std::string& name, IModule* module) { core.manager.Register(name, module); }
  // From now on FindModule answers null for the name.
  void Leave(const std::string& name) { core.manager.Unregister(name); }

  // A library module brought up and down as the client does it (CoreHost's BringUp).
  IModule* BringUp(GearloomFactory factory, const char* name) {
    return standin::BringUp(core, factory, name);
  }
  void BringDown(IModule* module, bool viaShutdown = true) {
    standin::BringDown(core, module, viaShutdown);
  }

  // What every host below recorded, in the order the modules called them.
  Journal journal;
  CoreHost core;
  Quorel quorel;
  Tessen tessen;
  Oblen oblen;
  Parvet parvet;
  Hollin hollin;
  Lumeth lumeth;
  PlainAdjustedHost<IBrevanSoltra> actorsByName;
  // Effects attached to actors, by either entity host.
  std::vector<Attachment> attachments;
  FennicHost entitiesByName;
  TipHost tip;
  ActorHost actors;
  RenderHost render;
  EffectHost effects;
  EntityHost entities;
  SkillDataHost skillData;
  Clock clock;
  LuaTableHost luaTable;
  SkillHost skills;
  CounterHostA counterA;
  CounterHostB counterB;
  ItemFlagHost itemFlags;
  ExchangeGateHost exchangeGate;
  PacketHost packets;
  ItemLockHost itemLocks;
  FightEntryHost fightEntries;
  FightValueHostA fightValuesA;
  FightValueHostB fightValuesB;
  ViewRectHost viewRect;
  IdPairHost idPairs;
  CursorPosHost cursorPos;
  PlainHost<CReservoirAuxHost> reservoirAux;
  // Every ServiceRequest with its payload bytes; the other request paths; the tables.
  RequestLog requests;
  RequestBuffer requestBuffer;
  Wardel wardel{core.manager, requestBuffer};
  Cadrix cadrix;
  TableByName tablesByName;
};

}  // namespace standin
}  // namespace gearloom
