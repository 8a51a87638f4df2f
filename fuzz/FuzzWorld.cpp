#include "FuzzWorld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "EventParams.h"

namespace gearloom {
namespace fuzz {

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

namespace {

// The world's templates: one of each kind of item the dialogs take.
enum : int {
  kEquip = 2001,    // equipment, refinable, with sockets
  kFashion = 2002,  // a fashion item
  kStone = 3001,    // refine material
  kCharm = 3002,    // a charm (class 58)
  kCard = 4001,     // a card
  kGem = 5001,      // a gem
  kTool = 6001,     // a tool item (class 58)
  kThread = 6010,   // 6010 to 6014: embroidery materials and tools, subtypes 210 to 214
};
// The card stone and the charm the decompose panel takes, the equipment the split dialogs take.
enum : int {
  kCardStone = 4002,       // level 5, may be decomposed
  kDecomposeCharm = 3003,  // grade 4
  kSplitEquip = 2003,      // split key 1 (the tables' rows), may be refine-split
};
// Those of socketing and the stone split.
enum : int {
  kSocketGem = 5002,    // a gem of kind 7 that goes into position 0
  kSocketedGem = 5103,  // a gem of kind 7 already socketed, lost when split
  kSplitTool = 6002,    // the stone split tool
  kHelmet = 2004,       // equipment that cannot be repaired, with two stones socketed
};

const int kContainers[] = {1,    2,    3,    7,    8,    19,   30,   67,   69,   94,    95, 109,
                           1513, 1514, 1515, 1516, 1650, 1652, 1810, 1031, 1230, 10000, 0,  -1};
const int kInts[] = {0,   1,    2,  3,  4,     5,     7,          10,
                     16,  17,   19, 22, 24,    30,    100,        255,
                     256, 1000, -1, -2, 32767, 65535, 2147483647, -2147483647 - 1};

using standin::EventParamKind;
using standin::ParamKind;

}  // namespace

World::World(bool withItems, bool bringUp) {
  if (withItems) AddItems();
  if (bringUp) BringUp();
}

void World::BringUp() {
  for (size_t i = 0; i < 17; ++i)
    modules.push_back(host.BringUp(kGearloomFactories[i], kGearloomFactoryNames[i] + 6));
}

void World::AddItems() {
  standin::Tessen& t = host.tessen;
  t.AddTemplate(standin::TemplateBuilder(kEquip, 2).Name("Sword").Level(30).Repairable(1));
  t.AddTemplate(
      standin::TemplateBuilder(kFashion, 2).Name("Cloak").Class(3).Subtype(1).Byte(36, 6));
  t.AddTemplate(standin::TemplateBuilder(kStone, 17).Name("Stone").Level(3).Class(58));
  t.AddTemplate(standin::TemplateBuilder(kCharm, 17).Name("Charm").Level(3).Class(58).Subtype(7));
  t.AddTemplate(standin::TemplateBuilder(kCard, 17).Name("Card").Level(2).Class(58).Subtype(30));
  t.AddTemplate(standin::TemplateBuilder(kGem, 17).Name("Gem").Level(4).Class(58).Subtype(24));
  t.AddTemplate(standin::TemplateBuilder(kTool, 17).Name("Tool").Class(58).Subtype(125));
  t.AddTemplate(standin::TemplateBuilder(kCardStone, 7).Name("Stone Card").Level(5).Byte(583, 1));
  t.AddTemplate(
      standin::TemplateBuilder(kDecomposeCharm, 1).Name("Decompose Charm").Level(4).Subtype(204));
  t.AddTemplate(standin::TemplateBuilder(kSplitEquip, 2).Name("Axe").Byte(765, 1).Byte(866, 1));
  const standin::EquipRecordBuilder record =
      standin::EquipRecordBuilder().Level(30).Quality(3).Enhancement(5).Holes(3).Socket(0, kGem);
  t.AddItem(1, 0, kEquip, standin::StateBuilder().Equip(record));
  t.AddItem(1, 1, kEquip, standin::StateBuilder().Equip(record).Bound(1));
  // Two hole entries: hole 0 embroidered with attribute 62, hole 1 opened.
  t.AddItem(1, 2, kFashion,
            standin::StateBuilder()
                .Equip(record)
                .Byte(220, 2)
                .Byte(222, 2)
                .Byte(223, 62)
                .Byte(227, 1)
                .Byte(228, 1));
  t.AddItem(1, 3, kStone, {}, 20);
  t.AddItem(1, 4, kCharm, {}, 3);
  t.AddItem(1, 5, kCharm, standin::StateBuilder().Bound(1), 2);
  t.AddItem(1, 6, kCard, standin::StateBuilder().CardAttributes({0x01020304, 0x05060708}), 4);
  t.AddItem(1, 7, kGem, {}, 5);
  t.AddItem(1, 8, kTool, {}, 1);
  for (int i = 0; i < 5; ++i) {
    t.AddTemplate(standin::TemplateBuilder(kThread + i, i < 2 ? 17 : 1)
                      .Class(58)
                      .Subtype(static_cast<uint16_t>(210 + i)));
    t.AddItem(1, 9 + i, kThread + i, standin::StateBuilder().Byte(16, 5), 2);
  }
  t.AddItem(3, 0, kEquip, standin::StateBuilder().Equip(record));
  t.AddItem(1, 9, kSplitEquip, standin::StateBuilder().Equip(record)).traits.refineLevel = 3;
  t.AddItem(1, 10, kCardStone, {}, 2);
  t.AddItem(1, 11, kDecomposeCharm, {}, 2);
  // Socketing and the stone split: a gem, the split tool and an equipment holding two stones.
  t.AddTemplate(standin::TemplateBuilder(kSocketGem, 7).Name("Ruby").Level(4).Byte(604, 0));
  t.AddTemplate(standin::TemplateBuilder(kSocketedGem, 7).Name("Opal").Level(2).Class(1));
  t.AddTemplate(standin::TemplateBuilder(kSplitTool, 1).Name("Split Tool").Subtype(111));
  t.AddTemplate(standin::TemplateBuilder(kHelmet, 2).Name("Helmet").Repairable(0));
  const standin::EquipRecordBuilder stones =
      standin::EquipRecordBuilder().Holes(3).Socket(0, kSocketedGem).Socket(1, 0).Socket(2, kGem);
  t.AddItem(1, 12, kSocketGem, {}, 2);
  t.AddItem(1, 13, kSplitTool, {}, 1);
  t.AddItem(1, 14, kHelmet, standin::StateBuilder().Equip(stones));
  t.AddItem(3, 1, kHelmet, standin::StateBuilder().Equip(stones));
  t.gold = t.money = t.secondMoney = 1000000;
  for (int id : {9, 10, 19, 22, 25, 37, 60, 73, 84, 100}) {
    std::vector<std::vector<uint8_t>> rows;
    for (int key = 0; key < 4; ++key) {
      std::vector<uint8_t> row(512, 1);
      row[0] = static_cast<uint8_t>(key);
      rows.push_back(row);
    }
    host.cadrix.Table(id).rows = rows;
  }
}

World::~World() { Close(); }

void World::Close(bool strict) {
  if (m_closed) return;
  m_closed = true;
  // Every module stops, then is released; a stopped module keeps no hook.
  std::vector<IModule*> all(modules.rbegin(), modules.rend());
  all.insert(all.begin(), extras.rbegin(), extras.rend());
  for (IModule* m : all) {
    if (m == nullptr) continue;
    const int id = m->GetId();
    standin::SendEvent(m, ModuleStop.event, ModuleStop.sub);
    Expect(host.quorel.HookCountOf(id) == 0, "a hook is left after ModuleStop");
    host.BringDown(m);
  }
  modules.clear();
  extras.clear();
  // With every dialog closed no bag cell stays marked; nothing was released twice.
  standin::Container* bag = host.tessen.ContainerAt(1);
  for (int cell = 0; bag != nullptr && cell < bag->CellCount(); ++cell)
    Expect(bag->Mark(cell) == 0, "a bag cell is left locked after every dialog closed");
  for (const auto& o : host.tessen.objects) Expect(o->releases <= 1, "an item released twice");
  for (const auto& i : host.render.images) Expect(i->releases <= 1, "an image released twice");
  for (const auto& e : host.lumeth.effects) Expect(e->releases <= 1, "an effect released twice");
  if (!strict) return;
  Expect(host.quorel.hooks.empty(), "a hook is left after every module was released");
  // An item a module created is its own until it releases it or a container takes it; once
  // every module is gone none is left in a cell or unreleased outside the containers.
  for (const standin::ItemObject* o : host.tessen.created) {
    if (o->releases > 0) continue;
    const bool inCell = host.tessen.InAnyCell(o);
    const bool neverPlaced = o->container == 0 && o->cell < 0;
    if (!inCell && !neverPlaced) continue;
    std::fprintf(stderr, "left alive: template %d %s (%d puts refused)\n", o->templateId,
                 inCell ? "in a cell" : "never placed", o->refusedPuts);
    Expect(false, "an item a module created (a display copy) is left alive");
  }
  Expect(host.tessen.callsAfterRelease == 0, "an item used after its release");
  for (const auto& i : host.render.images)
    Expect(i->releases == 1, "an image a module loaded is left loaded");
}

void World::Run(FuzzedDataProvider& in, const std::vector<ActionKind>& kinds, int limit) {
  for (int n = 0; n < limit && in.remaining_bytes() > 0; ++n) {
    switch (kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)]) {
      case kScriptCall:
        ScriptCall(in);
        break;
      case kReply:
        Reply(in);
        break;
      case kHook:
        Hook(in);
        break;
      case kEvent:
        Event(in);
        break;
      case kNpc:
        Npc(in);
        break;
      case kClock:
        Clock(in);
        break;
      default:
        break;
    }
  }
}

