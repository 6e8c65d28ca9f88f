#include "toolkit/qt/app_icon.h"

#include <QColor>
#include <QPixmap>

#include "toolkit/app_icon_design.h"

namespace toolkit::qt {

QIcon AppIcon() { return QIcon(QPixmap(toolkit::kAppIconXpm)); }

QImage AppIconImage() {
  return QImage(toolkit::kAppIconXpm).convertToFormat(QImage::Format_ARGB32);
}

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
