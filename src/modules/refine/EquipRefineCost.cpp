// Refine costs and the family discount.
#include "modules/refine/EquipRefineCost.h"

#include <cmath>
#include <limits>
#include <lua.hpp>

#include "common/ByteRecord.h"
#include "common/Descramble.h"
#include "common/HostCalls.h"
#include "common/SkillData.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "modules/refine/EquipRefine.h"

namespace gearloom {

namespace {

using refine::g_shared;

// Type-1 discount ids by equipment position; -1 where a position has no family discount.
constexpr int16_t kTypeOneIds[14] = {5104, 5105, 5101, 5100, 5110, 5111, -1,
                                     5106, 5108, 5109, 5103, -1,   5102, 5107};
constexpr int kTypeTwoShift = 12;  // type-2 ids follow the type-1 ids
constexpr int kFamilySkillShift = 20;

// Stored keys of the discount table; key k carries field k - 1 of FamilyDiscountInfo.
const char* DiscountKey(int key) {
  switch (key) {
    case 1:
      return GL_STORED("nOwnPoints");
    case 2:
      return GL_STORED("nTier");
    case 3:
      return GL_STORED("nPlayerCost");
    case 4:
      return GL_STORED("nPlayerFlat");
    case 5:
      return GL_STORED("nPlayerPerMille");
    case 6:
      return GL_STORED("nPlayerDataId");
    case 7:
      return GL_STORED("nFamilyCost");
    case 8:
      return GL_STORED("nFamilyFlat");
    case 9:
      return GL_STORED("nFamilyPerMille");
    case 10:
      return GL_STORED("nFamilyValue");
    default:
      return GL_STORED("nFamilyLevel");
  }
}

int lua_Refine_GetMoneyCost(lua_State* L);
int lua_Refine_GetSkillDiscountInfo(lua_State* L);

}  // namespace

namespace refine {

const CostRows kCostRows = {
    {[] { return GL_STORED("lua_EquipRefine_GetMoneyCost"); }, &lua_Refine_GetMoneyCost},
    {[] { return "lua_Refine_GetSkillDiscountInfo"; }, &lua_Refine_GetSkillDiscountInfo},
};

}  // namespace refine

// ---- Script functions ----

namespace {

int lua_Refine_GetMoneyCost(lua_State* L) {
  CEquipRefine* m = CEquipRefine::Active();
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->ComputeMoneyCost());
  return 1;
}

int lua_Refine_GetSkillDiscountInfo(lua_State* L) {
  CEquipRefine* m = CEquipRefine::Active();
  if (m == nullptr) return 0;
  return m->PushDiscountInfoTable(L);
}

}  // namespace

// ---- The costs of the placed equipment ----

namespace {

// A double that may lie outside the int32 range, clamped before it is converted.
int32_t ClampToInt32(double v) {
  if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min())))  // also NaN
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// A skill level's cost and its modifier sums for one discount id; false without a record.
bool ReadSkillRecord(const SkillDataRecord& record, int discountId, int32_t& cost, int32_t& flat,
                     int32_t& perMille) {
  if (!record.Valid()) return false;
  const SkillDataRecord::ModifierSums sums = record.SumFor(discountId);
  cost = record.Cost();
  flat = sums.flat;
  perMille = sums.perMille;
  return true;
}

// The bag item behind the equipment cell's display copy, or null.
IItem* PlacedSource() {
  return SourceItemOf(CellViewOf(CEquipRefine::Varrow(), refine::kWorkGrid, 0));
}

}  // namespace

// Which parts of the discount the host could give; the scripts' table leaves the rest out.
struct CEquipRefine::DiscountReading {
  FamilyDiscountInfo info;
  bool points = false;
  bool playerSkill = false;   // the position has a player skill
  bool playerRecord = false;  // ... of level above 1, with a data record
  bool familySkill = false;
  bool familyRecord = false;
};

CEquipRefine::DiscountReading CEquipRefine::ReadFamilyDiscount() {
  refine::Shared& w = g_shared;
  DiscountReading d;
  if (w.counterB != nullptr) {
    d.points = true;
    d.info.ownPoints = w.counterB->GetOwnPoints();
  }
  int id1 = 0, id2 = 0;
  IItem* source = PlacedSource();
  IItemObject* sourceObject = ItemObjectOf(source);
  if (sourceObject != nullptr && sourceObject->GetKind() == 2) {
    const int position = static_cast<int8_t>(source->GetEquipPos());
    id1 = MapFamilyDiscountId(1, position);
    id2 = MapFamilyDiscountId(2, position);
  }
  m_dialog.cost3 = 0;
  const FamilyDiscountTier tier = FamilyDiscountTierOf(id1);
  d.info.tier = tier.tier;
  if (tier.playerSkill != 0) {
    d.playerSkill = true;
    ISkill* skill = w.skills != nullptr ? w.skills->GetSkill(tier.playerSkill, 1, 0) : nullptr;
    if (skill != nullptr && skill->GetSkillLevel() > 1) {
      d.info.playerDataId = skill->GetSkillDataId();
      const SkillDataRecord record(skill->GetSkillData());
      d.playerRecord =
          ReadSkillRecord(record, id1, d.info.playerCost, d.info.playerFlat, d.info.playerPerMille);
      if (d.playerRecord) m_dialog.cost3 = d.info.playerCost;
    }
  }
  if (tier.familySkill != 0) {
    d.familySkill = true;
    const int value = w.counterA != nullptr ? w.counterA->GetValueOf(tier.familySkill) : 0;
    const int level = w.counterA != nullptr ? w.counterA->GetLevelOf(tier.familySkill) : 0;
    // The family's record is the skill's data at the family's level.
    const SkillDataRecord record(w.skillData != nullptr
                                     ? w.skillData->GetSkillRecord(tier.familySkill * 1000 + level)
                                     : nullptr);
    d.familyRecord =
        ReadSkillRecord(record, id2, d.info.familyCost, d.info.familyFlat, d.info.familyPerMille);
    d.info.familyValue = value;
    d.info.familyLevel = level;
  }
  return d;
}

