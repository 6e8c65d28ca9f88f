#pragma once

#include <QIcon>

namespace toolkit::qt {

// The program's own icon: 32 x 32 pixels, 16 colours.
QIcon AppIcon();

}  // namespace toolkit::qt
