// Hook records read at their byte offsets, the shared hook conventions (cursor query, cell
// state, tooltip, message box, widget property) and the stand-in's side of each hook.
#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "StandinHost.h"
#include "common/UIHooks.h"

namespace gearloom {
namespace {

// The six values stand at offsets 0, 4, 8, 12, 16 and 20, all different, so a field read at a
// wrong offset gives a wrong number. The same bytes serve all five record types: the 55 at offset
// 16 is the container of a draw record, the target container of a drop record and the x of a cell
// record.
TEST(HookRecords, FieldsAreReadAtTheirOffsetsFromUnalignedMemory) {
  // One byte in, so no field is aligned.
  std::vector<uint8_t> bytes(1 + 40, 0);
  uint8_t* r = bytes.data() + 1;
  const int32_t values[] = {11, 22, 33, 44, 55, 66};
  for (int i = 0; i < 6; ++i) std::memcpy(r + 4 * i, &values[i], 4);
  // Offset 36 begins the last four of the 40 bytes; the three after it stay zero, so they add
  // nothing to the flags.
  r[36] = 0x10;

  HookDrawRecord draw(r);
  EXPECT_EQ(draw.x(), 11);
  EXPECT_EQ(draw.y(), 22);
  EXPECT_EQ(draw.width(), 33);
  EXPECT_EQ(draw.height(), 44);
  EXPECT_EQ(draw.container(), 55);
  EXPECT_EQ(draw.cell(), 66);
  EXPECT_EQ(draw.flags(), 0x10);

  HookDropRecord drop(r);
  EXPECT_EQ(drop.sourceContainer(), 11);
  EXPECT_EQ(drop.sourceCell(), 22);
  EXPECT_EQ(drop.targetContainer(), 55);
  EXPECT_EQ(drop.targetCell(), 66);

  HookMessageBoxRecord box(r);
  EXPECT_EQ(box.style(), 11);
  EXPECT_EQ(box.button(), 22);
  EXPECT_EQ(box.boxId(), 33);

  HookCellRecord cell(r);
  EXPECT_EQ(cell.container(), 11);
  EXPECT_EQ(cell.cell(), 22);
  EXPECT_EQ(cell.x(), 55);
  EXPECT_EQ(cell.y(), 66);
  cell.set_x(-5);
  // The setter is checked on the raw bytes, not through x(). As a 32-bit number -5 is FFFFFFFB, so
  // in little-endian order FB lands at offset 16 and FF at offset 19; the leading 1 steps over the
  // byte that breaks the alignment.
  EXPECT_EQ(bytes[1 + 16], 0xFB);
  EXPECT_EQ(bytes[1 + 19], 0xFF);

  HookStageRecord stage(r);
  EXPECT_EQ(stage.stage(), 11);
  EXPECT_EQ(stage.value(), 22);
}

TEST(HookConventions, NullRecordsAreNeverTouched) {
  standin::Quorel quorel;
  EXPECT_EQ(DefaultUIHook(nullptr, nullptr), 0);
  // The mode is on and the host exists, so the null record alone has to stop this call. The empty
  // cursorCalls below shows that it returns before it reaches the host.
  EXPECT_EQ(AnswerCursorQuery(nullptr, &quorel, true, "Carry"), 0);
  EXPECT_EQ(AnswerCellState(nullptr, 7, {}), 0);
  EXPECT_EQ(AnswerTooltip(nullptr, "text"), 0);
  EXPECT_FALSE(IsOwnMessageBox(nullptr, 23));
  EXPECT_TRUE(quorel.cursorCalls.empty());
}

TEST(HookConventions, TooltipIsCutAtItsLimitAndTerminated) {
  struct Case {
    size_t length;
    size_t limit;
    size_t expected;
    size_t gbkAt = SIZE_MAX;  // where a double-byte character (B0 A1) starts in the text
  };
  // With limit 128 the bytes 0 to 127 are kept. A character at 127 also needs byte 128, so it is
  // dropped and 127 bytes remain; one at 126 ends on byte 127 and fits, so all 128 remain.
  const Case kCases[] = {
      {5000, 4095, 4095},
      {4095, 4095, 4095},
      {5000, 9999, 4095},  // never past the buffer
      {200, 128, 128},
      {1500, 1024, 1024},
      {3, 128, 3},
      // A character the cut would split is left out whole.
      {200, 128, 127, 127},
      {5000, 4095, 4094, 4094},
      {200, 128, 128, 126},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.length);
    // Filled with a non-zero byte, so the zero expected behind the text must have been written by
    // the call and was not there before.
    std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 'x');
    std::string text(c.length, 'a');
    if (c.gbkAt != SIZE_MAX) text[c.gbkAt] = '\xB0', text[c.gbkAt + 1] = '\xA1';
    EXPECT_EQ(AnswerTooltip(record.data(), text.c_str(), c.limit), 1);
    const char* buffer = reinterpret_cast<const char*>(record.data() + 28);
    // The bounded length keeps this read within 4096 bytes even if the terminator were missing.
    // The longest result, 4095 characters, leaves the last of them for the zero.
    EXPECT_EQ(std::string(buffer, strnlen(buffer, 4096)), text.substr(0, c.expected));
    EXPECT_EQ(record[28 + c.expected], 0);
  }
}

