// The suit module brought up on a fresh stand-in, with a few equipment templates, and helpers
// that build the server's suit list and read the suit messages sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/character/EquipSuitProbe.h"

namespace gearloom {
namespace suittest {

using Bytes = std::vector<uint8_t>;

constexpr int kHelm = 5101;  // equipment
constexpr int kMail = 5102;
constexpr int kBoots = 5103;
constexpr int kRing = 5104;
constexpr int kHerb = 2001;  // not equipment

// A SuitItemRecord's 13 bytes.
inline Bytes ItemBytes(uint8_t position, int32_t templateId, uint64_t guid) {
  Bytes b(13, 0);
  b[0] = position;
  for (int i = 0; i < 4; ++i)
    b[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(templateId) >> 8 * i);
  for (int i = 0; i < 8; ++i) b[5 + i] = static_cast<uint8_t>(guid >> 8 * i);
  return b;
}

struct ListedSuit {
  int index;
  std::string name;  // at most 32 bytes
  std::vector<Bytes> items;
  int count = -1;  // the record's item count byte; -1: the number of items
};

// A SuitList message: 0 u16 0 | 2 u8 8 | 3 u32 37 | 7 s8 records | 8 records of 255 bytes.
inline constexpr int kRecordCount = -1000;  // the count byte says how many records follow
inline Bytes SuitList(const std::vector<ListedSuit>& suits, int count = kRecordCount) {
  Bytes m = {
      0, 0,
      8, 37,
      0, 0,
      0, static_cast<uint8_t>(count != kRecordCount ? count : static_cast<int>(suits.size()))};
  for (const ListedSuit& s : suits) {
    Bytes r(255, 0);
    r[0] = static_cast<uint8_t>(s.index);
    for (size_t i = 0; i < s.name.size() && i < 32; ++i) r[1 + i] = static_cast<uint8_t>(s.name[i]);
    r[33] = static_cast<uint8_t>(s.count >= 0 ? s.count : static_cast<int>(s.items.size()));
    size_t at = 34;
    for (const Bytes& item : s.items)
      for (uint8_t b : item)
        if (at < r.size()) r[at++] = b;
    m.insert(m.end(), r.begin(), r.end());
  }
  return m;
}

class SuitsTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    using standin::TemplateBuilder;
    for (int id : {kHelm, kMail, kBoots, kRing})
      host.tessen.AddTemplate(TemplateBuilder(id, kKindEquipment).Name("Equip"));
    host.tessen.AddTemplate(TemplateBuilder(kHerb, kKindConsumable).Name("Herb"));
    host.actors.player.appearanceA = 3;
    host.actors.player.appearanceB = 7;
    ASSERT_NE(BringUpModule(CreateEquipSuit, "EquipSuit"), nullptr);
  }

  CEquipSuitSystem& suit() { return *CEquipSuitSystem::m_pSingleton; }
  standin::Container& Preview() { return *host.tessen.ContainerAt(kContainerSuitPreview); }
  standin::ItemObject* PreviewAt(int cell) {
    return static_cast<standin::ItemObject*>(Preview().GetItem(cell));
  }

  // A live item with a guid; equipment goes to equipPos.
  standin::ItemObject& Put(int container, int cell, int templateId, uint64_t guid, int equipPos = 0,
                           standin::StateBuilder state = {}) {
    standin::ItemObject& item = host.tessen.AddItem(container, cell, templateId, state);
    item.SetGuid(static_cast<uint32_t>(guid), static_cast<uint32_t>(guid >> 32));
    item.traits.equipPos = equipPos;
    return item;
  }

  using ModuleTest::Send;
  // An ItemMessage {3900, 43} with the message's bytes.
  int Send(const Bytes& message) {
    return standin::SendEvent(module, ItemMessage.event, ItemMessage.sub, 0,
                              reinterpret_cast<Param>(message.data()));
  }
  int Reply(uint8_t operation, int16_t result) {
    standin::ReplyBuilder reply(operation, result);
    return standin::SendEvent(module, ServiceReply.event, ServiceReply.sub, 0,
                              reinterpret_cast<Param>(reply.Data()));
  }

  // The first n bytes of every suit message sent, in order.
  std::vector<Bytes> Packets(size_t n) const {
    std::vector<Bytes> out;
    for (const standin::PacketSend& p : host.packets.sends)
      out.emplace_back(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n));
    return out;
  }
  // Whether a message has nothing but zeros from byte `from` on.
  static bool ZeroFrom(const standin::PacketSend& p, size_t from) {
    for (size_t i = from; i < p.bytes.size(); ++i)
      if (p.bytes[i] != 0) return false;
    return true;
  }
  const std::vector<standin::ModelCall>& Model() const { return host.actors.modelCalls; }
};

}  // namespace suittest
}  // namespace gearloom
