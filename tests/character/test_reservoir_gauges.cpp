// The reservoir's panel and heals: globe gauges, the orbit's arcs, cell state, tooltips, and
// the heal handler's numbers, lines, effects and countdowns.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ReservoirFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace testing {
namespace {

using Texts = std::vector<std::string>;
const WidgetRect kCellRect{100, 200, 32, 32};

class ReservoirPanelTest : public ReservoirTest {
 protected:
  // The globe of cell 0 or 1 drawn once: the clip pushed and the frame drawn inside it.
  struct Globe {
    int clipY, clipH, clipW, drawX;
  };
  // Remembers how many clips and draws there were, plays one draw and looks at what was added, so
  // it can be called repeatedly in one test. A globe must add a clip push, one draw and the
  // matching pop.
  Globe DrawGlobe(int cell) {
    const size_t clips = host.render.clips.size(), draws = host.render.draws.size();
    EXPECT_EQ(host.quorel.PlayDraw(1810, cell, kCellRect), 0);
    EXPECT_EQ(host.render.clips.size(), clips + 2);
    EXPECT_EQ(host.render.draws.size(), draws + 1);
    // EXPECT does not end the function, so a wrong count returns zeros here before the indexing
    // below could read past the end.
    if (host.render.clips.size() != clips + 2 || host.render.draws.size() != draws + 1) return {};
    const auto& push = host.render.clips[clips];
    EXPECT_TRUE(push.pushed);
    EXPECT_EQ(push.x, 100);
    EXPECT_FALSE(host.render.clips[clips + 1].pushed);
    const auto& draw = host.render.draws[draws];
    EXPECT_EQ(draw.path, cell == 0 ? kHpImage : kMpImage);
    EXPECT_EQ(draw.y, 200);
    return {push.y, push.h, push.w, draw.x};
  }
  // The orbit is started when the module comes up, before any heal effect, so it is entry 0.
  const standin::Lumeth::Playing& Orbit() { return host.lumeth.playing[0]; }
};

TEST_F(ReservoirPanelTest, GlobesFillInProportionFromTheBottom) {
  EXPECT_EQ(host.quorel.PlayDraw(1810, 0, kCellRect), 0);  // nothing without a reservoir
  EXPECT_TRUE(host.render.clips.empty());
  Equip();
  // The height is 63 * cur / total with the fraction dropped and held between 0 and 63: 315 of
  // 1000 gives 19.845, so 19. A capacity of 0 does not divide: a positive amount fills the globe,
  // and 0 leaves it empty.
  const struct {
    int32_t cur, total;
    int h;
  } kCases[] = {{315, 1000, 19}, {2000, 1000, 63}, {0, 1000, 0},    {0, 0, 0},
                {5, 0, 63},      {-5, 100, 0},     {1000, 1000, 63}};
  for (const auto& c : kCases) {
    CASE_TRACE(std::to_string(c.cur) + "/" + std::to_string(c.total));
    SetReserves({c.cur, c.total, 1}, {c.cur, c.total, 1}, {0, 0, 0}, {0, 0, 0});
    const Globe hp = DrawGlobe(0);
    EXPECT_EQ(hp.clipH, c.h);
    // The lower edge stays at 270, the cell's y of 200 plus 70, and the clip's top moves: at
    // height 19 it starts at 251. The image stays at y 200, so the clip alone shows the level.
    EXPECT_EQ(hp.clipY, 270 - c.h);
    EXPECT_EQ(hp.clipW, 60);
    EXPECT_EQ(hp.drawX, 100);
    const Globe mp = DrawGlobe(1);
    EXPECT_EQ(mp.clipH, c.h);
    // The MP image is drawn 53 to the left of the cell (100 - 53) while the clip still starts at
    // 100.
    EXPECT_EQ(mp.drawX, 47);
  }
  // Each push was matched by a pop, also for the globes of height 0; a clip left open would cut
  // whatever is drawn afterwards.
  EXPECT_EQ(host.render.clipDepth, 0);
}

// The levels are read from the bag item's state and not from the display copy. Once the bag cell
// is emptied the draw hook must return without drawing, even though the reservoir was never taken
// off.
TEST_F(ReservoirPanelTest, GaugesNeedTheirImagesAndTheStateBlock) {
  Equip();
  host.tessen.ContainerAt(kContainerBag)->ClearCell(kReservoirCell);
  EXPECT_EQ(host.quorel.PlayDraw(1810, 0, kCellRect), 0);
  EXPECT_TRUE(host.render.draws.empty());
}

TEST_F(ReservoirPanelTest, TheOrbitMovesAlongTheArcsAndStaysWhenItsTimeIsUp) {
  Equip(0);            // T = 2700, every countdown at T
  res().Update(1350);  // half of it
  EXPECT_EQ(host.quorel.PlayDraw(1810, 3, kCellRect), 0);
  // The expected positions are the formulas' results with the fraction dropped: 132 - 37.19 =
  // 94.81 gives 94, and 246 - 14.72 = 231.28 gives 231. Cell 3 moves the orbit on the left arc and
  // cell 4 on the right one.
  EXPECT_EQ(Orbit().x, 94);   // 132 + 40 cos 0.88 pi
  EXPECT_EQ(Orbit().y, 231);  // 246 - 40 sin 0.88 pi
  EXPECT_EQ(host.quorel.PlayDraw(1810, 4, kCellRect), 0);
  EXPECT_EQ(Orbit().x, 142);  // 105 + 40 cos 0.12 pi
  EXPECT_EQ(Orbit().y, 232);  // 247 - 40 sin 0.12 pi
  // This uses up the remaining 1350. With a countdown at 0 the draw no longer moves the orbit, so
  // it keeps the place cell 4 gave it; cell 2 does not move it either.
  res().Update(1350);
  host.quorel.PlayDraw(1810, 3, kCellRect);
  host.quorel.PlayDraw(1810, 2, kCellRect);
  EXPECT_EQ(Orbit().x, 142);
  EXPECT_TRUE(host.render.draws.empty());
}

// A cell rectangle at the ends of the int range moves and clips within it.
TEST_F(ReservoirPanelTest, RectanglesAtTheEndsOfTheIntRangeStayInIt) {
  Equip(0);
  SetReserves({1000, 1000, 1}, {1000, 1000, 1}, {0, 0, 0}, {0, 0, 0});
  const WidgetRect kFar{INT_MAX, INT_MAX, INT_MAX, 32}, kNear{INT_MIN, INT_MIN, 32, 32};
  for (int cell : {0, 1, 3, 4}) {
    CASE_TRACE(cell);
    EXPECT_EQ(host.quorel.PlayDraw(1810, cell, kFar), 0);
    EXPECT_EQ(host.quorel.PlayDraw(1810, cell, kNear), 0);
  }
  // Each globe draw records two clips, a push and a pop, so index 0 is the HP globe's far push and
  // index 2 its near one. Draws count one per globe: index 3 is the MP globe at the near
  // rectangle.
  EXPECT_EQ(host.render.clips[0].y, INT_MAX);
  EXPECT_EQ(host.render.clips[2].y, INT_MIN + 7);  // INT_MIN + 70 - 63
  EXPECT_EQ(host.render.draws[3].x, INT_MIN);      // the MP globe's x - 53, clamped
  // Near the end, not wrapped (single precision is wider where the processor computes so).
  EXPECT_LE(Orbit().x, INT_MIN + 64);
}

TEST_F(ReservoirPanelTest, CellStateForTheFiveCellsOfBothContainers) {
  for (int container : {109, 1810}) {
    for (int cell = 0; cell < 6; ++cell) {
      CASE_TRACE(container * 10 + cell);
      // The flags go in as 9, a value the hook does not write, so cell 5 shows that an unknown
      // cell is left untouched as well as answered with 0.
      const standin::CellState s = host.quorel.PlayCellState(container, cell, {0, 9, 9, 9, 9});
      EXPECT_EQ(s.result, cell < 5 ? 1 : 0);
      EXPECT_EQ(s.flag24, cell < 5 ? 0 : 9);
      EXPECT_EQ(s.flag25, cell < 5 ? 1 : 9);
      EXPECT_EQ(s.flag26, cell < 5 ? 0 : 9);
      EXPECT_EQ(s.flag28, cell < 5 ? 0 : 9);
    }
  }
}

TEST_F(ReservoirPanelTest, TooltipsShowTheReservesOrDescribeTheReservoir) {
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(1810, 2, &text), 1);
  EXPECT_EQ(text,
            "/F01/T01/C01\xCC\xEC\xCF\xC9\xD0\xF8\xC3\xFC/C00/F00/T00\n\n\xD7\xB0\xB1\xB8\xD0\xF8"
            "\xC3\xFC\xD6\xE9\xBA\xF3\xBF\xC9\xD2\xD4\xD7\xD4\xB6\xAF\xCE\xAA\xBD\xC7\xC9\xAB\xBA"
            "\xCD\xB3\xE8\xCE\xEF\xB2\xB9\xB3\xE4\xC9\xFA\xC3\xFC\xD6\xB5\xBA\xCD\xB7\xA8\xC1\xA6"
            "\xD6\xB5");
  Equip();
  for (int cell = 0; cell < 5; ++cell) {
    CASE_TRACE(cell);
    EXPECT_EQ(host.quorel.PlayTooltip(1810, cell, &text), 1);
    // The literals are split where a digit follows an escape: written together, the 950 would be
    // read as part of the hexadecimal escape before it. All five cells give the same text, with
    // the player's two reserves and not the pet's.
    EXPECT_EQ(text,
              "\xC9\xFA\xC3\xFC\xB4\xA2\xC1\xBF\xA3\xBA"
              "950/1000\n\xB7\xA8\xC1\xA6\xB4\xA2\xC1\xBF\xA3\xBA"
              "1000/1000\n      \xB5\xE3\xBB\xF7\xB4\xF2\xBF\xAA\xC3\xE6\xB0\xE5");
  }
  // The string still holds the last tooltip, so the empty text shows that cell 5 gives none.
  EXPECT_EQ(host.quorel.PlayTooltip(1810, 5, &text), 0);
  EXPECT_EQ(text, "");
}

