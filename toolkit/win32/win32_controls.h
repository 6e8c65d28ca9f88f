#pragma once

#include <windows.h>

#include <memory>

#include "toolkit/controls.h"
#include "toolkit/form_design.h"

// The designed controls as Windows' own common controls: EDIT boxes, BUTTON
// push buttons, radio buttons and group boxes, STATIC labels and a
// report-mode SysListView32 in virtual mode.
namespace toolkit::win32 {

// What the window needs of each of its controls: its handle and the
// notifications Windows sends the window about it.
class NativeControl {
 public:
  virtual ~NativeControl() = default;
  virtual HWND Handle() const = 0;
  // WM_COMMAND from the control (BN_CLICKED, EN_CHANGE, ...).
  virtual void OnCommand(WORD /*code*/) {}
  // WM_NOTIFY from the control; the answer to give Windows.
  virtual LRESULT OnNotify(const NMHDR& /*header*/) { return 0; }
  // Key presses and releases meant for the control, before the dialog
  // keys (Tab, Enter, the arrows) are handled: true when taken.
  virtual bool OnKey(const MSG& /*message*/) { return false; }
  // Places the control's parts for `dpi` (its window is placed by the form).
  virtual void Scale(int /*dpi*/) {}
};

struct BuiltControl {
  std::unique_ptr<Control> control;
  NativeControl* native;  // the same object
};

// The control for one design, a child of `parent` with the command id `id`.
// The arrow keys move within a group of controls: `starts_group` is false
// only for an option button that follows another of its frame.
BuiltControl BuildControl(const ControlDesign& design, HWND parent, int id, bool starts_group);

// Tab comes into a group of option buttons on the selected one (the arrow
// keys move within it): only that one is a tab stop.
void KeepTabStopOnSelectedOption(HWND parent);

// Twips to the pixels of a window at `dpi`.
int ScaledPixels(Twips twips, int dpi);

}  // namespace toolkit::win32