int World::FuzzedInt(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return in.ConsumeIntegralInRange<int>(-2, 20);
    case 1:
      return in.PickValueInArray(kInts);
    case 2:
      return in.PickValueInArray(kContainers);
    default:
      return in.ConsumeIntegral<int>();
  }
}

int World::FuzzedContainer(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.PickValueInArray(kContainers) : FuzzedInt(in);
}

IItemObject* World::FuzzedItem(FuzzedDataProvider& in) {
  const auto& objects = host.tessen.objects;
  const size_t pick = in.ConsumeIntegralInRange<size_t>(0, objects.size());
  return pick < objects.size() ? objects[pick].get() : nullptr;
}

void World::PushArgument(FuzzedDataProvider& in) {
  lua_State* L = host.quorel.L();
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, in.ConsumeBool());
      break;
    case 2:
      lua_pushnumber(L, FuzzedInt(in));
      break;
    case 3: {
      const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                1e300,
                                -1e300,
                                2147483648.0,
                                -2147483649.0,
                                0.5,
                                -0.5,
                                4.7};
      lua_pushnumber(
          L, in.ConsumeBool() ? in.PickValueInArray(special) : in.ConsumeFloatingPoint<double>());
      break;
    }
    case 4: {
      const std::string s = in.ConsumeRandomLengthString(600);
      lua_pushlstring(L, s.data(), s.size());  // zeros and any length
      break;
    }
    default:
      lua_pushstring(L, std::to_string(FuzzedInt(in)).c_str());
      break;
  }
}

