#pragma once

#include <QWidget>
#include <memory>

#include "toolkit/controls.h"
#include "toolkit/form_design.h"

namespace toolkit::qt {

struct BuiltControl {
  std::unique_ptr<Control> control;
  QWidget* widget;  // owned by its parent widget
};

// The widget for one designed control, under `parent`, with its name (as
// objectName), place, size, caption and state; and the toolkit control that
// stands for it. Events of the widget reach the control's events through
// Dispatch, as the platform raises them.
BuiltControl BuildControl(const ControlDesign& design, QWidget* parent);

}  // namespace toolkit::qt
