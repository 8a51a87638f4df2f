// Lookup names of the host modules. Plain names are fixed texts; the others are stored
// scrambled and descrambled at the moment of the lookup. A host found under a plain name by
// some modules and a stored one by others has a stored name that descrambles to the same
// text, so the host registers each of its modules under one name.
#pragma once

#include "common/Descramble.h"

namespace gearloom {
namespace hostname {

// Plain names.
inline constexpr const char kQuorel[] = "Quorel";
inline constexpr const char kTessen[] = "Tessen";
inline constexpr const char kVarrow[] = "Varrow";
inline constexpr const char kOblen[] = "Oblen";
inline constexpr const char kCadrix[] = "Cadrix";
inline constexpr const char kWardel[] = "Wardel";
inline constexpr const char kParvet[] = "Parvet";
inline constexpr const char kLumeth[] = "Lumeth";
inline constexpr const char kBrevanSoltra[] = "Brevan.Soltra";
inline constexpr const char kBrevanFennic[] = "Brevan.Fennic";
inline constexpr const char kHollin[] = "Hollin";

// The same hosts under their stored names.
inline const char* StoredQuorel() { return GL_STORED(kQuorel); }
inline const char* StoredTessen() { return GL_STORED(kTessen); }
inline const char* StoredOblen() { return GL_STORED(kOblen); }
inline const char* StoredCadrix() { return GL_STORED(kCadrix); }
inline const char* StoredWardel() { return GL_STORED(kWardel); }

// Hosts found only by stored names: the plain text (what the host registers) and the
// lookup text descrambled from the stored form.
inline constexpr const char kRequestBufferHostText[] = "Net.RequestBuffer";
inline const char* RequestBufferHost() { return GL_STORED(kRequestBufferHostText); }
inline constexpr const char kTipHostText[] = "Ui.Tip";
inline const char* TipHost() { return GL_STORED(kTipHostText); }
inline constexpr const char kActorHostText[] = "World.Actors";
inline const char* ActorHost() { return GL_STORED(kActorHostText); }
inline constexpr const char kRenderHostText[] = "Gfx.Render";
inline const char* RenderHost() { return GL_STORED(kRenderHostText); }
inline constexpr const char kEffectHostText[] = "Gfx.Effects";
inline const char* EffectHost() { return GL_STORED(kEffectHostText); }
inline constexpr const char kEntityHostText[] = "World.Entities";
inline const char* EntityHost() { return GL_STORED(kEntityHostText); }
inline constexpr const char kSkillDataHostText[] = "Data.Skills";
inline const char* SkillDataHost() { return GL_STORED(kSkillDataHostText); }
inline constexpr const char kClockHostText[] = "Sys.Clock";
inline const char* ClockHost() { return GL_STORED(kClockHostText); }
inline constexpr const char kLuaTableHostText[] = "Script.Table";
inline const char* LuaTableHost() { return GL_STORED(kLuaTableHostText); }
inline constexpr const char kSkillHostText[] = "World.Skills";
inline const char* SkillHost() { return GL_STORED(kSkillHostText); }
inline constexpr const char kCounterHostAText[] = "Data.CounterA";
inline const char* CounterHostA() { return GL_STORED(kCounterHostAText); }
inline constexpr const char kCounterHostBText[] = "Data.CounterB";
inline const char* CounterHostB() { return GL_STORED(kCounterHostBText); }
inline constexpr const char kTableByNameHostText[] = "Data.NamedTables";
inline const char* TableByNameHost() { return GL_STORED(kTableByNameHostText); }
inline constexpr const char kItemFlagHostText[] = "Item.Flags";
inline const char* ItemFlagHost() { return GL_STORED(kItemFlagHostText); }
inline constexpr const char kExchangeGateHostText[] = "Item.ExchangeGate";
inline const char* ExchangeGateHost() { return GL_STORED(kExchangeGateHostText); }
inline constexpr const char kPacketHostText[] = "Net.Packets";
inline const char* PacketHost() { return GL_STORED(kPacketHostText); }
inline constexpr const char kItemLockHostText[] = "Item.Locks";
inline const char* ItemLockHost() { return GL_STORED(kItemLockHostText); }
inline constexpr const char kFightEntryHostText[] = "Fight.Entries";
inline const char* FightEntryHost() { return GL_STORED(kFightEntryHostText); }
inline constexpr const char kFightValueHostAText[] = "Fight.ValuesA";
inline const char* FightValueHostA() { return GL_STORED(kFightValueHostAText); }
inline constexpr const char kFightValueHostBText[] = "Fight.ValuesB";
inline const char* FightValueHostB() { return GL_STORED(kFightValueHostBText); }
inline constexpr const char kViewRectHostText[] = "Ui.ViewRect";
inline const char* ViewRectHost() { return GL_STORED(kViewRectHostText); }
inline constexpr const char kIdPairHostText[] = "Net.IdPairs";
inline const char* IdPairHost() { return GL_STORED(kIdPairHostText); }
inline constexpr const char kCursorPosHostText[] = "Ui.CursorPos";
inline const char* CursorPosHost() { return GL_STORED(kCursorPosHostText); }
inline constexpr const char kReservoirAuxHostText[] = "Item.ReservoirAux";
inline const char* ReservoirAuxHost() { return GL_STORED(kReservoirAuxHostText); }

// Every plain text above; the library itself holds only their stored forms.
inline constexpr const char* kStoredHostTexts[] = {
    kRequestBufferHostText, kTipHostText,        kActorHostText,        kRenderHostText,
    kEffectHostText,        kEntityHostText,     kSkillDataHostText,    kClockHostText,
    kLuaTableHostText,      kSkillHostText,      kCounterHostAText,     kCounterHostBText,
    kTableByNameHostText,   kItemFlagHostText,   kExchangeGateHostText, kPacketHostText,
    kItemLockHostText,      kFightEntryHostText, kFightValueHostAText,  kFightValueHostBText,
    kViewRectHostText,      kIdPairHostText,     kCursorPosHostText,    kReservoirAuxHostText,
};

}  // namespace hostname
}  // namespace gearloom
