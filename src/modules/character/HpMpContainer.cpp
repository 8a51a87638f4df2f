/*
 * Runs the equipped reservoir, a bag item with four reserves (player HP and MP, pet HP and MP),
 * from putting it on to drawing, spending and refilling it. Requests go out to the server, and
 * state changes mostly when its replies arrive: Equip shows a copy in the display container and
 * locks the bag item, Unequip undoes both. The reserves themselves are not kept here but read each
 * time from the bag item at g_shared.bagSlot. Update counts down the orbit effects and the
 * automatic refill timer, while the hooks and the script function draw or report what g_shared
 * holds. FireInfo follows the changes so that the interface asks again.
 */
#include "modules/character/HpMpContainer.h"

#include <cmath>
#include <cstdio>

#include "common/ByteRecord.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"
#include "modules/character/EffectAttach.h"
#include "modules/character/WideInt.h"

namespace gearloom {

namespace reservoir {
// Hooks and script callbacks are plain functions without an object, so hosts, images, the bag slot
// and the countdowns live here, where they and the module's methods share them.
Shared g_shared;
}  // namespace reservoir

using namespace reservoir;

namespace {

// Declared ahead because the registration tables below take their addresses.
int OnReserveGaugeDraw(void* record, IWidget*);
int OnReserveCellState(void* record, IWidget*);
int OnReserveTooltip(void* record, IWidget*);
int ScriptUpdateInfo(lua_State* L);

// The module's own helpers, at the end of the file.
void FireInfo();
// The lock is a property of the bag item, not of the displayed copy; Equip refuses an item whose
// lock is already set, so each lock needs its matching release.
void SetLocked(IItemObject* item, bool locked);
// Reads g_shared.npcs without a test, so callers check both the request host and the NPC host
// first.
ByteWriter NpcFunctionHeader();
void HeadPosition(IActor* actor, int32_t* position);
void AttachHealEffect(IActor* actor, const char* file);

// With a reservoir: "生命储量：%d/%d\n法力储量：%d/%d\n      点击打开面板" (HP cur, total, MP cur,
// total).
constexpr char kTooltipFormat[] =
    "\xC9\xFA\xC3\xFC\xB4\xA2\xC1\xBF\xA3\xBA%d/%d\n\xB7\xA8\xC1\xA6\xB4\xA2\xC1\xBF\xA3\xBA%d/%d\n"
    "      \xB5\xE3\xBB\xF7\xB4\xF2\xBF\xAA\xC3\xE6\xB0\xE5";
// Without one:
// "/F01/T01/C01天仙续命/C00/F00/T00\n\n装备续命珠后可以自动为角色和宠物补充生命值和法力值", stored
// like the other markup texts, so that no markup is in the clear.
const char* EmptyTooltip() {
  return GL_STORED(
      "/F01/T01/C01\xCC\xEC\xCF\xC9\xD0\xF8\xC3\xFC/C00/F00/T00\n\n\xD7\xB0\xB1\xB8\xD0\xF8\xC3\xFC"
      "\xD6\xE9\xBA\xF3\xBF\xC9\xD2\xD4\xD7\xD4\xB6\xAF\xCE\xAA\xBD\xC7\xC9\xAB\xBA\xCD\xB3\xE8\xCE"
      "\xEF\xB2\xB9\xB3\xE4\xC9\xFA\xC3\xFC\xD6\xB5\xBA\xCD\xB7\xA8\xC1\xA6\xD6\xB5");
}

constexpr char kOrbitEffect[] = "KV60_31157.eff";
constexpr char kHealEffect[] = "KV40_30000.eff";  // the player's HP and both pet reserves
constexpr char kManaEffect[] = "KV40_30004.eff";  // the player's MP
constexpr char kScriptFunction[] = "lua_UpdateHpMpContainerInfo";

const char* AutoRefillLine() { return GL_STORED("Reservoir auto refill: %d gold"); }
const char* NpcRefillLine() { return GL_STORED("Reservoir refill: %d gold"); }
// Each line holds exactly one %d, which OnReserveSpent fills with the amount. The pet's MP is the
// default case, so the caller must have ruled out -1 before asking.
const char* HealLine(int reserve) {
  switch (reserve) {
    case kHp:
      return GL_STORED("Reservoir HP +%d");
    case kMp:
      return GL_STORED("Reservoir MP +%d");
    case kPetHp:
      return GL_STORED("Reservoir pet HP +%d");
    default:
      return GL_STORED("Reservoir pet MP +%d");
  }
}

// Reserve points per unit of gold: price set 0 at the NPC, 1 automatic.
constexpr float kPriceRates[2][kReserves] = {{100.0f, 100.0f, 200.0f, 200.0f},
                                             {30000.0f, 30000.0f, 60000.0f, 60000.0f}};

// One HpMpReserve of the reservoir's ItemState.
struct ReserveValues {
  // May exceed total: DrawGlobe then draws a full globe and GetGoldNeed counts no deficit.
  int32_t cur = 0;
  int32_t total = 0;
  // The largest single spending that OnReserveSpent announces; a larger one gets no number, line
  // or effect.
  uint16_t perUse = 0;
};

// Valid for reserves 0 to kReserves - 1 only, without a range test. Reserve 2, for instance,
// starts two records of ReserveAt::kBytes after the first.
size_t ReserveAtOffset(int reserve) {
  return ItemStateAt::kReserves + ReserveAt::kBytes * static_cast<size_t>(reserve);
}

// Returns a copy of the values, so a later write to the item does not change it. Callers test the
// state for null before they come here.
ReserveValues ReadReserve(const uint8_t* state, int reserve) {
  const ByteView view(state, ItemStateView::kBytes);
  const size_t at = ReserveAtOffset(reserve);
  return {view.S32(at + ReserveAt::kCurrent), view.S32(at + ReserveAt::kTotal),
          view.U16(at + ReserveAt::kPerUse)};
}

// The reserve an attribute names (101 HP, 102 MP, 103 pet HP, 104 pet MP), or -1. The
// attribute comes straight from the host and may be any int: it is compared, never shifted.
int ReserveOf(int attribute) {
  // With the first attribute at 101, 103 gives reserve 2, while 100 and 105 both give -1.
  if (attribute < kFirstAttribute || attribute >= kFirstAttribute + kReserves) return -1;
  return attribute - kFirstAttribute;
}

// Present is tested first so that class and subtype are not read from an absent template.
bool IsReservoir(const uint8_t* itemTemplate) {
  const ItemTemplateView t(itemTemplate);
  return t.Present() && t.Class() == kClassMaterialOrTool && t.Subtype() == kSubtypeReservoir;
}

const char* ScriptFunctionName() { return kScriptFunction; }
const char* HpImagePath() { return "res/uires/hpmpcontainer/HpBk.gsa"; }
const char* MpImagePath() { return "res/uires/hpmpcontainer/MpBk.gsa"; }

}  // namespace

const EventMapEntry<CHpMpContainer> CHpMpContainer::kEventMap[] = {
    {ModuleStart, &CHpMpContainer::OnModuleStart},
    {ModuleStop, &CHpMpContainer::OnModuleStop},
    {2700, kTypeReservoir, &CHpMpContainer::OnReservoirReply},
    {RecordUpdate, &CHpMpContainer::OnAutoRecoverSetting},
    {kEventReserveSpent, kSubReserveSpent, &CHpMpContainer::OnReserveSpent},
    {},
};

namespace {

// The fifteenth host, "Varrow", is asked from "Tessen" after these.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.ui),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.items),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render),
    HostLookup::Plain(hostname::kLumeth, &g_shared.effects),
    HostLookup::Stored(&hostname::LuaTableHost, &g_shared.luaTable),
    HostLookup::Stored(&hostname::ReservoirAuxHost, &g_shared.aux),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.messages),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests),
    HostLookup::Plain(hostname::kHollin, &g_shared.npcs),
    HostLookup::Plain(hostname::kParvet, &g_shared.info),
    HostLookup::Plain(hostname::kBrevanFennic, &g_shared.entities),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.tables),
    HostLookup::Plain(hostname::kWardel, &g_shared.lock),
};
// The cell state hook is registered twice because the same function answers for the gauge grid and
// for the display container; the other two serve the gauge grid alone.
const HookRegistration kHooks[] = {
    {kHookCellDraw, &OnReserveGaugeDraw, kGaugeGrid},
    {kHookCellStateQuery, &OnReserveCellState, kDisplayContainer},
    {kHookCellStateQuery, &OnReserveCellState, kGaugeGrid},
    {kHookCellTooltip, &OnReserveTooltip, kGaugeGrid},
};
const ScriptFunction kFunctions[] = {{&ScriptFunctionName, &ScriptUpdateInfo}};
const ImageSlot kImages[] = {{&HpImagePath, &g_shared.hpImage}, {&MpImagePath, &g_shared.mpImage}};