TEST_F(ReservoirPanelTest, HealsOfThePlayerShowNumberLineEffectAndArc) {
  Equip();
  const struct {
    int attribute;
    int kind;
    const char* line;
    const char* effect;
    const char* event;
  } kCases[] = {{101, 13, "Reservoir HP +100", "KV40_30000.eff", "0"},
                {102, 14, "Reservoir MP +200", "KV40_30004.eff", "1"}};
  int i = 0;
  for (const auto& c : kCases) {
    CASE_TRACE(c.attribute);
    host.quorel.events.clear();
    const int amount = c.attribute == 101 ? 100 : 200;  // exactly perUse
    // A heal arrives as a loss of the reservoir, so the change is negative and its amount is
    // shown. The quiet equip left the countdowns at 0; the 2700 checked below is the heal starting
    // its own arc.
    EXPECT_EQ(Heal(c.attribute, -amount), 0);
    ASSERT_EQ(host.oblen.floatingNumbers.size(), i + 1u);
    const auto& f = host.oblen.floatingNumbers[i];
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.amount, amount);
    EXPECT_EQ(f.x, 400);
    EXPECT_EQ(f.y, 220);  // the player's position less its box's height
    EXPECT_EQ(f.actor, &host.actors.player);
    EXPECT_EQ(host.parvet.lines[i].text, c.line);
    ASSERT_EQ(host.attachments.size(), i + 1u);
    EXPECT_EQ(host.attachments[i].effect, c.effect);
    EXPECT_EQ(host.attachments[i].host, "Brevan.Fennic");
    EXPECT_EQ(host.attachments[i].anchor, 13310);  // player 1, anchor (3, 3, 1, 0)
    EXPECT_EQ(reservoir::g_shared.orbitLeft[i], 2700u);
    // The numbered event comes first, 0 for HP and 1 for MP, then the plain one that also follows
    // pet heals.
    EXPECT_EQ(Events550(), (Texts{c.event, ""}));
    ++i;
  }
  EXPECT_EQ(host.lumeth.calls[1].b, -1);
  EXPECT_EQ(host.lumeth.calls[1].e, 100);
}

