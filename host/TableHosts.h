// The stand-in's configuration tables: tables of byte rows, found by table id ("Cadrix") or by
// name (CTableByNameHost). A row is found by its first key-width bytes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ByteBuilder.h"
#include "HostModule.h"
#include "gearloom/host/tables.h"

namespace gearloom {
namespace standin {

class ConfigTable final : public IConfigTable {
 public:
  const uint8_t* LookupRow(const void* key, int keyWidth) override;
  const uint8_t* GetRow(int index) override;
  int RowCount() override { return static_cast<int>(rows.size()); }

  // Appends a row; rows keep their addresses while the table lives.
  ConfigTable& Add(const ByteBuilder& row);

  std::vector<std::vector<uint8_t>> rows;
  std::set<int> unreadable;  // row indexes GetRow answers null for
};

// A row whose first field is a 4-byte key, padded to `size` bytes.
ByteBuilder KeyedRow(int32_t key, size_t size);

class Cadrix final : public HostModule<ICadrix> {
 public:
  const uint8_t* GetRecord(int tableId, const void* key, int keyWidth) override;
  IConfigTable* GetTable(int tableId) override;

  // The table of that id, made empty on first use.
  ConfigTable& Table(int tableId) { return tables[tableId]; }

  std::map<int, ConfigTable> tables;  // a table id without entry: no such table
  // Every table id is answered, empty until rows are added: a host that has loaded all its
  // tables before the modules start (a scenario adds its rows after start-up).
  bool everyTable = false;
  struct Lookup {
    int tableId;
    int keyWidth;
    std::vector<uint8_t> key;
  };
  std::vector<Lookup> lookups;  // every GetRecord, in order
};

class TableByName final : public HostModule<CTableByNameHost> {
 public:
  IConfigTable* GetTable(const char* name) override;
  ConfigTable& Table(const std::string& name) { return tables[name]; }

  std::map<std::string, ConfigTable> tables;
  std::vector<std::string> lookups;
  // Every name is answered, empty until rows are added (as Cadrix's everyTable).
  bool everyTable = false;
};

}  // namespace standin
}  // namespace gearloom