// The system host is tested apart from the list because it is not looked up by name but derived in
// AfterLookups.
bool AnyHostMissing() {
  for (const HostLookup& h : kHosts)
    if (!h.isSet(h.slot)) return true;
  return g_shared.system == nullptr;
}

// Between the lookups and the registrations: "Varrow" from "Tessen", the one check line of
// all fifteen hosts, and the orbit effect, which plays for the module's whole life.
void AfterLookups(IModule& module) {
  // Must come before the check, which counts this pointer among the hosts.
  g_shared.system = VarrowOf(g_shared.items);
  // A missing host is logged and the function goes on, which is why the code further down tests
  // the host pointers before using them.
  if (AnyHostMissing())
    LogCheckFailure(static_cast<CHpMpContainer&>(module).GetKernel(), kSourcePath, kLineHosts);
  if (g_shared.effects != nullptr) {
    // One effect serves both arcs: it is started at 0, 0 and MoveOrbit later shifts it by the
    // handle kept here.
    g_shared.orbitEffect = g_shared.effects->CreateEffect(kOrbitEffect, 0, 1, 0.0, 0, 100);
    g_shared.orbitHandle = g_shared.effects->PlayEffect(g_shared.orbitEffect, 0, 0, 0);
  }
}

const ModuleStartup& Startup() {
  // Built at the first call and kept, so start and stop work from the same lists. The registered
  // addresses point into g_shared and the constant tables, which live as long as the program.
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Closing<CHpMpContainer, &CHpMpContainer::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .AfterLookups(&AfterLookups)
                                           .Quorel(&g_shared.ui)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions)
                                           .Images(&g_shared.render, kImages);
  return startup;
}

}  // namespace