// The state a test module's callbacks answer from.
struct Mode {
  bool on = false;
  int closedButton = -1;
} g_mode;

TEST(HookConventions, CursorQueryAnswersOnlyWhileTheModeIsOn) {
  standin::Quorel quorel;
  static standin::Quorel* q;
  // The callback captures nothing, so it reaches the local host through this static pointer, which
  // has to be set before a query is played.
  q = &quorel;
  quorel.RegisterUIHook(
      kHookCursorQuery,
      [](void* r, IWidget*) { return AnswerCursorQuery(r, q, g_mode.on, "Carry"); }, 100, 0, 0, 0,
      0);
  uint8_t supplied = 0;
  // g_mode outlives a single test, so the mode is set before each query and not taken from its
  // initial value.
  g_mode.on = false;
  EXPECT_EQ(quorel.PlayCursorQuery(&supplied), 0);
  EXPECT_EQ(supplied, 0);
  EXPECT_TRUE(quorel.cursorCalls.empty());

  g_mode.on = true;
  EXPECT_EQ(quorel.PlayCursorQuery(&supplied), 1);
  EXPECT_EQ(supplied, 1);
  EXPECT_EQ(quorel.cursorCalls, std::vector<std::string>{"Hook:Carry"});
  EXPECT_EQ(quorel.cursor, "Normal");  // SetCursor is not used inside the query
}

TEST(HookConventions, CellStateForAnotherContainerReturnsZeroAndLeavesTheFlags) {
  standin::Quorel quorel;
  // Registered for every container, so the callback itself must tell its own.
  quorel.RegisterUIHook(
      kHookCellStateQuery,
      [](void* r, IWidget*) {
        CellStateAnswer a;
        // The only flag this callback sets itself: cell 0 gives 1 and cell 3 gives 0 in the checks
        // below. Flags 25 and 28 come out as 1 for both cells from the defaults of the answer.
        a.flag26 = HookCellRecord(r).cell() == 0;
        return AnswerCellState(r, 7, a);
      },
      100, 0, 0, 0, 0);
  // A 9 can't be mistaken for an answer of 0 or 1, so a flag still at 9 was not written. flag24
  // keeps it even when the query is answered.
  const standin::CellState before{0, 9, 9, 9, 9};
  standin::CellState s = quorel.PlayCellState(8, 0, before);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(std::vector<int>({s.flag24, s.flag25, s.flag26, s.flag28}),
            std::vector<int>({9, 9, 9, 9}));

  s = quorel.PlayCellState(7, 0, before);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(std::vector<int>({s.flag24, s.flag25, s.flag26, s.flag28}),
            std::vector<int>({9, 1, 1, 1}));
  s = quorel.PlayCellState(7, 3, before);
  EXPECT_EQ(std::vector<int>({s.flag24, s.flag25, s.flag26, s.flag28}),
            std::vector<int>({9, 1, 0, 1}));
}

TEST(HookConventions, MessageBoxOfAnotherModuleIsIgnored) {
  standin::Quorel quorel;
  ShowCheckMessageBox(&quorel, "Go on?", "Refine", 4, 23, 23);
  ASSERT_EQ(quorel.messageBoxes.size(), 1u);
  const standin::MessageBox& shown = quorel.messageBoxes[0];
  EXPECT_EQ(shown.title, "Check Message");
  EXPECT_EQ(shown.boxId, 23);
  EXPECT_EQ(shown.style, 4);

  quorel.RegisterUIHook(
      kHookMessageBoxClosed,
      [](void* r, IWidget*) {
        // The owner check comes before the button is read. Box 24 therefore returns 0 and
        // closedButton keeps its -1, although that box was closed with button 1.
        if (!IsOwnMessageBox(r, 23)) return 0;
        g_mode.closedButton = HookMessageBoxRecord(r).button();
        return 1;
      },
      100, 0, 0, 0, 0);
  EXPECT_EQ(quorel.PlayMessageBoxClosed(4, 1, 24), 0);
  EXPECT_EQ(g_mode.closedButton, -1);
  EXPECT_EQ(quorel.PlayMessageBoxClosed(4, 2, 23), 1);
  EXPECT_EQ(g_mode.closedButton, 2);
}

