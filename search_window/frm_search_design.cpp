/*
 * Describes the search window as data for the toolkit: its client size, then for each control its
 * name, kind, container, caption, left, top, width, height and tab index in twips, followed by
 * optional enabled, selected, list-column and control-name fields. Controls inside Frame1 give
 * their position relative to the frame. For example, optPart at 360,360 inside Frame1 at 240,240
 * sits at 600,600 twips in the client area.
 */
#include "search_window/frm_search.h"

using toolkit::ControlKind;

// Tab indices run from 0 to 13 in list order, one per control. btnCopy starts disabled and optPart
// starts selected. The three list columns take 1440 + 1440 + 3640 = 6520 of the list's 8535 width,
// and lblNote's caption has the long-month form that PricesNote produces.
toolkit::FormDesign frmSearch::Design() {
  // clang-format off
  return toolkit::FormDesign{
      "frmSearch", "Corvanta Product Search", 9000, 6465,
      {
          // name          kind                          container  caption                          left  top   width height tab  (enabled, selected, columns, labels)
          {"lblPartNbr", ControlKind::kLabel,          "",       "Part Number:",                  2370, 410,  975,  255,  0, true, false, {}, "txtPartNbr"},
          {"lblDesc",    ControlKind::kLabel,          "",       "Description:",                  2370, 1120, 855,  255,  1, true, false, {}, "txtDesc"},
          {"Frame1",     ControlKind::kFrame,          "",       "Search By",                     240,  240,  1935, 1215, 2},
          {"optPart",    ControlKind::kOptionButton,   "Frame1", "Part Number",                   360,  360,  1215, 255,  3, true, true},
          {"optDesc",    ControlKind::kOptionButton,   "Frame1", "Description",                   360,  720,  1335, 255,  4},
          {"txtPartNbr", ControlKind::kTextBox,        "",       "",                              3360, 360,  1575, 350,  5},
          {"txtDesc",    ControlKind::kTextBox,        "",       "",                              3360, 1080, 3855, 350,  6},
          {"btnSearch",  ControlKind::kCommandButton,  "",       "Search",                        7560, 1080, 1215, 375,  7},
          {"btnClear",   ControlKind::kCommandButton,  "",       "Clear",                         240,  6000, 1215, 375,  8},
          {"ListView1",  ControlKind::kListView,       "",       "",                              240,  1920, 8535, 3855, 9, true, false,
           {{"Part Number", 1440}, {"List Price", 1440}, {"Description", 3640}}},
          {"btnExit",    ControlKind::kCommandButton,  "",       "Exit",                          7560, 6000, 1215, 375,  10},
          {"Label3",     ControlKind::kLabel,          "",       "Search Results *",              240,  1680, 1455, 255,  11, true, false, {}, "ListView1"},
          {"btnCopy",    ControlKind::kCommandButton,  "",       "Copy",                          2520, 6000, 1215, 375,  12, false},
          {"lblNote",    ControlKind::kLabel,          "",       "* Prices as of March 1, 2001",  5040, 6120, 2175, 255,  13},
      }};
  // clang-format on
}