int CHpMpContainer::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CHpMpContainer::OnModuleStop(const ModuleEvent&) {
  // The handle is left playing; the host stops its effects itself.
  if (g_shared.orbitEffect != nullptr) g_shared.orbitEffect->Release();
  // Cleared so that a second stop cannot release the same effect again.
  g_shared.orbitEffect = nullptr;
  StopModule(*this, Startup());
  return 0;
}

// The equipped reservoir's copy goes with the module, and its bag item is let go: it would
// stay locked with nothing to release it.
void CHpMpContainer::CloseAtStop() {
  // Needs the system and item hosts still set: Unequip returns at once without the item host, and
  // the bag item would keep its lock.
  if (ItemIn(ContainerOf(g_shared.system, kDisplayContainer), 0) != nullptr) Unequip();
}

int CHpMpContainer::OnReservoirReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  // A nonzero result is itself the message number; nothing of the reservoir changes then.
  if (reply.Result() != 0) {
    ShowMessage(g_shared.messages, reply.Result());
    return 1;
  }
  switch (reply.Operation()) {
    case kOpAutoRefill:
    case kOpNpcRefill: {
      const bool automatic = reply.Operation() == kOpAutoRefill;
      // The price comes from the deficits, so asking after the loop below would give 0. A price of
      // 0 skips both messages, but the reserves are still written.
      const int need = GetGoldNeed(automatic ? 1 : 0);  // what was paid, before the refill
      if (need != 0) {
        if (g_shared.info != nullptr)
          g_shared.info->AddInfoLine(2, automatic ? AutoRefillLine() : NpcRefillLine(), need);
        if (g_shared.messages != nullptr)
          g_shared.messages->ShowFormattedMessage(0, automatic ? kMsgAutoRefilled : kMsgNpcRefilled,
                                                  "%d", need);
      }
      IItemObject* reservoir = GetReservoirItem();
      // This is the bag item's state, and only the current value of each reserve is overwritten;
      // capacity and amount per use stay.
      const uint8_t* state = StateBytes(reservoir);
      if (state == nullptr) return 0;
      // The reserves are the host's: the refill fills each one through the host.
      for (int i = 0; i < kReserves; ++i)
        WriteState32(reservoir, ReserveAtOffset(i) + ReserveAt::kCurrent,
                     static_cast<uint32_t>(ReadReserve(state, i).total));
      FireInfo();
      return 1;
    }
    case kOpPutOn:
      // The cell is an unsigned byte, so it can never be the -1 that means taking off. The 1
      // leaves the orbit countdowns at zero, so putting on starts no arc.
      Equip(reply.Data().U8(0), 1);
      AutoRefillCheck();
      if (g_shared.requests != nullptr) g_shared.requests->ResetAutoSwitch(0);
      return 1;
    case kOpTakenOff:
      ShowMessage(g_shared.messages, kMsgTakenOff);
      Equip(-1, 0);
      return 1;
    default:
      return 1;
  }
}

