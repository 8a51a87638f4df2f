// Calls on hosts a module may have failed to find: without its host each does nothing or
// gives null.
#pragma once

#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"

namespace gearloom {

// ShowSystemMessage (id, 0).
inline void ShowMessage(IOblen* oblen, int id) {
  if (oblen != nullptr) oblen->ShowSystemMessage(id, 0);
}

inline IVarrow* VarrowOf(ITessen* tessen) {
  return tessen != nullptr ? tessen->GetVarrow() : nullptr;
}

// The item in a cell of a container: GetContainer (id, 0), then GetItem (cell).
inline IItemObject* ContainerItem(IVarrow* varrow, int containerId, int cell) {
  IItemContainer* container = varrow != nullptr ? varrow->GetContainer(containerId, 0) : nullptr;
  return container != nullptr ? container->GetItem(cell) : nullptr;
}

inline IActor* LocalPlayerOf(CActorHost* actors) {
  return actors != nullptr ? actors->GetLocalPlayer() : nullptr;
}

// The local player's state component, or null.
inline IStateComponent* LocalPlayerStates(CActorHost* actors) {
  IActor* player = LocalPlayerOf(actors);
  return player != nullptr ? player->GetStateComponent() : nullptr;
}

}  // namespace gearloom