void World::ScriptCall(FuzzedDataProvider& in) {
  const auto& functions = host.quorel.luaFunctions;
  if (functions.empty()) return;
  const std::string name =
      functions[in.ConsumeIntegralInRange<size_t>(0, functions.size() - 1)].name;
  lua_State* L = host.quorel.L();
  lua_settop(L, 0);
  lua_getglobal(L, name.c_str());
  lua_CFunction f = lua_tocfunction(L, -1);
  lua_settop(L, 0);
  if (f == nullptr) return;
  const int argc = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < argc; ++i) PushArgument(in);
  // Called as the script state calls it: the arguments are the frame; the function says how
  // many results it left on top, and leaves nothing else behind.
  const int results = f(L);
  const int top = lua_gettop(L);
  Expect(results >= 0 && results <= top, "a script function reports results it did not push");
  Expect(top - results == argc || top - results == 0,
         "a script function leaves the stack unbalanced");
  lua_settop(L, 0);
}

// The longest item message: a suit list of 127 records of 255 bytes after its 8-byte head.
constexpr size_t kLongestItemMessage = 8 + 255 * 127;

void World::Reply(FuzzedDataProvider& in) {
  // The host gives no length: the library reads at most 260 bytes of a reply, of an item
  // message as many records as its count byte gives, and of a record update through its guard
  // word (byte 10252).
  static const EventPair kPairs[] = {ServiceReply, ItemMessage, RecordUpdate, {2700, 121}};
  const EventPair pair = in.PickValueInArray(kPairs);
  const bool item = pair.event == ItemMessage.event && pair.sub == ItemMessage.sub;
  const bool record = pair.event == RecordUpdate.event && pair.sub == RecordUpdate.sub;
  std::vector<uint8_t> bytes(item     ? kLongestItemMessage
                             : record ? standin::kRecordUpdateBytes
                                      : 260,
                             0);
  const std::vector<uint8_t> data =
      in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 260));
  std::copy(data.begin(), data.end(), bytes.begin());
  if (in.ConsumeBool() && bytes.size() > 2) bytes[2] = in.ConsumeIntegralInRange<uint8_t>(0, 40);
  host.core.manager.Deliver(pair.event, pair.sub, 0, reinterpret_cast<Param>(bytes.data()));
}

