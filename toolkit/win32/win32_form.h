#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/form_design.h"
#include "toolkit/win32/win32_controls.h"

namespace toolkit::win32 {

// A window built from its design with Windows' common controls, placed and
// lettered for the monitor's DPI (and again when it moves to another).
class Win32Form : public Form {
 public:
  explicit Win32Form(const FormDesign& design);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  Control& ControlNamed(const std::string& name) override;

  HWND Window() const { return window_; }

  // Load, then show the window with the focus on the first control of the tab
  // order that can take it. When Load fails (the standard error report has
  // been shown and End called) the window is not shown and false is returned.
  bool LoadAndShow(int show_command);

  // Runs the window's messages until the program ends; its exit status.
  int RunMessages();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Scale(int dpi);
  NativeControl* NativeFor(HWND handle) const;

  struct Placed {
    NativeControl* native;
    Twips left, top, width, height;  // in the window's client area
  };

  FormDesign design_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was left
  std::map<std::string, std::unique_ptr<Control>> controls_;
  std::map<int, NativeControl*> by_id_;
  std::vector<Placed> placed_;
  std::vector<FocusableControl*> tab_order_;
};

// Loads the form, shows it and runs its messages; returns the program's
// exit status (non-zero when Load failed or a failure ended the program).
int Run(Win32Form& form, int show_command);

}  // namespace toolkit::win32
