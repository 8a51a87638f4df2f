// The `host` table's tables and data hosts: configuration tables, skill data and rows,
// counters, fight entries and values, the cursor position and the player.
#include "HostTable.h"

#include <vector>

#include "Fields.h"
#include "common/ConfigTables.h"
#include "common/LuaArgs.h"
#include "common/SkillData.h"
#include "modules/attributes/EquipAttrMerge.h"
#include "modules/attributes/EquipExchange.h"
#include "modules/attributes/EquipGodBlessCast.h"
#include "modules/attributes/ExchangeRows.h"
#include "modules/gems/EquipSplit.h"
#include "modules/refine/EquipRefine.h"

namespace gearloom {
namespace standin {

namespace {

// The size of a row of the tables whose layout the modules read, as the host keeps them; 0
// for a table whose rows keep the size the scenario gives.
size_t TableRowBytes(int tableId) {
  static const struct {
    int id;
    size_t bytes;
  } kTables[] = {
      {kLevelCostTable, kLevelCostRowBytes},
      {refine::kRefineTableId, refine::RefineRowView::kBytes},
      {exchange::kExchangeTable, exchange::ExchangeRow::kBytes},  // also the quality table
      {exchange::kMaterialTable, exchange::MaterialRow::kBytes},
      {split::kSplitTable, split::SplitRowView::kBytes},
      {godbless::kRangeTable, godbless::kRangeRowBytes},
      {attrmerge::kPairTable, attrmerge::kPairRowBytes},
  };
  for (const auto& t : kTables)
    if (t.id == tableId) return t.bytes;
  return 0;
}

// The rows of argument 2 into the table; in a table whose rows have a size (TableRowBytes),
// each row is of that size, zero-filled, and a longer one is the scenario's error.
int AddRows(lua_State* L, Scenario* s, ConfigTable& table, const std::string& what,
            size_t rowBytes) {
  const int count = static_cast<int>(lua_objlen(L, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    if (lua_istable(L, -1) || lua_type(L, -1) == LUA_TSTRING) {
      const ByteBuilder row = RowOf(L, lua_gettop(L));
      if (rowBytes == 0 || row.Size() == rowBytes) {
        table.Add(row);
      } else if (row.Size() < rowBytes) {
        ByteBuilder whole(rowBytes);
        whole.PutBytes(0, row.Data(), row.Size());
        table.Add(whole);
      } else {
        s->Complain(what + " row " + std::to_string(i) + ": " + std::to_string(row.Size()) +
                    " bytes, more than the table's " + std::to_string(rowBytes));
      }
    }
    lua_pop(L, 1);
  }
  return count;
}

// host.table(id, rows): configuration table `id` of "Cadrix" gets the rows.
int Table(lua_State* L, Scenario* s) {
  const int id = static_cast<int>(CheckWord(L, 1));
  CheckRows(L, "host.table row");
  const int rows = AddRows(L, s, s->host.cadrix.Table(id), "host.table " + std::to_string(id),
                           TableRowBytes(id));
  s->Line("table " + std::to_string(id) + ": " + std::to_string(rows) + " rows");
  return 0;
}

// host.tableByName(name, rows): the same for a table found by name.
int RowsByName(lua_State* L, Scenario* s) {
  const char* name = luaL_checkstring(L, 1);
  CheckRows(L, "host.tableByName row");
  const int rows =
      AddRows(L, s, s->host.tablesByName.Table(name), std::string("host.tableByName ") + name, 0);
  s->Line(std::string("table ") + name + ": " + std::to_string(rows) + " rows");
  return 0;
}

// host.skillRecord(id, row): the skill data record of that id (skill id * 1000 + level), a
// row as host.table takes it or with the record's named fields (cost=, entries={{id=,
// type=, value=}, ...}), padded to a whole record.
int SkillRecordOf(lua_State* L, Scenario* s) {
  const int id = static_cast<int>(CheckWord(L, 1));
  if (!lua_istable(L, 2) && lua_type(L, 2) != LUA_TSTRING)
    return luaL_argerror(L, 2, "a row table or its bytes");
  if (lua_istable(L, 2)) CheckFields(L, 2, "host.skillRecord", kRowFields, &kSkillRecord);
  std::vector<uint8_t> bytes = RowOf(L, 2).Bytes();
  if (bytes.size() < SkillDataRecord::kBytes) bytes.resize(SkillDataRecord::kBytes, 0);
  if (lua_istable(L, 2)) {
    struct Into {
      std::vector<uint8_t>* bytes;
      void Byte(size_t o, uint8_t v) { (*bytes)[o] = v; }
    } into{&bytes};
    PutRecord(L, 2, kSkillRecord, &into);
  }
  s->host.skillData.records[id] = std::move(bytes);
  return 0;
}

// host.skillRows(category, {keys}): the keys of the rows the skill host gives for it.
int SkillRows(lua_State* L, Scenario* s) {
  const int category = static_cast<int>(CheckWord(L, 1));
  luaL_checktype(L, 2, LUA_TTABLE);
  std::vector<int32_t>& keys = s->host.skills.categoryKeys[category];
  keys.clear();
  for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
    lua_rawgeti(L, 2, i);
    keys.push_back(LuaIntArg(L, -1));
    lua_pop(L, 1);
  }
  return 0;
}

// host.counters{ skill = 38947, value =, level =, points = }: the family skill's value and
// level, and the player's own points.
int Counters(lua_State* L, Scenario* s) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int skill = FieldInt(L, 1, "skill", 38947);
  CounterHostA& a = s->host.counterA;
  if (HasField(L, 1, "value")) a.values[skill] = FieldInt(L, 1, "value", 0);
  if (HasField(L, 1, "level")) a.levels[skill] = FieldInt(L, 1, "level", 0);
  if (HasField(L, 1, "points")) s->host.counterB.points = FieldInt(L, 1, "points", 0);
  return 0;
}

// host.fightEntry{ index=, id=, name=, parts=, partLevels=, stats={4 numbers}, record=,
//                  power=, attr121=, attr122=, bonus={up to 3 bytes} }
int FightEntryOf(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.fightEntry", kFightEntryFields);
  FightEntry& e = s->host.fightEntries.Add(FieldInt(L, 1, "index", 0));
  e.id = FieldInt(L, 1, "id", 0);
  e.partCount = FieldInt(L, 1, "parts", 0);
  e.partLevelSum = FieldInt(L, 1, "partLevels", 0);
  e.power = FieldInt(L, 1, "power", 0);
  e.attr121 = FieldInt(L, 1, "attr121", 0);
  e.attr122 = FieldInt(L, 1, "attr122", 0);
  if (HasField(L, 1, "record")) e.RecordValue(FieldInt(L, 1, "record", 0));
  if (HasField(L, 1, "name")) e.Name(FieldString(L, 1, "name"));
  int values[4] = {};
  const int stats = IntList(L, "stats", values, 4);
  for (int k = 0; k < stats; ++k) e.stats[k] = values[k];
  const int bonus = IntList(L, "bonus", values, 3);
  if (bonus > 0)
    e.Bonus(static_cast<uint8_t>(bonus), static_cast<uint8_t>(values[0]),
            static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]));
  s->Line("fight entry " + std::to_string(FieldInt(L, 1, "index", 0)));
  return 0;
}

