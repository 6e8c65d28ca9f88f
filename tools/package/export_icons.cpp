// export-icons FOLDER NAME
//
// Writes the program's icon for installing: FOLDER/scalable/apps/NAME.svg and
// FOLDER/SxS/apps/NAME.png for S = 16, 32, 48, 64, 128 and 256, each scaled
// from the 32-pixel design without smoothing, so every size shows the same
// pixels.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "toolkit/qt/app_icon.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: export-icons FOLDER NAME\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);

  const QString scalable = folder + "/scalable/apps";
  QFile svg(scalable + "/" + name + ".svg");
  if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly)) return 1;
  svg.write(toolkit::qt::AppIconSvg().toUtf8());
  svg.close();

  const QImage design = toolkit::qt::AppIconImage();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString sized = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QImage image = design.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!QDir().mkpath(sized) || !image.save(sized + "/" + name + ".png", "PNG")) return 1;
  }
  return 0;
}
