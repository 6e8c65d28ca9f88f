#include "toolkit/qt/app_icon.h"

#include <QColor>
#include <QPixmap>

namespace toolkit::qt {

namespace {
// clang-format off
const char* const kIconXpm[] = {
    "32 32 9 1",
    "  c None",
    "k c #000000",
    "g c #808080",
    "s c #C0C0C0",
    "b c #0000FF",
    "c c #00FFFF",
    "w c #FFFFFF",
    "r c #800000",
    "y c #808000",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                 kkkkk          ",
    "               kkkkkkkkk        ",
    "             kkkkccccbkkkk      ",
    "             kkcccccbbbbkk      ",
    "            kkcccccbbbbbbkk     ",
    "            kkccccbbbbbbbkk     ",
    "           kkccccbbbbbbbbbkk    ",
    "           kkcccbbbbbbbbbbkk    ",
    "           kkccbbbbbbbbbbbkk    ",
    "           kkcbbbbbbbbbbbbkk    ",
    "       ggggkkbbbbbbbbbbbbbkk    ",
    "      ggggggkkbbbbbbbbbbbkk     ",
    "     gggggggkkbbbbbbbbbbbkk     ",
    "     ggggkkkkkkbbbbbbbbbkkr     ",
    "    ggggkkwwwkkkkbbbbbkkkrr     ",
    "    gggkkwwwwwkkkkkkkkkkrrrrr   ",
    "   ggggkwwwwwwwkgkkkkk    rrr   ",
    "  gggggkwwwwwwwkggggg     r rr  ",
    "   ggggkwwwwwwwkgggg       rrrrr",
    "    gggkkwwwwwkkggg         r rr",
    "    ggggkkwwwkkgggg          rrr",
    "     ggggkkkkkgggg              ",
    "     ggggggggggggg              ",
    "      ggggggggggg               ",
    "       ggggggggg                ",
    "                                ",
    "                                ",
    "                                "
};
// clang-format on
}  // namespace

QIcon AppIcon() { return QIcon(QPixmap(kIconXpm)); }

QImage AppIconImage() { return QImage(kIconXpm).convertToFormat(QImage::Format_ARGB32); }

QString AppIconSvg() {
  const QImage image = AppIconImage();
  QString svg = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                    "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                    .arg(image.width())
                    .arg(image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width();) {
      const QRgb colour = image.pixel(x, y);
      int run = 1;
      while (x + run < image.width() && image.pixel(x + run, y) == colour) ++run;
      if (qAlpha(colour) != 0) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(run)
                   .arg(QColor(colour).name());
      }
      x += run;
    }
  }
  return svg + QStringLiteral("</svg>\n");
}

}  // namespace toolkit::qt