// host.fightValues{ a=, b= }: the two fighting values.
int FightValues(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.fightValues", kFightValueFields);
  s->host.fightValuesA.value = FieldInt(L, 1, "a", s->host.fightValuesA.value);
  s->host.fightValuesB.value = FieldInt(L, 1, "b", s->host.fightValuesB.value);
  return 0;
}

// host.cursorPos(x, y): where the cursor host puts the cursor.
int CursorPos(lua_State* L, Scenario* s) {
  s->host.cursorPos.x = static_cast<int>(CheckWord(L, 1));
  s->host.cursorPos.y = static_cast<int>(CheckWord(L, 2));
  return 0;
}

// host.player{ level=, npc= }
int Player(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.player", kPlayerFields);
  if (HasField(L, 1, "level")) s->host.actors.player.attributes[103] = FieldInt(L, 1, "level", 0);
  s->host.hollin.npcId = FieldInt(L, 1, "npc", s->host.hollin.npcId);
  s->host.actors.player.id = FieldInt(L, 1, "id", s->host.actors.player.id);
  s->host.actors.blocked = FieldInt(L, 1, "blocked", s->host.actors.blocked) != 0;
  Actor& player = s->host.actors.player;
  player.appearanceA = FieldInt(L, 1, "appearanceA", player.appearanceA);
  player.appearanceB = FieldInt(L, 1, "appearanceB", player.appearanceB);
  return 0;
}

}  // namespace

const luaL_Reg kDataActions[] = {
    {"player", Action<Player>},
    {"table", Action<Table>},
    {"tableByName", Action<RowsByName>},
    {"counters", Action<Counters>},
    {"skillRecord", Action<SkillRecordOf>},
    {"fightEntry", Action<FightEntryOf>},
    {"skillRows", Action<SkillRows>},
    {"fightValues", Action<FightValues>},
    {"cursorPos", Action<CursorPos>},
    {nullptr, nullptr},
};

}  // namespace standin
}  // namespace gearloom
