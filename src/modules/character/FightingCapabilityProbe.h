// The fighting-capability module's state as the tests and benchmarks read and set it where no
// host call reaches it (a part's figures, a tooltip cache). Not part of the library: only tests/
// and bench/ include it.
#pragma once

#include <iterator>
#include <vector>

#include "modules/character/FightingCapabilitySystem.h"

namespace gearloom {
namespace capability {

struct StateProbe {
  using M = CFightingCapabilitySystem;
  using PositionValues = int[kPositions];
  using EntryDetails = EntryDetail[kEntryDetails];
  using GroupDetails = GroupMemberDetail[kGroupMembers];
  using TipCache = char[M::kTipBytes];

  static int Total(const M& m) { return m.m_total; }
  static int Level(const M& m) { return m.m_level; }
  static int ValueA(const M& m) { return m.m_valueA; }
  static int ValueB(const M& m) { return m.m_valueB; }
  static std::vector<int> Digits(const M& m) {
    return std::vector<int>(m.m_digits, m.m_digits + m.m_digitCount);
  }
  // The breakdown list's rows.
  static int RowCount(const M& m) { return m.m_rowCount; }
  static const BreakdownRow& Row(const M& m, int i) { return m.m_rows[i]; }
  static int EntryRowCount(const M& m) { return m.m_entryRowCount; }
  static PositionValues& PositionValuesOf(M& m) { return m.m_positionValue; }
  static EntryDetails& EntryDetailsOf(M& m) { return m.m_entryDetail; }
  static GroupDetails& GroupDetailsOf(M& m) { return m.m_groupDetail; }
  static const CategoryRow* CategoryRows0(const M& m) { return m.m_categoryRows0; }
  static const CategoryRow* CategoryRows1(const M& m) { return m.m_categoryRows1; }
  static const CategoryRow* CategoryRows2(const M& m) { return m.m_categoryRows2; }
  static TipCache& EquipTipCache(M& m) { return m.m_equipTipCache; }
  static TipCache& CategoryTipCache(M& m) { return m.m_categoryTipCache; }
  static TipCache& EntryTipCache(M& m) { return m.m_entryTipCache; }
  // The cell each tooltip cache holds the text of.
  static TipCell EquipTipCell() { return g_shared.equipTipCell; }
  static int CategoryTipCell() { return g_shared.categoryTipCell; }
  static TipCell EntryTipCell() { return g_shared.entryTipCell; }
  // The images and tables the class holds (an image set to null is one that did not load).
  static IImage*& ImageOf(int image) { return g_shared.images[image]; }
  static std::vector<IImage*> Images() {
    return std::vector<IImage*>(std::begin(g_shared.images), std::end(g_shared.images));
  }
  static IConfigTable* TableOf(int table) { return g_shared.tables[table]; }
};

}  // namespace capability
}  // namespace gearloom
