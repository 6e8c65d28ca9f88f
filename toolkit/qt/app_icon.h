#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace toolkit::qt {

// The program's own icon: 32 x 32 pixels, 16 colours. The window shows it,
// and the installed icons (PNG at every size, and SVG) are made from it.
QIcon AppIcon();
// The design itself, 32 x 32.
QImage AppIconImage();
// The same pixels as a scalable drawing: one square per pixel, runs merged.
QString AppIconSvg();

}  // namespace toolkit::qt