// A pet heal differs from the player's in three ways: no numbered event, the same effect file for
// HP and MP, and an anchor starting with 2. The number kinds, 13 and 14, are shared.
TEST_F(ReservoirPanelTest, HealsOfThePetFireNoNumberedEvent) {
  Equip();
  EXPECT_EQ(Heal(103, -300), 0);
  EXPECT_EQ(Heal(104, -400), 0);
  ASSERT_EQ(host.oblen.floatingNumbers.size(), 2u);
  EXPECT_EQ(host.oblen.floatingNumbers[0].kind, 13);
  EXPECT_EQ(host.oblen.floatingNumbers[1].kind, 14);
  EXPECT_EQ(host.oblen.floatingNumbers[1].actor, &host.actors.pet);
  ASSERT_EQ(host.attachments.size(), 2u);
  EXPECT_EQ(host.attachments[0].effect, "KV40_30000.eff");
  EXPECT_EQ(host.attachments[1].effect, "KV40_30000.eff");
  EXPECT_EQ(host.attachments[1].anchor, 23310);
  EXPECT_EQ(host.parvet.lines[1].text, "Reservoir pet MP +400");
  EXPECT_EQ(reservoir::g_shared.orbitLeft[2], 2700u);
  EXPECT_EQ(reservoir::g_shared.orbitLeft[3], 2700u);
  EXPECT_EQ(Events550(), (Texts{"", "", ""}));  // the equip's, then one per heal
}

