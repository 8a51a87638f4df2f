// Calls on hosts a module may have failed to find: without its host each does nothing or
// gives null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ItemRecords.h"
#include "gearloom/detail/bytes.h"
#include "gearloom/host/core.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// ShowSystemMessage (id, 0).
inline void ShowMessage(IOblen* oblen, int id) {
  if (oblen != nullptr) oblen->ShowSystemMessage(id, 0);
}

inline IConfigTable* TableOf(ICadrix* cadrix, int id) {
  return cadrix != nullptr ? cadrix->GetTable(id) : nullptr;
}

inline IVarrow* VarrowOf(ITessen* tessen) {
  return tessen != nullptr ? tessen->GetVarrow() : nullptr;
}

// GetContainer (id, 0).
inline IItemContainer* ContainerOf(IVarrow* varrow, int containerId) {
  return varrow != nullptr ? varrow->GetContainer(containerId, 0) : nullptr;
}

// GetContainer (id) of "Tessen".
inline IItemContainer* ContainerOf(ITessen* tessen, int containerId) {
  return tessen != nullptr ? tessen->GetContainer(containerId) : nullptr;
}

inline const char* AttrNameOf(ITessen* tessen, int id) {
  return tessen != nullptr ? tessen->GetAttrName(id) : nullptr;
}

inline const char* ItemNameOf(ITessen* tessen, int32_t templateId) {
  return tessen != nullptr ? tessen->GetItemName(templateId) : nullptr;
}

inline IItemObject* ItemAt(ITessen* tessen, int containerId, int cell) {
  return tessen != nullptr ? tessen->GetItemAt(containerId, cell) : nullptr;
}

inline IItemObject* ItemIn(IItemContainer* container, int cell) {
  return container != nullptr ? container->GetItem(cell) : nullptr;
}

inline IItem* ViewOf(IItemObject* item) { return item != nullptr ? item->GetView() : nullptr; }

// The view of the item a display copy shows (its view's source item), or null.
inline IItem* SourceViewOf(IItemObject* copy) {
  IItem* view = ViewOf(copy);
  return view != nullptr ? view->GetSourceItem() : nullptr;
}

inline const uint8_t* EquipRecordOf(IItem* view) {
  return view != nullptr ? view->GetEquipRecord() : nullptr;
}

inline const uint8_t* TemplateBytes(IItemObject* item) {
  return item != nullptr ? item->GetTemplate() : nullptr;
}

inline const uint8_t* StateBytes(IItemObject* item) {
  return item != nullptr ? item->GetState() : nullptr;
}

// One field of an item's state written through the host, little-endian; false when nothing
// was written (no item, no state, the field outside it).
inline bool WriteStateField(IItemObject* item, size_t offset, uint32_t value, size_t width) {
  uint8_t bytes[4];
  if (item == nullptr || width > sizeof bytes || offset > ItemStateAt::kBytes) return false;
  detail::StoreLittleEndian(bytes, value, width);
  return item->WriteState(static_cast<int>(offset), bytes, static_cast<int>(width)) != 0;
}
inline bool WriteState8(IItemObject* item, size_t offset, uint8_t value) {
  return WriteStateField(item, offset, value, 1);
}
inline bool WriteState32(IItemObject* item, size_t offset, uint32_t value) {
  return WriteStateField(item, offset, value, 4);
}

// The item in a cell of a container: GetContainer (id, 0), then GetItem (cell).
inline IItemObject* ContainerItem(IVarrow* varrow, int containerId, int cell) {
  return ItemIn(ContainerOf(varrow, containerId), cell);
}

// GetCellItem (id, 0, cell) and GetCellView (id, 0, cell) of "Varrow".
inline IItemObject* CellItemOf(IVarrow* varrow, int containerId, int cell) {
  return varrow != nullptr ? varrow->GetCellItem(containerId, 0, cell) : nullptr;
}
inline IItem* CellViewOf(IVarrow* varrow, int containerId, int cell) {
  return varrow != nullptr ? varrow->GetCellView(containerId, 0, cell) : nullptr;
}

