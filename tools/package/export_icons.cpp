// export-icons SVG FOLDER NAME
//
// Writes the program's icon for installing from its vector art SVG:
// FOLDER/scalable/apps/NAME.svg, and FOLDER/SxS/apps/NAME.png for S = 16, 32,
// 48, 64, 128 and 256, each drawn from the vector art at its own size (not
// scaled up from the window's 32-pixel icon).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: export-icons SVG FOLDER NAME\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);

  QSvgRenderer art(source);
  if (!art.isValid()) {
    std::fprintf(stderr, "export-icons: %s is no SVG image\n", argv[1]);
    return 1;
  }
  const QString scalable = folder + "/scalable/apps";
  const QString svg = scalable + "/" + name + ".svg";
  QFile::remove(svg);
  if (!QDir().mkpath(scalable) || !QFile::copy(source, svg)) return 1;

  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString sized = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    art.render(&painter);
    painter.end();
    if (!QDir().mkpath(sized) || !image.save(sized + "/" + name + ".png", "PNG")) return 1;
  }
  return 0;
}
