// One frame's share of each module's per-frame paths, each on the scene its module's own
// benchmarks use (BM_OneFrameOfEveryModule calls them all, in a fresh process so that the
// scenes are the only ones): the cells its draw hooks draw, its widget and list-row draws,
// its update and its cursor answer. What the stand-in recorded is dropped after each.
#pragma once

namespace gearloom {
namespace bench {

void AttrMergeFrame();
void BesetFrame();
void CapabilityFrame();
void ComposeFrame();
void EmbroideryFrame();
void GodBlessFrame();
void ItemToolsFrame();
void LockFrame();
void RefineFrame();
void ReservoirFrame();
void SplitAndDecomposeFrame();
void StoneSplitFrame();
void SuitFrame();

}  // namespace bench
}  // namespace gearloom
