// The reservoir's test host: a reservoir in bag cell 12 with its table-100 row, an NPC in
// dialogue, and the module brought up as the client does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/character/HpMpContainer.h"
#include "modules/character/HpMpContainerProbe.h"

namespace gearloom {
namespace testing {

// Builds a host around one bag item whose state bytes hold four reserves, then drives the module
// through events and reads the outcome back. SetUp puts the templates, item, table row, NPC and
// images in place before the module comes up. Tests then equip the item, send switch, reply or
// heal events, and check the item's bytes, the UI texts and the recorded sends.
constexpr int kReservoirTemplate = 7001;
constexpr int kHerbTemplate = 7002;
constexpr int kReservoirCell = 12;
// All four bytes differ, so a swapped or truncated id shows; in little-endian order they read 01
// 02 03 04.
constexpr int kNpcId = 0x04030201;
constexpr const char* kHpImage = "res/uires/hpmpcontainer/HpBk.gsa";
constexpr const char* kMpImage = "res/uires/hpmpcontainer/MpBk.gsa";

struct ReserveSpec {
  int32_t cur, total;
  uint16_t perUse;
};

class ReservoirTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    reservoir::StateProbe::ResetToLoad();  // the process's state, as at load
    host.tessen.AddTemplate(standin::TemplateBuilder(kReservoirTemplate, 1)
                                .Class(kClassMaterialOrTool)
                                .Subtype(kSubtypeReservoir));
    host.tessen.AddTemplate(standin::TemplateBuilder(kHerbTemplate, 1).Class(58).Subtype(12));
    item = &host.tessen.AddItem(kContainerBag, kReservoirCell, kReservoirTemplate);
    SetReserves({950, 1000, 100}, {1000, 1000, 200}, {0, 400, 300}, {0, 0, 400});
    host.cadrix.Table(100).Add(standin::KeyedRow(kReservoirTemplate, 32).Put8(28, 3));
    host.hollin.npcId = kNpcId;
    host.render.AddImage(kHpImage, 60, 70, 1);
    host.render.AddImage(kMpImage, 60, 70, 1);
    ASSERT_NE(BringUpModule(CreateHpMpContainer, "HpMpContainer"), nullptr);
  }

  CHpMpContainer& res() { return *CHpMpContainer::m_pSingleton; }
  // Writes the four reserves (HP, MP, pet HP, pet MP) of the bag item's state.
  void SetReserves(ReserveSpec hp, ReserveSpec mp, ReserveSpec petHp, ReserveSpec petMp) {
    const ReserveSpec all[] = {hp, mp, petHp, petMp};
    standin::StateBuilder state;
    for (int i = 0; i < 4; ++i) state.Reserve(i, all[i].cur, all[i].total, all[i].perUse);
    const auto from = state.Bytes().begin() + ItemStateAt::kReserves;
    std::copy(from, from + 4 * ReserveAt::kBytes, item->state.begin() + ItemStateAt::kReserves);
  }
  int32_t Cur(int reserve) const {
    const uint8_t* at = item->state.data() + ItemStateAt::kReserves +
                        ReserveAt::kBytes * static_cast<size_t>(reserve) + ReserveAt::kCurrent;
    return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 |
                                static_cast<uint32_t>(at[3]) << 24);
  }
  void Equip(int silent = 1) { ASSERT_TRUE(res().Equip(kReservoirCell, silent)); }
  // The server's kind-55 record with the switch value.
  int Switch(int8_t value, uint8_t form = 1) {
    uint8_t record[8] = {55, form, 0, static_cast<uint8_t>(value)};
    return standin::SendEvent(module, RecordUpdate.event, RecordUpdate.sub, 0,
                              reinterpret_cast<Param>(record));
  }
  int Reply(uint8_t op, int16_t result = 0, int data = -1) {
    standin::ReplyBuilder reply(op, result);
    if (data >= 0) reply.Put8(3, static_cast<uint8_t>(data));
    return standin::SendEvent(module, 2700, 121, 0, reinterpret_cast<Param>(reply.Data()));
  }
  // ItemAttrChanged for a bag cell: p1 {code, 0, cell}, p2 the template, p3, p4.
  int Heal(int attribute, int change, int cell = kReservoirCell,
           int templateId = kReservoirTemplate, int code = 1) {
    where[0] = static_cast<int8_t>(code);
    where[2] = static_cast<int8_t>(cell);
    return standin::SendEvent(module, 3300, 27, reinterpret_cast<Param>(where),
                              reinterpret_cast<Param>(host.tessen.GetTemplate(templateId)),
                              attribute, change);
  }
  // The switch as the script's info table gives it (nAutoRecover; -1: no table).
  int AutoRecover() {
    host.luaTable.fields.clear();
    if (!Lua("lua_UpdateHpMpContainerInfo()").empty()) return -1;
    for (const auto& f : host.luaTable.fields)
      if (f.key == "nAutoRecover") return static_cast<int>(f.value);
    return -1;
  }
  std::vector<std::string> Events550() const { return host.quorel.TextsOf(550); }
  std::vector<std::vector<uint8_t>> Sends() const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& s : host.requestBuffer.sends)
      out.push_back(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 8));
    return out;
  }

  standin::ItemObject* item = nullptr;
  int8_t where[4] = {};
};

}  // namespace testing
}  // namespace gearloom
