// The host's item modules: "Tessen" (item logic) and "Varrow" (item system), and the objects
// they hand out. Everything returned belongs to the host; a module only borrows it.
// Records (template, state, equipment record) are host bytes, read through the views of
// the item-record header.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - A container, item, view or record is used within the current event or callback; no
//   pointer to an item or a record is kept across events. An item made by CreateItem is the
//   caller's until PutItem takes it, or until its Release.
// - Texts (names, tooltips) are the host's: copy one before asking for another.
// - Null means "none": no such container, an empty cell, no record of that kind.
// - An int result is a count, an id or a flag as each comment says; the results of PutItem,
//   PutItemCount and the cell commands are the host's status and are not read.
#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IItem;
class IItemObject;
class IItemContainer;
class IVarrow;

// A list of ints the host appends to: entries [0, size) are in use; the host writes from
// `size` on, adds what it wrote to `size`, and never writes at or past `capacity`.
struct HostIntList {
  int* data = nullptr;
  int size = 0;
  int capacity = 0;
};

class IItemContainer {
 public:
  virtual int GetContainerId() = 0;  // the id GetContainer was asked for
  virtual int CellCount() = 0;       // cells 0 to CellCount - 1
  virtual int HasItems() = 0;        // non-zero while the container holds an item
  virtual int PutItemCount(int cell, IItemObject* item, int count, int one) = 0;  // with a count
  virtual int PutItem(int cell, IItemObject* item, int one) = 0;                  // takes the item
  virtual IItemObject* GetItem(int cell) = 0;  // null for an empty cell
  virtual int HasItem(int cell) = 0;           // non-zero while the cell holds an item
  virtual void ClearCell(int cell) = 0;        // the cell is empty afterwards
  virtual void RemoveItem(int cell) = 0;       // the same, as the bag's own removal
  virtual void ClearAll() = 0;                 // every cell empty
  // Bag cells holding units of the template, at most `maximum`; the number of units found.
  virtual int FindTemplateUnits(int one, int templateId, int* cells, int maximum) = 0;
  // Locks a bag cell while a copy of its item is shown elsewhere; mark 0 releases it.
  virtual void MarkCell(int cell, int mark) = 0;
  virtual int ContainerCommand(int a, int b) = 0;  // the host's own container command

 protected:
  ~IItemContainer() = default;
};

class IItemObject {
 public:
  virtual void Release() = 0;  // for objects the module created; dead afterwards
  virtual int GetTemplateId() = 0;
  virtual int GetKind() = 0;                                   // a display copy answers 0
  virtual const uint8_t* GetTemplate() = 0;                    // the ItemTemplate bytes or null
  virtual void LoadState(const uint8_t* state, int size) = 0;  // size 257
  virtual const uint8_t* GetState() = 0;                       // the 257 ItemState bytes or null
  virtual IItem* GetView() = 0;                                // null when the object has no view
  virtual void SetProp(int n, int value) = 0;  // numbered properties: 2 count, 4 locked
  virtual int GetProp(int n) = 0;              // 0 for a property never set
  virtual void SetGuid(uint32_t low, uint32_t high) = 0;
  virtual uint64_t GetGuid() = 0;  // high half first: high << 32 | low
  // Writes `size` bytes at `offset` of the object's ItemState (a linked display copy: of its
  // source's), the one way a module changes a host record. Only fields the host leaves to the
  // library are written: a reservoir's reserves (bytes 43 to 82) from the refill reply, and
  // the refine level worked with (byte 239) while the equipment lies in the refine work grid.
  // Called from the event or callback that changes the field; the block GetState returns is
  // changed in place and its pointer stays valid. 1 when written; 0, the state unchanged,
  // when the object has no state, bytes is null, size is not positive or the range leaves
  // the 257 bytes.
  virtual int WriteState(int offset, const uint8_t* bytes, int size) = 0;

 protected:
  ~IItemObject() = default;
};

