#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <string>
#include <utility>

#include "base/utf16_win32.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_errors.h"
#include "toolkit/win32/win32_controls.h"

// What every Windows control of the toolkit is built on: the interface's
// control over its window handle (win32_controls.cpp, win32_list_view.cpp).
namespace toolkit::win32 {

inline constexpr int kDesignDpi = 96;

inline int ShiftMask() {
  int mask = 0;
  if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0) mask |= kShiftMask;
  if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0) mask |= kCtrlMask;
  if ((::GetKeyState(VK_MENU) & 0x8000) != 0) mask |= kAltMask;
  return mask;
}

inline int DpiOf(HWND window) {
  const UINT dpi = ::GetDpiForWindow(window);
  return dpi == 0 ? kDesignDpi : static_cast<int>(dpi);
}

inline std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return base::Utf8(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

template <typename Base>
class Adapter : public Base, public NativeControl {
 public:
  Adapter(std::string name, HWND handle) : name_(std::move(name)), handle_(handle) {}
  std::string Name() const override { return name_; }
  HWND Handle() const override { return handle_; }
  bool Enabled() const override { return ::IsWindowEnabled(handle_) != 0; }
  void SetEnabled(bool enabled) override {
    // A control that loses the keyboard focus by being greyed passes it on,
    // as a dialog does: the keyboard never ends up nowhere.
    if (!enabled && ::GetFocus() == handle_) {
      const HWND parent = ::GetParent(handle_);
      const HWND next = ::GetNextDlgTabItem(parent, handle_, FALSE);
      if (next != nullptr && next != handle_) ::SetFocus(next);
    }
    ::EnableWindow(handle_, enabled ? TRUE : FALSE);
  }

 protected:
  std::string name_;
  HWND handle_;
};

template <typename Base>
class FocusAdapter : public Adapter<Base> {
 public:
  using Adapter<Base>::Adapter;
  void SetFocus() override {
    if (::IsWindowEnabled(this->handle_) == 0) {
      throw RuntimeError(kErrInvalidProcedureCall, "Invalid procedure call or argument");
    }
    ::SetFocus(this->handle_);
  }
};

}  // namespace toolkit::win32