int CHpMpContainer::OnAutoRecoverSetting(const ModuleEvent& e) {
  // Kind 55: 0 u8 55 | 1 u8 1 or 2 | 3 s8 the switch
  const ByteView record(reinterpret_cast<const void*>(e.p2), 4);
  if (!record.Present() || !HasContainer() || record.U8(0) != kRecordAutoSwitch) return 0;
  if (record.U8(1) != 1 && record.U8(1) != 2) return 0;
  // Values other than 0 and 1 leave the switch as it was, yet the record still counts as handled.
  const int8_t v = record.S8(3);
  if (v == 0 || v == 1) {
    g_shared.autoRefill = static_cast<uint8_t>(v);
    FireInfo();
  }
  return 1;
}

int CHpMpContainer::OnReserveSpent(const ModuleEvent& e) {
  // p1: 0 s8 container code | 2 s8 cell; p2: the item's template; p3 attribute; p4 change.
  const ByteView where(reinterpret_cast<const void*>(e.p1), 3);
  const uint8_t* itemTemplate = reinterpret_cast<const uint8_t*>(e.p2);
  if (!where.Present() || itemTemplate == nullptr) return 0;
  const int code = where.S8(0), cell = where.S8(2);
  IItemObject* item = ItemAt(g_shared.items, code, cell);
  if (item == nullptr || item->GetState() == nullptr) return 1;
  const int32_t change = static_cast<int32_t>(e.p4);
  // Gains and zero changes are not spendings. The template is tested because the event can name
  // other items.
  if (change >= 0 || !HasContainer() || !IsReservoir(itemTemplate)) return 0;
  // Only the equipped reservoir counts; another reservoir lying in a different bag cell is
  // ignored.
  if (code != kBagContainerCode || cell != g_shared.bagSlot) return 0;

  // Negated in 64 bits because the lowest int has no positive counterpart: -300 becomes 300, and
  // -2147483648 ends at 2147483647.
  const int32_t amount = ClampInt32(-static_cast<int64_t>(change));
  IActor* player = LocalPlayerOf(g_shared.actors);
  IActor* pet = PetOf(g_shared.actors);
  const int reserve = ReserveOf(static_cast<int>(e.p3));
  // The amount is only announced here, never subtracted from the state. When this test fails, the
  // interface is still told and the refill check still runs.
  if (reserve >= 0 && amount <= ReadReserve(item->GetState(), reserve).perUse) {
    const bool ofPlayer = reserve == kHp || reserve == kMp;
    IActor* actor = ofPlayer ? player : pet;
    int32_t position[2];
    HeadPosition(actor, position);
    if (g_shared.messages != nullptr)
      g_shared.messages->ShowFloatingNumber(reserve == kHp || reserve == kPetHp ? 13 : 14, 0,
                                            amount, position, actor, 0);
    if (g_shared.info != nullptr) g_shared.info->AddInfoLine(2, HealLine(reserve), amount);
    AttachHealEffect(actor, reserve == kMp ? kManaEffect : kHealEffect);
    // Restarts the full countdown even if one is running. It is set for pet reserves too, though
    // the gauge draws arcs for the player's HP and MP only.
    g_shared.orbitLeft[reserve] = g_shared.orbitTime;
    if (ofPlayer && g_shared.ui != nullptr) g_shared.ui->FireUIEvent(kEventInfo, "%d", reserve);
  }
  FireInfo();
  AutoRefillCheck();
  return 0;
}

