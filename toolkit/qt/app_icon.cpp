/*
 * Builds the window icon from the shared XPM design via QPixmap.
 */
#include "toolkit/qt/app_icon.h"

#include <QPixmap>

#include "toolkit/app_icon_design.h"

namespace toolkit::qt {

QIcon AppIcon() { return QIcon(QPixmap(toolkit::kAppIconXpm)); }

}  // namespace toolkit::qt
