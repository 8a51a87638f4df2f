/*
 * Keeps the reputation values that server records overwrite one at a time, and turns a record into
 * a change event, chat messages and, when a level bound is crossed upward, an effect on the local
 * player. OnModuleStart clears the values, has the hosts looked up and only then fetches the
 * config table that the row lookups and level texts read. The getters answer from the same values
 * and table. Host pointers and the level text buffer sit at namespace scope, while the values and
 * the table pointer belong to the module object.
 */
#include "modules/character/ReputationSystem.h"

#include <cstdio>
#include <cstring>

#include "common/ByteRecord.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ModuleStartup.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/tables.h"
#include "modules/character/EffectAttach.h"
#include "modules/character/WideInt.h"

namespace gearloom {

namespace reputation {
Shared g_shared;
char g_levelText[kLevelTextBytes] = {};
}  // namespace reputation

using namespace reputation;

namespace {

const char* TableName() { return GL_STORED("zy3_reputation.bin"); }
const char* LevelEffectName() { return GL_STORED("KV60_31160.eff"); }
const char* ChangedFormat() { return GL_STORED("%d,%s"); }
const char* LevelReachedFormat() { return GL_STORED("%s,%s"); }
const char* LevelProgressFormat() { return GL_STORED("%s(%d)"); }

// A row's fields; names are read within their fields, so a host text without its NUL ends
// at the field's end.
class RowView {
 public:
  explicit RowView(const ReputationRow* row)
      : m_view(row != nullptr ? row->bytes : nullptr, ReputationRow::kBytes) {}
  int32_t Id() const { return m_view.S32(0); }
  int32_t Attr() const { return m_view.S32(ReputationRow::kAttrOffset); }
  // The bound is exclusive: a value equal to it already belongs to the next level, which is why
  // callers test value < Upper(i).
  int32_t Upper(int level) const {
    return m_view.S32(LevelAt(level) + ReputationRow::kLevelUpperOffset);
  }
  template <size_t N>
  void Name(char (&out)[N]) const {
    static_assert(N > ReputationRow::kNameBytes, "room for the whole field");
    Copy(m_view.Text(ReputationRow::kNameOffset, ReputationRow::kNameBytes), out);
  }
  template <size_t N>
  void LevelName(int level, char (&out)[N]) const {
    static_assert(N > ReputationRow::kLevelNameBytes, "room for the whole field");
    Copy(m_view.Text(LevelAt(level), ReputationRow::kLevelNameBytes), out);
  }

 private:
  static size_t LevelAt(int level) {
    return ReputationRow::kLevelsOffset + ReputationRow::kLevelBytes * static_cast<size_t>(level);
  }
  // The terminator goes at text.size(), which can equal the full field length; hence the
  // static_asserts that ask for one byte more than the field.
  static void Copy(std::string_view text, char* out) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
  }
  ByteView m_view;
};

const ReputationRow* AsRow(const uint8_t* bytes) {
  return reinterpret_cast<const ReputationRow*>(bytes);
}

// The row of index i in row order, or null.
const ReputationRow* RowAt(IConfigTable* table, int i) { return AsRow(table->GetRow(i)); }

}  // namespace

const EventMapEntry<CReputationSystem> CReputationSystem::kEventMap[] = {
    {ModuleStart, &CReputationSystem::OnModuleStart},
    {ModuleStop, &CReputationSystem::OnModuleStop},
    {RecordUpdate, &CReputationSystem::OnReputationUpdate},
    {},
};

namespace {

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineActorHost),
    HostLookup::Stored(&hostname::EntityHost, &g_shared.entities, kLineEntityHost),
    HostLookup::Stored(&hostname::EffectHost, &g_shared.effects, kLineEffectHost),
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineQuorel),
    HostLookup::Stored(&hostname::PacketHost, &g_shared.packets, kLinePacketHost),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render, kLineRenderHost),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineOblen),
    HostLookup::Stored(&hostname::TableByNameHost, &g_shared.tablesByName, kLineTableHost),
};

const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kSoft).Hosts(kHosts).Quorel(&g_shared.quorel);
  return startup;
}

}  // namespace

int CReputationSystem::OnModuleStart(const ModuleEvent&) {
  std::memset(m_values, 0, sizeof m_values);
  StartModule(*this, GetKernel(), Startup());
  // Must follow StartModule, which fills tablesByName through kHosts.
  if (g_shared.tablesByName != nullptr) {
    m_table = g_shared.tablesByName->GetTable(TableName());
    if (m_table == nullptr) LogCheckFailure(GetKernel(), kSourcePath, kLineTable);
  }
  return 0;
}

int CReputationSystem::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