namespace {

// Null while no module is active, so each hook and the script function test the result before
// using it.
CHpMpContainer* Module() { return CHpMpContainer::Active(); }

// --- Hooks and the script function.

// The globe of one reserve, filled from the bottom of a 70-pixel band.
void DrawGlobe(const HookDrawRecord& r, const ReserveValues& v, IImage* image, int xOffset) {
  // A current value at or above the total, or a total of zero, counts as full, which also avoids
  // dividing by zero. An empty reserve gives a height of 0.
  double ratio = 0.0;
  if (v.cur > 0)
    ratio = v.total > 0 && v.cur < v.total ? static_cast<double>(v.cur) / v.total : 1.0;
  // 500 of 1000 gives 31 of 63 pixels, so the clip starts 39 below the cell's top and ends at 70.
  // The image keeps its place and only the clip moves, so the level sinks from the top.
  const int h = static_cast<int>(ratio * 63);
  // The host's rectangle may lie anywhere: positions are taken wide and kept in the int range.
  g_shared.render->PushClipRect(r.x(), ClampInt32(int64_t{r.y()} + 70 - h), image->GetWidth(), h);
  image->DrawFrame(ClampInt32(int64_t{r.x()} + xOffset), r.y(), 0);
  g_shared.render->PopClipRect();
}

// The arc angle of a countdown, in single precision as the effect host expects it.
float ArcStep(uint32_t left) {
  // Runs from 0.68 pi at the full countdown down to 0: with an orbit time of 4700 ms, 2350 ms left
  // give 0.34 pi. The orbit time must not be zero; the gauge hook checks that first.
  return static_cast<float>(left) * 0.68f * 3.1415927f / static_cast<float>(g_shared.orbitTime);
}

// Truncated toward zero; a position beyond the int range stops at its end.
int ToInt(float v) {
  // Written as a negated comparison so that NaN also ends here; converting NaN or an out-of-range
  // float to int is undefined.
  if (!(v > -2147483648.0f)) return INT32_MIN;
  return v < 2147483648.0f ? static_cast<int>(v) : INT32_MAX;
}

void MoveOrbit(float x, float y) {
  g_shared.effects->MoveEffect(g_shared.orbitHandle, ToInt(x), ToInt(y));
}

int OnReserveGaugeDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CHpMpContainer* m = Module();
  if (!r.valid() || r.container() != kGaugeGrid || m == nullptr) return 0;
  if (m->GetReservoirItem() == nullptr || g_shared.render == nullptr) return 0;
  if (g_shared.hpImage == nullptr || g_shared.mpImage == nullptr) return 0;
  const uint8_t* state = m->GetReservoirState();
  if (state == nullptr) return 0;
  const float pi = 3.1415927f;
  // A zero orbit time means no arcs, and it would be the divisor in ArcStep.
  const bool arcs = g_shared.effects != nullptr && g_shared.orbitTime != 0;
  switch (r.cell()) {
    case 0:
      DrawGlobe(r, ReadReserve(state, kHp), g_shared.hpImage, 0);
      break;
    case 1:
      DrawGlobe(r, ReadReserve(state, kMp), g_shared.mpImage, -53);
      break;
    case 3:
      if (arcs && g_shared.orbitLeft[kHp] != 0) {
        // The angle falls from 1.22 pi to 0.54 pi, and since screen y grows downward the effect
        // climbs from the lower left to just past the top. The centre is the cell's right edge, 46
        // pixels down.
        const float a = 0.54f * pi + ArcStep(g_shared.orbitLeft[kHp]);
        MoveOrbit(static_cast<float>(r.x()) + static_cast<float>(r.width()) + 40 * std::cos(a),
                  static_cast<float>(r.y()) + 46 - 40 * std::sin(a));
      }
      break;
    case 4:
      if (arcs && g_shared.orbitLeft[kMp] != 0) {
        // The mirror of the HP arc: the angle rises from -0.22 pi to 0.46 pi, so the effect climbs
        // from the lower right to near the top.
        const float a = 0.46f * pi - ArcStep(g_shared.orbitLeft[kMp]);
        MoveOrbit(static_cast<float>(r.x()) + 5 + 40 * std::cos(a),
                  static_cast<float>(r.y()) + 47 - 40 * std::sin(a));
      }
      break;
    default:
      break;
  }
  return 0;
}

bool IsOwnCell(int container, int cell) {
  return (container == kGaugeGrid || container == kDisplayContainer) && cell >= 0 &&
         cell < kGaugeCells;
}

int OnReserveCellState(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || !IsOwnCell(r.container(), r.cell())) return 0;
  CellStateAnswer answer;
  answer.flag24 = 0;
  answer.flag28 = 0;
  return AnswerCellState(record, r.container(), answer);
}

// The text is built in g_shared.tooltip rather than in a local buffer, so it outlasts this call.
// An equipped reservoir whose state cannot be read answers 1 without a text.
int OnReserveTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  CHpMpContainer* m = Module();
  if (!r.valid() || r.container() != kGaugeGrid || r.cell() < 0 || r.cell() >= kGaugeCells ||
      m == nullptr)
    return 0;
  if (!m->HasContainer()) {
    std::snprintf(g_shared.tooltip, kTooltipBytes, "%s", EmptyTooltip());
    return AnswerTooltip(record, g_shared.tooltip);
  }
  const uint8_t* state = m->GetReservoirState();
  if (state == nullptr) return 1;
  const ReserveValues hp = ReadReserve(state, kHp), mp = ReadReserve(state, kMp);
  std::snprintf(g_shared.tooltip, kTooltipBytes, kTooltipFormat, hp.cur, hp.total, mp.cur,
                mp.total);
  return AnswerTooltip(record, g_shared.tooltip);
}

