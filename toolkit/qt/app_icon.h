#pragma once

#include <QIcon>

namespace toolkit::qt {

// The window's own icon: the 32 x 32 pixel design, shown at that size. (The
// installed icons are drawn from the vector art in packaging/.)
QIcon AppIcon();

}  // namespace toolkit::qt
