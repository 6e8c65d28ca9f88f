// Checks a screenshot of the real window against the designed geometry:
//   geometry_check SCREENSHOT.png
// or says where a control is, for the end-to-end scripts to click it
// (its centre in the client area, an option button's mark, in pixels at
// 96 DPI):
//   geometry_check --centre btnCopy   ->  "208 412"
// The picture must be the client area, 9000 x 6465 twips at 15 twips a pixel;
// every bordered control (buttons, text boxes, the list, the frame) must have
// its edges where its twips put them (within one pixel: styles inset some
// frames), and every label and option button must show its caption inside
// its box with nothing of it spilling out to the left.
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "search_window/frm_search.h"
#include "toolkit/runtime_library.h"

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
  std::printf("geometry: %s\n", what.c_str());
  ++g_failures;
}

// A control's place in the client area, in pixels: a frame's controls are
// placed within it.
void PlaceOf(const toolkit::FormDesign& design, const toolkit::ControlDesign& c, int& left,
             int& top) {
  left = toolkit::TwipsToPixels(c.left);
  top = toolkit::TwipsToPixels(c.top);
  if (c.container.empty()) return;
  for (const auto& f : design.controls) {
    if (f.name == c.container) {
      left += toolkit::TwipsToPixels(f.left);
      top += toolkit::TwipsToPixels(f.top);
    }
  }
}

int PrintCentre(const std::string& name) {
  const toolkit::FormDesign design = frmSearch::Design();
  for (const toolkit::ControlDesign& c : design.controls) {
    if (c.name != name) continue;
    int left = 0;
    int top = 0;
    PlaceOf(design, c, left, top);
    // An option button is clicked on its mark: only the mark and the caption
    // take a click, not the rest of its box.
    const bool mark = c.kind == toolkit::ControlKind::kOptionButton;
    std::printf("%d %d\n", left + (mark ? 8 : toolkit::TwipsToPixels(c.width) / 2),
                top + toolkit::TwipsToPixels(c.height) / 2);
    return 0;
  }
  std::fprintf(stderr, "geometry_check: no control named %s\n", name.c_str());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--centre") return PrintCentre(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: geometry_check SCREENSHOT.png\n");
    return 2;
  }
  const QImage shot = QImage(argv[1]).convertToFormat(QImage::Format_Grayscale8);
  const toolkit::FormDesign design = frmSearch::Design();
  const int width = toolkit::TwipsToPixels(design.client_width);
  const int height = toolkit::TwipsToPixels(design.client_height);
  if (shot.width() != width || shot.height() != height) {
    Fail("window is " + std::to_string(shot.width()) + " x " + std::to_string(shot.height()) +
         " pixels, designed " + std::to_string(width) + " x " + std::to_string(height));
    return 1;
  }
  const int background = qGray(shot.pixel(width / 2, 3));
  const auto at = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
  const auto is_background = [&](int x, int y) { return std::abs(at(x, y) - background) <= 6; };

  for (const toolkit::ControlDesign& c : design.controls) {
    int left = 0;
    int top = 0;
    PlaceOf(design, c, left, top);
    const int right = left + toolkit::TwipsToPixels(c.width) - 1;
    const int bottom = top + toolkit::TwipsToPixels(c.height) - 1;
    const int mid_x = (left + right) / 2;
    const int mid_y = (top + bottom) / 2;
    // The first pixel that is not background, walking from `from` by `step`.
    const auto first_ink = [&](int from, int step, const std::function<bool(int)>& bg) {
      for (int i = 0, p = from; i < 5; ++i, p += step) {
        if (!bg(p)) return p;
      }
      return -1000;
    };
    const auto near = [](int found, int expected, int inward) {
      return found == expected || found == expected + inward;
    };
    switch (c.kind) {
      case toolkit::ControlKind::kCommandButton:
      case toolkit::ControlKind::kTextBox:
      case toolkit::ControlKind::kListView:
      case toolkit::ControlKind::kFrame: {
        const auto row_bg = [&](int x) { return is_background(x, mid_y); };
        const auto column_bg = [&](int y) { return is_background(mid_x, y); };
        const int found_left = first_ink(left - 2, 1, row_bg);
        const int found_right = first_ink(right + 2, -1, row_bg);
        const int found_bottom = first_ink(bottom + 2, -1, column_bg);
        if (!near(found_left, left, 1))
          Fail(c.name + ": left edge at " + std::to_string(found_left) + ", designed " +
               std::to_string(left));
        if (!near(found_right, right, -1))
          Fail(c.name + ": right edge at " + std::to_string(found_right) + ", designed " +
               std::to_string(right));
        if (!near(found_bottom, bottom, -1))
          Fail(c.name + ": bottom edge at " + std::to_string(found_bottom) + ", designed " +
               std::to_string(bottom));
        if (c.kind != toolkit::ControlKind::kFrame) {  // a frame's top line sits under its title
          const int found_top = first_ink(top - 2, 1, column_bg);
          if (!near(found_top, top, 1))
            Fail(c.name + ": top edge at " + std::to_string(found_top) + ", designed " +
                 std::to_string(top));
        }
        break;
      }
      case toolkit::ControlKind::kLabel:
      case toolkit::ControlKind::kOptionButton: {
        bool ink = false;
        for (int y = top; y <= bottom; ++y) {
          for (int x = left; x <= right; ++x)
            ink = ink || at(x, y) < background - 30;  // greyed text too
          if (!is_background(left - 1, y))
            Fail(c.name + ": something drawn just left of its box at y " + std::to_string(y));
        }
        if (!ink) Fail(c.name + ": no caption inside its box");
        break;
      }
    }
  }
  std::printf("geometry: %zu controls checked, %d problem(s)\n", design.controls.size(),
              g_failures);
  return g_failures == 0 ? 0 : 1;
}