// With one argument it asks for the switch to change and returns nothing; with none it returns one
// table. Other argument counts do nothing.
int ScriptUpdateInfo(lua_State* L) {
  CHpMpContainer* m = Module();
  if (m == nullptr || !m->HasContainer()) return 0;
  const int args = lua_gettop(L);
  if (args == 1) {
    const int v = LuaIntArg(L, 1);
    // The switch itself changes when the server's record comes.
    if (v != g_shared.autoRefill && g_shared.requests != nullptr)
      g_shared.requests->RequestAutoSwitch(0, v != 0, v != 0 ? 6 : 1);
    return 0;
  }
  if (args != 0) return 0;
  const uint8_t* state = m->GetReservoirState();
  if (state == nullptr) return 0;
  static const char* const kKeys[kReserves][3] = {
      {"nActHpTotal", "nActHpCur", "nActHpRecov"},
      {"nActMpTotal", "nActMpCur", "nActMpRecov"},
      {"nPetHpTotal", "nPetHpCur", "nPetHpRecov"},
      {"nPetMpTotal", "nPetMpCur", "nPetMpRecov"},
  };
  // Pushed before the table host is tested, so without that host the script receives an empty
  // table, not nil.
  lua_createtable(L, 0, 0);
  if (CLuaTableHost* table = g_shared.luaTable) {
    for (int i = 0; i < kReserves; ++i) {
      const ReserveValues v = ReadReserve(state, i);
      table->SetField(L, kKeys[i][0], v.total, -1);
      table->SetField(L, kKeys[i][1], v.cur, -1);
      table->SetField(L, kKeys[i][2], v.perUse, -1);
    }
    // Scripts find the values by these exact keys, so a changed spelling here would break them.
    // The price given is the automatic one.
    table->SetField(L, "nGlodNeed", m->GetGoldNeed(1), -1);
    table->SetField(L, "nAutoRecover", g_shared.autoRefill, -1);
  }
  return 1;
}

}  // namespace

// A cell of -1 takes the reservoir off. True does not prove that something was equipped: an item
// that is no reservoir, or a copy that cannot be shown, also returns true.
bool CHpMpContainer::Equip(int bagCell, int silent) {
  IItemContainer* display = ContainerOf(g_shared.system, kDisplayContainer);
  if (display == nullptr) return false;
  if (bagCell == -1) {
    Unequip();
    return true;
  }
  // Comes before the lock test below: putting the same cell on again would otherwise be refused
  // because of the lock set by the first time.
  if (display->HasItems() != 0) Unequip();
  IItemObject* source = ItemAt(g_shared.items, kContainerBag, bagCell);
  if (source == nullptr) return false;
  if (source->GetProp(kPropLockedUnits) > 0 || source->GetProp(kPropReservoirUse) > 0) return false;
  const uint8_t* itemTemplate = source->GetTemplate();
  if (!IsReservoir(itemTemplate)) return true;
  if (ShowDisplayCopy(g_shared.items, display, 0, kContainerBag, bagCell) == nullptr) return true;
  // Locked only once the copy is shown, so the earlier returns leave no lock behind.
  SetLocked(source, true);

  IConfigTable* table = TableOf(g_shared.tables, kReservoirTable);
  const int32_t templateId = ItemTemplateView(itemTemplate).TemplateId();
  const uint8_t* row = LookupRowOf(table, &templateId, 4);
  if (row == nullptr) {
    // Nothing is equipped, so nothing may stay shown or locked.
    display->ClearCell(0);
    SetLocked(source, false);
    return false;
  }
  const int seconds = row[kOrbitSecondsOffset];
  // 300 ms short of the table's seconds: 5 gives 4700. Zero is kept apart because the subtraction
  // would go negative and wrap to a huge unsigned time.
  const uint32_t orbit = seconds > 0 ? static_cast<uint32_t>(seconds * 1000 - 300) : 0;
  g_shared.autoRefill = 0;
  g_shared.bagSlot = bagCell;
  g_shared.orbitTime = orbit;
  for (uint32_t& left : g_shared.orbitLeft) left = silent != 0 ? 0 : orbit;
  if (g_shared.requests != nullptr) g_shared.requests->ResetAutoSwitch(0);
  FireInfo();
  return true;
}