// The item a display copy's view stands for, and an item view's object.
inline IItem* SourceItemOf(IItem* view) {
  return view != nullptr ? view->GetSourceItem() : nullptr;
}
inline IItemObject* ItemObjectOf(IItem* item) {
  return item != nullptr ? item->GetItemObject() : nullptr;
}

inline IActor* LocalPlayerOf(CActorHost* actors) {
  return actors != nullptr ? actors->GetLocalPlayer() : nullptr;
}

// A line of text on the client's log channel (kLogChannel of ModuleStartup.h).
inline void LogText(IKernel* kernel, const char* channel, const char* text) {
  ILogger* log = kernel != nullptr ? kernel->GetLogger() : nullptr;
  if (log != nullptr) log->Log(channel, "%s", text);
}

// The module registered under a name, as the interface it is asked for, or null.
template <class Interface>
Interface* FindModuleAs(IModuleManager* manager, const char* name) {
  return manager != nullptr ? dynamic_cast<Interface*>(manager->FindModule(name)) : nullptr;
}

// The local player's state component, or null.
inline IStateComponent* LocalPlayerStates(CActorHost* actors) {
  IActor* player = LocalPlayerOf(actors);
  return player != nullptr ? player->GetStateComponent() : nullptr;
}

// FireUIEvent (id, format, args...); the format is always the caller's own constant, and
// every text (a script's, an item's name) goes in as an argument. At least one value: an
// event without values goes through FireWithoutValues (common/UIHooks.h), whose format is the
// literal empty text.
template <class First, class... Rest>
inline void FireUIEvent(IQuorel* quorel, int id, const char* format, First first, Rest... rest) {
  if (quorel != nullptr) quorel->FireUIEvent(id, format, first, rest...);
}

inline void SetCursor(IQuorel* quorel, const char* name) {
  if (quorel != nullptr) quorel->SetCursor(name);
}

inline void RestoreCursor(IQuorel* quorel) {
  if (quorel != nullptr) quorel->RestoreCursor();
}

// The player's pet, or null.
inline IActor* PetOf(CActorHost* actors) { return actors != nullptr ? actors->GetPet() : nullptr; }

// The row whose first keyWidth bytes are the key, or null.
inline const uint8_t* LookupRowOf(IConfigTable* table, const void* key, int keyWidth) {
  return table != nullptr ? table->LookupRow(key, keyWidth) : nullptr;
}

inline IRenderObject* RenderObjectOf(IActor* actor) {
  return actor != nullptr ? actor->GetRenderObject() : nullptr;
}

// GetTable (name) of the by-name table host, or null.
inline IConfigTable* NamedTableOf(CTableByNameHost* tables, const char* name) {
  return tables != nullptr ? tables->GetTable(name) : nullptr;
}

inline void SetHookCursor(IQuorel* quorel, const char* name) {
  if (quorel != nullptr) quorel->SetHookCursor(name);
}

inline void CancelItemUse(ITessen* tessen) {
  if (tessen != nullptr) tessen->CancelItemUse();
}

// The player's money, 0 without "Tessen".
inline int64_t MoneyOf(ITessen* tessen) { return tessen != nullptr ? tessen->GetMoney() : 0; }

// An item template's bytes by its id, or null.
inline const uint8_t* TemplateOfId(ITessen* tessen, int32_t templateId) {
  return tessen != nullptr ? tessen->GetTemplate(templateId) : nullptr;
}

inline const char* StateNameOf(IModuleManager* manager) {
  return manager != nullptr ? manager->GetStateName() : nullptr;
}

// The host's script-table object, or null.
inline ILuaTable* LuaTableOf(IQuorel* quorel) {
  return quorel != nullptr ? quorel->GetLuaTable() : nullptr;
}

}  // namespace gearloom