void World::Hook(FuzzedDataProvider& in) {
  const auto& hooks = host.quorel.hooks;
  if (hooks.empty()) return;
  const standin::HookEntry h = hooks[in.ConsumeIntegralInRange<size_t>(0, hooks.size() - 1)];
  // The record at the host's size for its kind; fields drawn from the values the modules use.
  size_t size = 8;
  switch (h.kind) {
    case kHookCursorQuery:
      size = HookCursorRecord::kBytes;
      break;
    case kHookCellStateQuery:
      size = HookCellRecord::kStateBytes;
      break;
    case kHookCellDrop:
      size = HookDropRecord::kBytes;
      break;
    case kHookCellDraw:
      size = HookDrawRecord::kBytes;
      break;
    case kHookWidgetFrameDraw:
      size = HookWidgetRecord::kBytes;
      break;
    case kHookCellTooltip:
      size = HookCellRecord::kTooltipBytes;
      break;
    case kHookMessageBoxClosed:
      size = HookMessageBoxRecord::kBytes;
      break;
    case kHookKind35:
      size = HookStageRecord::kBytes;
      break;
    case kHookCancelModeQuery:
      size = HookFlagRecord::kBytes;
      break;
    case kHookListRowLayout:
    case kHookListRowPath:
      size = 264;
      break;
    default:
      size = HookCellRecord::kStateBytes;
      break;
  }
  std::vector<uint8_t> record(size, 0);
  auto put = [&record](size_t at, int v) {
    if (at + 4 <= record.size())
      detail::StoreLittleEndian(record.data() + at, static_cast<uint32_t>(v), 4);
  };
  // Mostly the hook's own container and a low cell, as the host sends them; sometimes any.
  auto container = [&] {
    return h.filter != 0 && in.ConsumeIntegralInRange<int>(0, 3) != 0 ? h.filter
                                                                      : FuzzedContainer(in);
  };
  auto cell = [&] {
    return in.ConsumeIntegralInRange<int>(0, 3) != 0 ? in.ConsumeIntegralInRange<int>(0, 9)
                                                     : FuzzedInt(in);
  };
  switch (h.kind) {
    case kHookCellDrop:
      put(0, in.ConsumeBool() ? 1 : FuzzedContainer(in));  // mostly from the bag
      put(4, cell());
      put(16, container());
      put(20, cell());
      break;
    case kHookCellDraw:
      put(0, FuzzedInt(in)), put(4, FuzzedInt(in)), put(8, 32), put(12, 32);
      put(16, container());
      put(20, cell());
      if (record.size() > 36) record[36] = in.ConsumeIntegral<uint8_t>();
      break;
    case kHookMessageBoxClosed:
      put(0, FuzzedInt(in)), put(4, in.ConsumeIntegralInRange<int>(0, 2)), put(8, FuzzedInt(in));
      break;
    case kHookCursorQuery:
      record[0] = in.ConsumeIntegral<uint8_t>();
      break;
    case kHookWidgetFrameDraw:
      put(0, container());
      break;
    case kHookKind35:
    case kHookCancelModeQuery:
    case kHookListRowLayout:
    case kHookListRowPath:
      for (size_t at = 0; at < 32; at += 4) put(at, FuzzedInt(in));
      break;
    default:  // the cell records: container, cell, and for tooltips the cursor position
      put(0, container());
      put(4, cell());
      put(16, FuzzedInt(in));
      put(20, FuzzedInt(in));
      break;
  }
  standin::Widget& widget = host.quorel.AddWidget("fuzz/widget", {10, 20, 200, 100});
  widget.id = FuzzedContainer(in);  // the list hooks answer their own widget only
  const bool withWidget =
      h.kind == kHookWidgetFrameDraw || h.kind == kHookListRowLayout || h.kind == kHookListRowPath;
  if (h.callback != nullptr) h.callback(record.data(), withWidget ? &widget : nullptr);
}

