/*
 * Fills fixed groups of UI texts at construction: state, alignment and font names, text marks,
 * image paths, button and cursor names. Most entries pass through GL_STORED, whose call site
 * descrambles its literal through the shared cache and keeps the pointer; a few are plain
 * literals. The object holds only pointers and frees nothing, and its entries are told apart by
 * position. An entry whose text could not be descrambled at that moment stays empty in its group.
 */
#include "common/HeaderConstants.h"

#include "common/Descramble.h"

namespace gearloom {

namespace {

// The card-composing animation by image index (0 the second widget's layer, 1 the start,
// 2 and 7 the outro, 3 the after-glow, 4 the work, 5 and 6 the results): one set of paths,
// built into both groups.
std::array<const char*, 8> AnimationImages() {
  // The position counts here, not the number in the file name: finish2 sits at 2 and finish1 at 7.
  // The refine group puts its first eight paths in the same order. A second call runs the same
  // GL_STORED sites, so it returns the pointers they kept instead of searching the cache again.
  return {GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposeglow.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposestart.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposefinish2.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposeafter.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposework.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposesuccess.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposefail.gsa"),
          GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposefinish1.gsa")};
}

}  // namespace

// The initialisers stand in the members' declaration order, which is the order they run in. In
// colourMarks, kGodBlessLinePrefix (5) selects "/C66", and the plain "/C42" at 6 keeps "/C67" at
// 7. In refineImagesAndText, eight stored and three plain paths fill 0 to 10, so kRefineTooltip
// (11) lands on the tooltip. The three closing "" entries fill 12 to 14, which would be null
// pointers if left out.
HeaderConstants::HeaderConstants()
    : commonA{GL_STORED("State_Normal"), GL_STORED("State_Disable"), GL_STORED("State_Highlight"),
              GL_STORED("State_Pushed"), GL_STORED("State_Checked")},
      commonB{GL_STORED("Align_Left"), GL_STORED("Align_Right"), GL_STORED("Align_Top"),
              GL_STORED("Align_Bottom"), GL_STORED("Align_Center")},
      commonC{GL_STORED("Font01"), GL_STORED("Font02"), GL_STORED("Font03"), GL_STORED("Font04"),
              GL_STORED("Font05"), GL_STORED("Font06"), GL_STORED("Font07"), GL_STORED("Font08"),
              GL_STORED("Font09"), GL_STORED("Font10"), GL_STORED("Font11"), GL_STORED("Font12"),
              GL_STORED("Font13"), GL_STORED("Font14"), GL_STORED("Font15"), GL_STORED("Font16"),
              GL_STORED("Font17"), GL_STORED("Font18")},
      commonD{GL_STORED("/F01"), GL_STORED("/F00"), GL_STORED("/T01")},
      colourMarks{GL_STORED("/C61"),
                  GL_STORED("/C62"),
                  GL_STORED("/C63"),
                  GL_STORED("/C64"),
                  GL_STORED("/C65"),
                  GL_STORED("/C66"),
                  "/C42",
                  GL_STORED("/C67")},
      commonE{GL_STORED("Res\\UIRes\\Common\\cellbg.gsa"),
              GL_STORED("Res\\UIRes\\Common\\cellhover.gsa"),
              GL_STORED("Res\\UIRes\\Common\\cellselect.gsa"),
              GL_STORED("Res\\UIRes\\Common\\celllock.gsa"),
              GL_STORED("Res\\UIRes\\Common\\cellmask.gsa")},
      commonF{GL_STORED("Button_Yes"), GL_STORED("Button_No"), GL_STORED("Button_OK"),
              GL_STORED("Button_Cancel")},
      animationImages(AnimationImages()),
      animationImagesCopy(AnimationImages()),
      refineImagesAndText{GL_STORED("Res\\UIRes\\ExEquipDlg\\refineglow.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinestart.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefinish2.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refineafter.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinework.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinesuccess.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefail.gsa"),
                          GL_STORED("Res\\UIRes\\ExEquipDlg\\refinefinish1.gsa"),
                          "Res\\UIRes\\ExEquipDlg\\effectblesscircle.gsa",
                          "Res\\UIRes\\ExEquipDlg\\effectblesstext.gsa",
                          "Res\\UIRes\\ExEquipDlg\\effectblessshow.gsa",
                          GL_STORED("Put the equipment to refine here"),
                          "",
                          "",
                          ""},
      cardComposeTip(GL_STORED("Another equipment dialog is open")),
      embroideryCursors{GL_STORED("ArmEmbroidNeedle"), GL_STORED("ArmEmbroidScissors"),
                        GL_STORED("ArmEmbroidRubbing")} {}

}  // namespace gearloom
