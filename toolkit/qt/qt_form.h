#pragma once

#include <map>
#include <memory>
#include <string>

#include "toolkit/controls.h"
#include "toolkit/form_design.h"

class QWidget;

namespace toolkit::qt {

// A window built from its design with Qt widgets. Every widget carries its
// control's name as objectName, so tests can find it.
class QtForm : public Form {
 public:
  explicit QtForm(const FormDesign& design);
  ~QtForm() override;

  Control& ControlNamed(const std::string& name) override;

  // The top-level widget.
  QWidget* Widget() const;

  // Load, then show the window with the focus on the first control of the tab
  // order that can take it. When Load fails (the standard error report has
  // been shown and End called) the window is not shown and false is returned.
  bool LoadAndShow();

 private:
  class Window;
  std::unique_ptr<Window> window_;
  std::map<std::string, std::unique_ptr<Control>> controls_;
  std::vector<FocusableControl*> tab_order_;
};

// Loads the form, shows it and runs the event loop; returns the program's
// exit status (non-zero when Load failed or a failure ended the program).
int Run(QtForm& form);

}  // namespace toolkit::qt