TEST(WidgetProperty, ConstructorsAndTheSetHelper) {
  const WidgetProperty plain;
  EXPECT_EQ(plain.property, 10);
  // The two constructors differ in the property they select as well as in the value: without
  // arguments it is 10 with -1.0, with a number it is 53.
  EXPECT_EQ(plain.index, 0);
  EXPECT_EQ(plain.value, -1.0);
  EXPECT_EQ(plain.text, "");
  const WidgetProperty valued(0.5);
  EXPECT_EQ(valued.property, 53);
  EXPECT_EQ(valued.index, 0);
  EXPECT_EQ(valued.value, 0.5);

  standin::Quorel quorel;
  EXPECT_FALSE(SetWidgetProperty(&quorel, "Dlg.Confirm", 205, 1));  // no such widget
  EXPECT_FALSE(SetWidgetProperty(nullptr, "Dlg.Confirm", 205, 1));
  // The widget is added only now, so that the same call fails before and succeeds after. The false
  // above thus comes from the lookup by name, not from the property or the value.
  standin::Widget& w = quorel.AddWidget("Dlg.Confirm");
  EXPECT_TRUE(SetWidgetProperty(&quorel, "Dlg.Confirm", 205, 1));
  ASSERT_EQ(w.sets.size(), 1u);
  EXPECT_EQ(w.sets[0].property, 205);
  EXPECT_EQ(w.sets[0].index, 0);
  EXPECT_EQ(w.sets[0].value, 1.0);
}

TEST(StandinQuorel, HooksApplyByFilterAndTheFirstHandlingOneWins) {
  standin::Quorel quorel;
  static std::vector<std::string> calls;
  // The 7 after the module id is the container filter, and a 0 in that place matches every
  // container. Returning 0 passes the event on to the next matching hook.
  quorel.RegisterUIHook(
      kHookCellUse,
      [](void*, IWidget*) {
        calls.push_back("grid7");
        return 0;
      },
      100, 7, 0, 0, 0);
  quorel.RegisterUIHook(
      kHookCellUse,
      [](void*, IWidget*) {
        calls.push_back("any");
        return 1;
      },
      101, 0, 0, 0, 0);
  quorel.RegisterUIHook(
      kHookCellUse,
      [](void*, IWidget*) {
        calls.push_back("late");
        return 1;
      },
      102, 0, 0, 0, 0);
  // Container 1 does not match the filter 7, so "any" is the first hook called; its 1 ends the
  // round and "late" is not reached.
  EXPECT_EQ(quorel.PlayCellUse(1, 5), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"any"});
  calls.clear();
  // Here "grid7" runs first and returns 0, so the round goes on to "any", whose 1 becomes the
  // result.
  EXPECT_EQ(quorel.PlayCellUse(7, 5), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"grid7", "any"}));
}

TEST(StandinQuorel, DrawAndDropRecordsCarryTheirCells) {
  standin::Quorel quorel;
  // Both callbacks replace the whole vector, so each check sees just the record of the last hook
  // that ran.
  static std::vector<int32_t> seen;
  quorel.RegisterUIHook(
      kHookCellDraw,
      [](void* r, IWidget*) {
        HookDrawRecord d(r);
        seen = {d.x(), d.y(), d.width(), d.height(), d.container(), d.cell(), d.flags()};
        return 1;
      },
      100, 94, 0, 0, 0);
  quorel.RegisterUIHook(
      kHookCellDrop,
      [](void* r, IWidget*) {
        HookDropRecord d(r);
        seen = {d.sourceContainer(), d.sourceCell(), d.targetContainer(), d.targetCell()};
        return 1;
      },
      100, 0, 0, 0, 0);
  EXPECT_EQ(quorel.PlayDraw(94, 3, {10, 20, 36, 36}, 0x10), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 36, 36, 94, 3, 0x10}));
  EXPECT_EQ(quorel.PlayDraw(95, 3), 0);  // not its grid
  EXPECT_EQ(quorel.PlayDrop(1, 12, 7, 0), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 12, 7, 0}));
}

TEST(StandinQuorel, FireUIEventFormatsBoundedAndRecords) {
  standin::Quorel quorel;
  quorel.FireUIEvent(62, "%d,%s", 7, "x");
  // Far longer than the bound, to show that an oversized event is cut to 4095 characters and still
  // recorded, not dropped.
  const std::string huge(10000, 'h');
  quorel.FireUIEvent(63, "%s", huge.c_str());
  ASSERT_EQ(quorel.events.size(), 2u);
  EXPECT_EQ(quorel.events[0].id, 62);
  EXPECT_EQ(quorel.events[0].text, "7,x");
  EXPECT_EQ(quorel.events[1].text, std::string(4095, 'h'));
}

}  // namespace
}  // namespace gearloom