int CHpMpContainer::Unequip() {
  if (g_shared.items == nullptr) return 0;
  IItemContainer* display = ContainerOf(g_shared.system, kDisplayContainer);
  if (IItemObject* copy = ItemIn(display, 0)) {
    // The copy leads back to its bag item, so the lock is released even if bagSlot says otherwise.
    // This has to happen before the cell is cleared, while the copy can still be asked.
    if (IItem* source = SourceViewOf(copy)) {
      IItemObject* object = source->GetItemObject();
      if (object == nullptr) return 0;
      SetLocked(object, false);
    }
    display->ClearCell(0);
  }
  // Reached even when nothing was displayed, so a call always ends in the same empty state unless
  // it returned 0 above.
  g_shared.autoRefill = 0;
  g_shared.orbitTime = 0;
  g_shared.bagSlot = -1;
  for (uint32_t& left : g_shared.orbitLeft) left = 0;
  FireInfo();
  return 1;
}

void CHpMpContainer::RequestSlotOp(int bagCell) {
  if (g_shared.requests == nullptr || g_shared.npcs == nullptr) return;
  ByteWriter out = NpcFunctionHeader();
  if (bagCell == -1) {
    if (!HasContainer()) {
      ShowMessage(g_shared.messages, kMsgTakeOffWithout);
      return;
    }
    out.Put8(6, kSubTakeOff);
    SendBufferMessage(g_shared.requests, kTypeNpcFunction);
    return;
  }
  // A reservoir already equipped must be taken off first; the request is dropped without a
  // message.
  if (bagCell < 0 || HasContainer()) return;
  out.Put8(0, kOpPutOn);
  // The cell travels as one byte, the same width in which the put-on reply is read.
  out.Put8(1, static_cast<uint8_t>(bagCell));
  SendBufferMessage(g_shared.requests, kTypeReservoir);
}

void CHpMpContainer::RequestNpcRefill() {
  if (!HasContainer()) {
    ShowMessage(g_shared.messages, kMsgRefillWithout);
    return;
  }
  if (g_shared.requests == nullptr || g_shared.npcs == nullptr) return;
  // Only the sub-operation differs from taking off; the rest of the header is shared.
  NpcFunctionHeader().Put8(6, kSubRefill);
  SendWithLock(g_shared.lock, g_shared.requests, kLockOpRefill, kTypeNpcFunction);
}

void CHpMpContainer::RequestAutoRefill() {
  if (g_shared.requests == nullptr) return;
  ByteWriter out = SendBufferWriter(g_shared.requests);
  // The gold is not compared here; AutoRefillCheck does that before calling.
  if (!HasContainer() || g_shared.autoRefill == 0) return;
  out.Put8(0, kOpAutoRefill);
  SendBufferMessage(g_shared.requests, kTypeReservoir);
}

int CHpMpContainer::GetGoldNeed(uint8_t priceSet) {
  if (priceSet > 1) return 0;
  const uint8_t* state = GetReservoirState();
  if (state == nullptr) return 0;
  // Added MP first, then HP and the pet's two, as the price has always been summed. A reserve
  // above its capacity costs nothing and lowers no other price.
  static constexpr int kOrder[kReserves] = {kMp, kHp, kPetHp, kPetMp};
  double sum = 0;
  for (int reserve : kOrder) {
    const ReserveValues v = ReadReserve(state, reserve);
    // Subtracted in 64 bits so that extreme values cannot overflow.
    const int64_t deficit = std::max<int64_t>(0, static_cast<int64_t>(v.total) - v.cur);
    sum += static_cast<double>(deficit) / kPriceRates[priceSet][reserve];
  }
  // Rounded up once, over the sum: at the NPC, deficits of 1000 MP, 500 HP and 300 pet HP cost 10
  // + 5 + 1.5, so 17. Narrowing to float first drops tiny excesses of the double sum that would
  // otherwise cost one more gold.
  return static_cast<int>(std::ceil(static_cast<float>(sum)));
}

// 0 stands for an unknown attribute, no readable reservoir and an empty reserve alike; callers
// cannot tell them apart.
int CHpMpContainer::GetReserveCur(int attribute) {
  const int reserve = ReserveOf(attribute);
  if (reserve < 0) return 0;
  const uint8_t* state = GetReservoirState();
  return state != nullptr ? ReadReserve(state, reserve).cur : 0;
}

