#include "StandinHost.h"

#include "common/HostNames.h"

namespace gearloom {
namespace standin {

// The members are built before this body runs, so their module parts and addresses can be taken
// here. A further host member needs a row in kHosts to be found by name, and a journal line below
// if it records calls.
Host::Host() {
  namespace n = hostname;
  // Adjusted hosts are registered as their IModule part, as the client hands them out.
  const struct {
    const char* name;
    IModule* module;
  } kHosts[] = {
      {n::kQuorel, quorel.AsModule()},
      {n::kTessen, tessen.AsModule()},
      {n::kVarrow, tessen.varrow().AsModule()},
      {n::kOblen, oblen.AsModule()},
      {n::kParvet, parvet.AsModule()},
      {n::kLumeth, lumeth.AsModule()},
      {n::kBrevanSoltra, actorsByName.AsModule()},
      {n::kBrevanFennic, entitiesByName.AsModule()},
      {n::kHollin, hollin.AsModule()},
      {n::kTipHostText, tip.AsModule()},
      {n::kActorHostText, actors.AsModule()},
      {n::kRenderHostText, render.AsModule()},
      {n::kEffectHostText, effects.AsModule()},
      {n::kEntityHostText, entities.AsModule()},
      {n::kSkillDataHostText, skillData.AsModule()},
      {n::kClockHostText, clock.AsModule()},
      {n::kLuaTableHostText, luaTable.AsModule()},
      {n::kSkillHostText, skills.AsModule()},
      {n::kCounterHostAText, counterA.AsModule()},
      {n::kCounterHostBText, counterB.AsModule()},
      {n::kItemFlagHostText, itemFlags.AsModule()},
      {n::kExchangeGateHostText, exchangeGate.AsModule()},
      {n::kPacketHostText, packets.AsModule()},
      {n::kRequestBufferHostText, requestBuffer.AsModule()},
      {n::kWardel, wardel.AsModule()},
      {n::kCadrix, cadrix.AsModule()},
      {n::kTableByNameHostText, tablesByName.AsModule()},
      {n::kItemLockHostText, itemLocks.AsModule()},
      {n::kFightEntryHostText, fightEntries.AsModule()},
      {n::kFightValueHostAText, fightValuesA.AsModule()},
      {n::kFightValueHostBText, fightValuesB.AsModule()},
      {n::kViewRectHostText, viewRect.AsModule()},
      {n::kIdPairHostText, idPairs.AsModule()},
      {n::kCursorPosHostText, cursorPos.AsModule()},
      {n::kReservoirAuxHostText, reservoirAux.AsModule()},
  };
  for (const auto& h : kHosts) {
    // The module's own name and the name it is looked up by come from the same row, so the two
    // agree.
    h.module->SetName(h.name);
    Provide(h.name, h.module);
  }
  requests.Attach(core.manager);
  oblen.manager = &core.manager;
  // Both entity hosts get the same list, so an effect attached through one is in the list the
  // other works on.
  entities.attachments = &attachments;
  entitiesByName.attachments = &attachments;
  // Each host that records what the modules do also notes it in the one journal.
  core.logger.journal = &journal;
  core.manager.journal = &journal;
  quorel.journal = &journal;
  tessen.journal = &journal;
  oblen.journal = &journal;
  parvet.journal = &journal;
  lumeth.journal = &journal;
  entities.journal = &journal;
  entities.platform.journal = &journal;
  entitiesByName.journal = &journal;
  tip.journal = &journal;
  actors.journal = &journal;
  actors.player.model.journal = &journal;
  actors.player.states.journal = &journal;
  render.journal = &journal;
  effects.journal = &journal;
  skillData.journal = &journal;
  packets.journal = &journal;
  itemLocks.journal = &journal;
  requestBuffer.journal = &journal;
  wardel.journal = &journal;
}

}  // namespace standin
}  // namespace gearloom