TEST_F(ReservoirPanelTest, HealsBeyondPerUseOrNotOfTheReservoirShowNothing) {
  Equip();
  Switch(1);
  host.tessen.gold = 100;
  SetReserves({5, 1000, 100}, {1000, 1000, 200}, {0, 400, 300}, {0, 0, 400});
  reservoir::g_shared.refillTimer = 0;
  host.quorel.events.clear();
  // 101 is one above the perUse of 100, so no number, line or effect appears. HP stands at 5 of
  // 1000 and the timer at 0, so the refill check the heal runs sends its request.
  EXPECT_EQ(Heal(101, -101), 0);  // still the event and the refill check
  EXPECT_EQ(Events550(), (Texts{""}));
  EXPECT_EQ(host.requestBuffer.sends.size(), 1u);
  host.tessen.AddItem(kContainerBag, 30, kReservoirTemplate);
  host.tessen.AddItem(kContainerBag, 31, kHerbTemplate);
  const struct {
    const char* what;
    // Each case changes one thing about a heal of 5 that would otherwise be shown. Result 1 comes
    // back where the record does not lead to a bag item: another container or an empty cell.
    int attribute, change, cell, templateId, code, result;
  } kCases[] = {
      {"another bag cell", 101, -5, 30, kReservoirTemplate, 1, 0},
      {"not a reservoir", 101, -5, 31, kHerbTemplate, 1, 0},
      {"a gain", 101, 5, kReservoirCell, kReservoirTemplate, 1, 0},
      {"another container", 101, -5, kReservoirCell, kReservoirTemplate, 2, 1},
      {"an empty cell", 101, -5, 50, kReservoirTemplate, 1, 1},
      // Mended: -INT_MIN is clamped to INT_MAX, above any perUse, not wrapped to INT_MIN.
      {"the lowest change", 101, INT_MIN, kReservoirCell, kReservoirTemplate, 1, 0},
      {"another attribute", 105, -5, kReservoirCell, kReservoirTemplate, 1, 0},
      // Mended: attribute - 101 overflowed for INT_MIN (caught under the sanitizers).
      {"the lowest attribute", INT_MIN, -5, kReservoirCell, kReservoirTemplate, 1, 0},
      {"the highest attribute", INT_MAX, -5, kReservoirCell, kReservoirTemplate, 1, 0},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    EXPECT_EQ(Heal(c.attribute, c.change, c.cell, c.templateId, c.code), c.result);
  }
  EXPECT_TRUE(host.oblen.floatingNumbers.empty());
  EXPECT_TRUE(host.parvet.lines.empty());
  EXPECT_TRUE(host.lumeth.calls.size() == 1u);  // the orbit only
  EXPECT_EQ(standin::SendEvent(module, 3300, 27, 0, 0, 101, -5), 0);
}

// The heal effect is released when there is no one to attach it to.
TEST_F(ReservoirPanelTest, AHealEffectWithoutItsActorIsReleased) {
  Equip();
  // Two ways of having no one to attach to: the pet is absent, and the player is there without a
  // model. Effect 0 is the orbit, so the two heal effects are 1 and 2, each released once. The
  // floating numbers are still shown.
  host.actors.hasPet = false;
  host.actors.player.hasModel = false;
  EXPECT_EQ(Heal(103, -1), 0);
  EXPECT_EQ(Heal(101, -1), 0);
  EXPECT_TRUE(host.attachments.empty());
  ASSERT_EQ(host.lumeth.effects.size(), 3u);
  EXPECT_EQ(host.lumeth.effects[1]->releases, 1);
  EXPECT_EQ(host.lumeth.effects[2]->releases, 1);
  EXPECT_EQ(host.oblen.floatingNumbers[0].actor, nullptr);
  EXPECT_EQ(host.oblen.floatingNumbers[1].y, 0);  // no model, no position
}

}  // namespace
}  // namespace testing
}  // namespace gearloom
