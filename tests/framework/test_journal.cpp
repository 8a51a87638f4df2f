// The stand-in's journal: every host that records what the modules do notes it there too, in
// the order of the calls, naming its list and the place in it; a host made on its own keeps
// none.
#include <gtest/gtest.h>

#include <vector>

#include "StandinHost.h"

namespace gearloom {
namespace {

using namespace standin;

struct Noted {
  JournalEntry::Kind kind;
  size_t index;
  int owner;
  bool operator==(const Noted& o) const {
    return kind == o.kind && index == o.index && owner == o.owner;
  }
};

std::vector<Noted> Entries(const Journal& journal) {
  std::vector<Noted> out;
  for (size_t i = 0; i < journal.Size(); ++i)
    out.push_back({journal[i].kind, journal[i].index, journal[i].owner});
  return out;
}

TEST(StandinJournal, HostsNoteTheirRecordsInTheOrderOfTheCalls) {
  Host host;
  host.tip.ShowTip("first");
  host.oblen.ShowSystemMessage(7, 0);
  host.tessen.ContainerAt(kBag)->MarkCell(3, 1);
  host.tip.ShowTip("second");
  host.quorel.SetCursor("Hand");
  host.tessen.ContainerAt(kWorn)->MarkCell(2, 0);
  host.actors.player.model.SetModelBody(1, 2);
  host.quorel.FireUIEvent(550, "");
  IEffect* effect = host.effects.CreateUIEffect("a.eff", nullptr, 0, 0, 0);
  static_cast<Effect*>(effect)->DrawEffect();
  host.core.manager.PostEvent(0, 4200, 16, 0, 0, 0, 0);

  const std::vector<Noted> expected = {
      {JournalEntry::kTip, 0, 0},         {JournalEntry::kSystemMessage, 0, 0},
      {JournalEntry::kCellMark, 0, kBag}, {JournalEntry::kTip, 1, 0},
      {JournalEntry::kCursor, 0, 0},      {JournalEntry::kCellMark, 0, kWorn},
      {JournalEntry::kModelCall, 0, 0},   {JournalEntry::kUIEvent, 0, 0},
      {JournalEntry::kUIEffect, 0, 0},    {JournalEntry::kEffectDraw, 0, 0},
      {JournalEntry::kPosted, 0, 0},
  };
  EXPECT_EQ(Entries(host.journal), expected);
  // The hosts' own lists are as they were.
  EXPECT_EQ(host.tip.tips, (std::vector<std::string>{"first", "second"}));
}

TEST(StandinJournal, AHostMadeOnItsOwnRecordsWithoutOne) {
  TipHost tip;
  tip.ShowTip("alone");
  Oblen oblen;
  oblen.ShowSystemMessage(1, 0);
  EXPECT_EQ(tip.tips.size(), 1u);
  EXPECT_EQ(oblen.messages.size(), 1u);
}

}  // namespace
}  // namespace gearloom
