// The host's configuration tables: "Cadrix" reads them by table id, CTableByNameHost by name.
// Rows are host memory, read only; a row's key is its first key-width bytes.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - Tables and their rows are loaded once and live until the library is unloaded; null means
//   no such table or row.
#pragma once

#include <cstdint>

#include "gearloom/kernel.h"

namespace gearloom {

class IConfigTable {
 public:
  // The row whose first keyWidth bytes equal the keyWidth bytes at key, or null.
  virtual const uint8_t* LookupRow(const void* key, int keyWidth) = 0;
  // Row index (0 up to RowCount) or null outside that range.
  virtual const uint8_t* GetRow(int index) = 0;
  virtual int RowCount() = 0;

 protected:
  ~IConfigTable() = default;
};

// "Cadrix".
class ICadrix : public IModule {
 public:
  // The row of table tableId whose first keyWidth bytes equal those at key, or null (no such
  // table or no such row).
  virtual const uint8_t* GetRecord(int tableId, const void* key, int keyWidth) = 0;
  // The whole table, or null.
  virtual IConfigTable* GetTable(int tableId) = 0;

 protected:
  ~ICadrix() = default;
};

class CTableByNameHost : public IModule {
 public:
  // The table of that name, or null.
  virtual IConfigTable* GetTable(const char* name) = 0;

 protected:
  ~CTableByNameHost() = default;
};

}  // namespace gearloom