int CReputationSystem::OnReputationUpdate(const ModuleEvent& e) {
  const ByteView record(reinterpret_cast<const void*>(e.p2), kRecordBytes);
  // Only a kind-20 record runs to the guard word; other kinds are shorter.
  if (!record.Present() || record.U8(0) != kRecordKind) return 0;
  if (record.U16(kRecordGuardOffset) != 0) return 0;
  // The index comes signed from the record and subscripts m_values, so both ends are checked
  // before any use.
  const int index = record.S16(1);
  if (index < 0 || index >= kReputationCount) return 0;
  const int32_t old = m_values[index];
  const int32_t now = record.S32(3);
  // Stored before the event goes out, so a listener that reads the value back gets the new one.
  // The event is posted even when the value is unchanged or has no table row; the messages below
  // need more.
  m_values[index] = now;
  PostEventEx(kEventChanged, kSubChanged, index, now, old, 0, 0);

  const ReputationRow* row = LookupRow(index);
  if (row == nullptr) return 0;
  const RowView view(row);
  char name[ReputationRow::kNameBytes + 1];
  view.Name(name);
  if (now != old && g_shared.oblen != nullptr)
    g_shared.oblen->ShowFormattedMessage(0, kMsgChanged, ChangedFormat(), WideDifference(now, old),
                                         name);

  // Only the highest level crossed upward is announced.
  int reached = -1;
  // Bounds are tried from the top down. With bounds 100, 200, 300, 400 and a step from 50 to 250,
  // n = 3 and n = 2 fail, n = 1 gives 50 < 200 <= 250, and level 2 is announced, not level 1. A
  // falling or equal value can never satisfy both halves.
  for (int n = 3; n >= 0 && reached < 0; --n)
    if (old < view.Upper(n) && view.Upper(n) <= now) reached = n + 1;
  if (reached < 0) return 0;
  char levelName[ReputationRow::kLevelNameBytes + 1];
  view.LevelName(reached, levelName);
  if (g_shared.oblen != nullptr)
    g_shared.oblen->ShowFormattedMessage(0, kMsgLevelReached, LevelReachedFormat(), name,
                                         levelName);
  PlayLevelEffect();
  if (g_shared.oblen != nullptr)
    g_shared.oblen->PostEventEx(kEventChanged, kSubLevelReached, index, now, 0, 0, 0);
  return 0;
}

void CReputationSystem::PlayLevelEffect() {
  if (g_shared.effects == nullptr) return;
  IEffect* effect = g_shared.effects->CreateEffect(LevelEffectName(), 0, -1, 0.0, 0, 100);
  AttachOrRelease(effect, LocalPlayerOf(g_shared.actors), g_shared.entities, 3, 0, 1, 0);
}

// Replaces the whole array at once and posts no event or message, unlike a record.
void CReputationSystem::SetValues(ReputationValues values) {
  std::memcpy(m_values, values.values, sizeof m_values);
}

int32_t CReputationSystem::GetValue(int index) {
  return index >= 0 && index < kReputationCount ? m_values[index] : 0;
}

// Returns the shared buffer, so a caller that keeps the text must copy it before the next call. An
// id below 1, out of range or without a row leaves the buffer as it was.
const char* CReputationSystem::GetLevelText(int id, int value) {
  if (id < 1 || id >= kReputationCount) return g_levelText;
  const ReputationRow* row = LookupRow(id);
  if (row == nullptr) return g_levelText;
  const RowView view(row);
  int level = ReputationRow::kLevels - 1;
  int32_t amount = WideDifference(view.Upper(level), view.Upper(level - 1));  // at the top
  // The first bound above the value picks the level, and the amount is counted from the bound
  // below it. With bounds 100 and 300, value 150 stops at i = 1 with amount 50. A value past the
  // last bound keeps the top level and its full span from above.
  for (int i = 0; i < ReputationRow::kLevels; ++i) {
    if (value < view.Upper(i)) {
      level = i;
      amount = i > 0 ? WideDifference(value, view.Upper(i - 1)) : value;
      break;
    }
  }
  char name[ReputationRow::kLevelNameBytes + 1];
  view.LevelName(level, name);
  // A value exactly on a level's lower bound has no progress to show, so only the name is printed.
  if (amount == 0)
    std::snprintf(g_levelText, kLevelTextBytes - 1, OneStringFormat(), name);
  else
    std::snprintf(g_levelText, kLevelTextBytes - 1, LevelProgressFormat(), name, amount);
  g_levelText[kLevelTextBytes - 1] = '\0';
  return g_levelText;
}

int32_t CReputationSystem::GetRowAttr(int id) {
  const ReputationRow* row = FindRow(id);
  return row != nullptr ? RowView(row).Attr() : -1;
}

// The result is the number of appended rows less one, so -1 means either no table or no rows. Rows
// already in the list are kept and not counted.
int CReputationSystem::CollectRows(ReputationRowList& rows) {
  if (m_table == nullptr) return -1;
  int appended = 0;
  const int count = m_table->RowCount();
  for (int i = 0; i < count; ++i) {
    if (const ReputationRow* row = RowAt(m_table, i)) {
      rows.push_back(row);
      ++appended;
    }
  }
  return appended - 1;
}

// Walks the rows and compares the id field itself, where LookupRow hands the key to the table.
const ReputationRow* CReputationSystem::FindRow(int id) {
  if (m_table == nullptr) return nullptr;
  const int count = m_table->RowCount();
  for (int i = 0; i < count; ++i) {
    const ReputationRow* row = RowAt(m_table, i);
    if (row != nullptr && RowView(row).Id() == id) return row;
  }
  return nullptr;
}

const ReputationRow* CReputationSystem::LookupRow(int id) const {
  if (m_table == nullptr) return nullptr;
  // The table takes the key by address with its size, so the id is put into a variable of exactly
  // 4 bytes.
  const int32_t key = id;
  return AsRow(m_table->LookupRow(&key, 4));
}

}  // namespace gearloom