// An item's view and logic.
class IItem {
 public:
  virtual void DrawItem(void* drawRecord, Param a, Param b, Param c, Param d, Param e, Param f,
                        Param g) = 0;  // draws the item into the HookDrawRecord's rectangle
  virtual const char* GetTooltip(void* record, Param a, Param b) = 0;  // text or null
  virtual IItemObject* GetItemObject() = 0;                            // the object this view shows
  // Fills the two 32-byte texts of a tool item.
  virtual void GetNameTexts(char* first, int firstSize, char* second, int secondSize) = 0;
  // A display copy remembers the cell it copies.
  virtual void SetSource(int container, int cell) = 0;
  virtual IItem* GetSourceItem() = 0;        // on a display copy's view: the source's view or null
  virtual int GetQuality() = 0;              // on a real item's view: quality grade 0 to 4
  virtual int GetItemKind() = 0;             // the template's kind (1, 2, 7, 17)
  virtual int GetEquipPos() = 0;             // the worn position an equipment goes to
  virtual int GetContainerCode() = 0;        // on a display copy's view: the source's code
  virtual int GetCell() = 0;                 // on a display copy's view: the source's bag cell
  virtual int CheckWear(int a, int b) = 0;   // non-zero when the item may be worn
  virtual void MarkOwned(int a, int b) = 0;  // shows the item as part of an owned suit
  virtual bool CanTakeGem() = 0;             // the equipment may be socketed
  virtual bool CheckWearState() = 0;         // the item is in a state to be worn
  virtual int GetGrade() = 0;
  virtual int GetRefineLevel() = 0;  // 0 for an item never refined
  virtual int GetCondition() = 0;
  virtual const uint8_t* GetEquipInfo() = 0;    // the item's ItemTemplate bytes or null
  virtual const uint8_t* GetEquipRecord() = 0;  // the EquipRecord bytes or null
  virtual bool IsLockable() = 0;                // the lock tool may lock it
  virtual bool CanSplit() = 0;                  // the split tool may take it
  virtual bool HasSplitFee() = 0;               // splitting it costs a fee
  virtual bool IsRestricted() = 0;              // the item tool refuses it

 protected:
  ~IItem() = default;
};

// The equipment side of an item view: dynamic_cast from an IItem, null for other items.
class IEquipItem {
 public:
  virtual int GetRefineLevel() = 0;             // as the view's
  virtual const uint8_t* GetEquipRecord() = 0;  // as the view's

 protected:
  virtual ~IEquipItem() = default;
};

class ITessen : public IModule {
 public:
  virtual IVarrow* GetVarrow() = 0;  // "Varrow", for modules that do not look it up
  // A new object; kind 0 makes a display copy the caller links with SetSource.
  virtual IItemObject* CreateItem(int kind, int templateId) = 0;
  virtual IItemObject* CreateFromTemplate(int templateId) = 0;
  virtual int GetTemplateKind(int templateId) = 0;              // 1, 2, 7 or 17; 0 when unknown
  virtual IItemObject* GetItemAt(int container, int cell) = 0;  // null for an empty cell
  virtual const uint8_t* GetTemplate(int templateId) = 0;       // ItemTemplate bytes or null
  virtual const char* GetAttrName(int attributeId) = 0;
  virtual IItemContainer* GetContainer(int containerId) = 0;  // null when unknown
  virtual const char* GetItemName(int templateId) = 0;        // GBK, the host's text
  // *a holds a container id and receives its ItemRef code; *b and *c are the host's.
  virtual int FillItemRefBytes(int* a, int* b, int* c) = 0;
  virtual uint8_t GetContainerCode(int containerId) = 0;  // byte 0 of an ItemRef
  virtual void RefreshItemView(IItem* view, Param zero) = 0;
  // Appends the bag cells of materials of class and subtype, and the units taken from each,
  // until `need` units are found (mode 1: unbound ones only; 2: bound ones too). Negative
  // when the bag holds fewer than `need`.
  virtual int FindMaterials(int itemClass, int subtype, HostIntList* cells, HostIntList* counts,
                            int need, int mode, int one) = 0;
  // Picks `need` transfer scrolls of `subtype` into 4-byte entries; *count holds the capacity
  // going in and the number written coming out. Non-zero when all were found.
  virtual int FindScrollRefs(void* entries, int* count, int need, int subtype,
                             int boundPreference) = 0;
  // Bag cell of a matching charm, or -1.
  virtual int FindCharm(int a, int b, int subtype, int bound, int grade) = 0;
  // Number of matching charms (2 standing for the bound flag).
  virtual int CountCharms(int a, int b, int subtype, int two, int grade) = 0;
  virtual int CountItems(int templateId) = 0;
  // Draws a count over the cell of a HookDrawRecord.
  virtual void DrawCount(void* drawRecord, int count, uint32_t colour, Param zero) = 0;
  virtual int64_t GetGold() = 0;
  virtual int64_t GetMoney() = 0;
  virtual int64_t GetSecondMoney() = 0;
  virtual bool IsExpired(IItemObject* item, Param zero) = 0;  // a timed item has run out
  virtual void CancelItemUse() = 0;                           // ends item-in-hand mode
  virtual int IsBusy(IItemObject* item) = 0;                  // 1: in use elsewhere
};

class IVarrow : public IModule {
 public:
  virtual IItemContainer* GetContainer(int containerId, Param zero) = 0;
  // Container -1 with cell -1 names the item on the cursor.
  virtual IItemObject* GetCellItem(int containerId, Param zero, int cell) = 0;
  virtual IItem* GetCellView(int containerId, Param zero, int cell) = 0;
};

}  // namespace gearloom