int CHpMpContainer::Update(uint32_t elapsedMs) {
  if (!HasContainer()) return 0;
  // Stops at 0 instead of subtracting past it, since the countdowns are unsigned and would wrap.
  for (uint32_t& left : g_shared.orbitLeft)
    if (left != 0) left = left > elapsedMs ? left - elapsedMs : 0;
  if (g_shared.autoRefill != 0) {
    // The timer runs only while automatic refill is on. When it would run out, it is not lowered;
    // AutoRefillCheck sets it anew.
    if (g_shared.refillTimer > elapsedMs)
      g_shared.refillTimer -= elapsedMs;
    else
      AutoRefillCheck();
  }
  return 0;
}

void CHpMpContainer::AutoRefillCheck() {
  if (g_shared.autoRefill == 0 || g_shared.refillTimer >= kRefillDue) return;
  // These early returns leave the timer alone, so the check is tried again at the next update
  // instead of after a whole period.
  if (g_shared.system == nullptr || g_shared.system->GetContainer(kContainerBag, 0) == nullptr)
    return;
  const uint8_t* state = GetReservoirState();
  if (state == nullptr) return;
  bool low = false;
  for (int i = 0; i < kReserves && !low; ++i) {
    const ReserveValues v = ReadReserve(state, i);
    // Below one percent: of 50000, 499 is low and 500 is not. A reserve with both values 0 is not
    // low, so an unused one asks for no refill. One low reserve is enough.
    low = v.cur < v.total * static_cast<double>(0.01f);
  }
  if (low && g_shared.items != nullptr) {
    const uint32_t need = static_cast<uint32_t>(GetGoldNeed(1));
    // Without enough gold nothing is sent, but the timer still restarts below, so the next attempt
    // waits a full period.
    if (need <= static_cast<uint32_t>(g_shared.items->GetGold())) RequestAutoRefill();
  }
  g_shared.refillTimer = kRefillPeriod;
}

IItemObject* CHpMpContainer::GetReservoirItem() {
  if (!HasContainer() || g_shared.system == nullptr) return nullptr;
  IItemContainer* bag = g_shared.system->GetContainer(kContainerBag, 0);
  // The real item in the bag, not the displayed copy, so prices, globes and tooltips follow the
  // reserves that are actually spent.
  return ItemIn(bag, g_shared.bagSlot);
}

// Null without an equipped reservoir or without its state; the callers test for it before reading
// a reserve.
const uint8_t* CHpMpContainer::GetReservoirState() {
  IItemObject* item = GetReservoirItem();
  return StateBytes(item);
}

namespace {

// Event 550 after every change of the reservoir, without values.
void FireInfo() { FireWithoutValues(g_shared.ui, kEventInfo); }

// The bag item locked for the copy; property 4 is its lock.
void SetLocked(IItemObject* item, bool locked) {
  if (item != nullptr) item->SetProp(kPropLockedUnits, locked ? 1 : 0);
}

// NpcFunctionRequest, type 31: 0 u8 100 | 1 s32 NPC id | 5 u8 121 | 6 u8 sub-operation.
// The put-on is written over it (0 u8 2 | 1 u8 bag cell), keeping bytes 2 to 5.
ByteWriter NpcFunctionHeader() {
  ByteWriter out = SendBufferWriter(g_shared.requests);
  out.Put8(0, kNpcFunctionCode);
  out.Put32(1, static_cast<uint32_t>(g_shared.npcs->GetDialogNpcId()));
  out.Put8(5, kTypeReservoir);
  return out;
}

// The player's or the pet's position over its head, {0, 0} without its model.
void HeadPosition(IActor* actor, int32_t* position) {
  position[0] = position[1] = 0;
  IRenderObject* model = RenderObjectOf(actor);
  if (model == nullptr) return;
  int32_t box[4] = {};
  model->GetScreenBox(box, 1);
  actor->GetPosition(position);
  // Moves the point up by the box's fourth value, as screen y grows downward.
  position[1] = WideDifference(position[1], box[3]);
}

// The heal effect on an actor; one that cannot be attached is released again.
void AttachHealEffect(IActor* actor, const char* file) {
  if (g_shared.effects == nullptr) return;
  // Created anew for each spending and then handed to AttachOrRelease, so no pointer to it is kept
  // here.
  IEffect* effect = g_shared.effects->CreateEffect(file, 0, -1, 0.0, 0, 100);
  AttachOrRelease(effect, actor, g_shared.entities, 3, 3, 1, 0);
}

}  // namespace

}  // namespace gearloom