FamilyDiscountInfo CEquipRefine::GetFamilyDiscountInfo() {
  if (m_dialog.familyRefine == 0) {
    m_dialog.cost3 = 0;
    return {};
  }
  return ReadFamilyDiscount().info;
}

int32_t CEquipRefine::ComputeMoneyCost() {
  int32_t base = 0;
  IItem* view = CellViewOf(Varrow(), refine::kWorkGrid, 0);
  if (view != nullptr) {
    IItem* source = view->GetSourceItem();
    if (source == nullptr) return -1;  // cost2 and cost3 keep their values
    IItemObject* object = source->GetItemObject();
    if (object != nullptr && object->GetKind() == 2 && object->GetTemplate() != nullptr &&
        object->GetState() != nullptr) {
      const uint8_t* tmpl = source->GetEquipInfo();
      const uint8_t* row = LookupRefineRow(CurrentRefineLevel() + 1);
      if (tmpl != nullptr && row != nullptr)
        base = RefineMoneyBase(ItemTemplateView(tmpl).Bytes().S32(ItemTemplateAt::kRefinePriceBase),
                               refine::RefineRowView(row).MoneyPercent());
    }
  }
  const FamilyDiscountInfo info = GetFamilyDiscountInfo();
  m_dialog.cost2 = DiscountedMoneyCost(base, info.familyFlat, info.familyPerMille);
  return base;  // the scripts are shown the cost before the discount
}

int CEquipRefine::PushDiscountInfoTable(lua_State* L) {
  if (m_dialog.familyRefine == 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 0);
  const DiscountReading d = ReadFamilyDiscount();
  CLuaTableHost* table = g_shared.luaTable;
  if (table == nullptr) return 1;
  const auto set = [&](int key, int32_t value) { table->SetField(L, DiscountKey(key), value, -1); };
  const FamilyDiscountInfo& i = d.info;
  if (d.points) set(1, i.ownPoints);
  set(2, i.tier);
  if (d.playerSkill) {
    set(3, 0), set(4, 0), set(5, 0);
    if (d.playerRecord) set(3, i.playerCost), set(4, i.playerFlat), set(5, i.playerPerMille);
  }
  set(6, i.playerDataId);
  if (d.familySkill) {
    set(7, 0), set(8, 0), set(9, 0);
    if (d.familyRecord) set(7, i.familyCost), set(8, i.familyFlat), set(9, i.familyPerMille);
  }
  set(10, i.familyValue);
  set(11, i.familyLevel);
  return 1;
}

// ---- The formulas ----

int16_t MapFamilyDiscountId(int type, int position) {
  const int8_t pos = static_cast<int8_t>(position);
  if (pos < 0 || pos > 13 || (type != 1 && type != 2)) return -1;
  const int16_t id = kTypeOneIds[pos];
  if (id < 0) return -1;
  return type == 1 ? id : static_cast<int16_t>(id + kTypeTwoShift);
}

FamilyDiscountTier FamilyDiscountTierOf(int typeOneId) {
  // Ids come in pairs 5100/5101 .. 5110/5111, one pair per tier and skill.
  if (typeOneId < 5100 || typeOneId > 5111) return {};
  const int tier = (typeOneId - 5100) / 2 + 1;
  const int player = 38920 + tier;
  return {tier, player, player + kFamilySkillShift};
}

int32_t RefineMoneyBase(int32_t price, int32_t percent) {
  return ClampToInt32(std::ceil(static_cast<double>(price) * percent / 100.0));
}

int32_t DiscountedMoneyCost(int32_t base, int32_t flat, int32_t perMille) {
  if (flat == 0 && perMille == 0) return base;  // no discount: no float rounding either
  const double v = (static_cast<double>(perMille) + 1000.0) * base / 1000.0 + flat;
  // The value passes through single precision before and after the floor: 2^24 + 1.5 becomes
  // 2^24 + 2, not 2^24 + 1.
  const float rounded = static_cast<float>(v);
  const float floored = std::floor(rounded);
  const int32_t cost = ClampToInt32(static_cast<double>(floored));
  return cost < 0 ? 0 : cost;
}

}  // namespace gearloom