void World::Event(FuzzedDataProvider& in) {
  const auto& subscriptions = host.core.manager.subscriptions;
  if (subscriptions.empty()) return;
  const standin::Subscription s =
      subscriptions[in.ConsumeIntegralInRange<size_t>(0, subscriptions.size() - 1)];
  if ((s.event == ModuleStart.event && s.sub == ModuleStart.sub) ||
      (s.event == ModuleStop.event && s.sub == ModuleStop.sub))
    return;  // the life cycle has its own tests
  // Records for parameters that are pointers; big enough for any record the host passes (the
  // longest item message is longer than a record update).
  static uint8_t records[4][kLongestItemMessage];
  Param p[4];
  for (int i = 0; i < 4; ++i) {
    const ParamKind kind = EventParamKind(s.event, s.sub, i + 1);
    if (kind == ParamKind::kItem) {
      p[i] = reinterpret_cast<Param>(FuzzedItem(in));
    } else if (kind == ParamKind::kRecord && in.ConsumeIntegralInRange<int>(0, 7) != 0) {
      const std::vector<uint8_t> bytes =
          in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
      std::fill(records[i], records[i] + sizeof records[i], 0);
      std::copy(bytes.begin(), bytes.end(), records[i]);
      p[i] = reinterpret_cast<Param>(records[i]);
    } else {
      p[i] = kind == ParamKind::kRecord
                 ? 0
                 : static_cast<Param>(FuzzedInt(in));  // a record may be null
    }
  }
  const int sub = s.sub == 0 ? FuzzedInt(in) : s.sub;
  if (s.sub == 0) {
    // A row for any sub: the host's parameters follow the pair it actually sends.
    for (int i = 0; i < 4; ++i)
      if (EventParamKind(s.event, sub, i + 1) != ParamKind::kWord) p[i] = 0;
  }
  host.core.manager.Deliver(s.event, sub, p[0], p[1], p[2], p[3]);
}

void World::Npc(FuzzedDataProvider& in) {
  host.core.manager.Deliver(NpcServiceChosen.event, NpcServiceChosen.sub, 0,
                            static_cast<Param>(in.ConsumeIntegralInRange<int>(0, 200)));
}

void World::Clock(FuzzedDataProvider& in) {
  const uint32_t ms = in.ConsumeIntegralInRange<uint32_t>(0, 5000);
  host.clock.Advance(ms);  // the platform tick follows it
}

}  // namespace fuzz
}  // namespace gearloom
