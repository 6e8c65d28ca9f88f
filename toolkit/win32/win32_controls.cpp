#include "toolkit/win32/win32_controls.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "base/utf16_win32.h"
#include "toolkit/toolkit_errors.h"
#include "toolkit/win32/win32_adapter.h"
#include "toolkit/win32/win32_list_view.h"
#include "toolkit/win32/win32_platform.h"

namespace toolkit::win32 {

int ScaledPixels(Twips twips, int dpi) {
  return static_cast<int>(std::lround(twips * static_cast<float>(dpi) / 1440.0F));
}

namespace {

class Win32Label : public Adapter<Label> {
 public:
  using Adapter::Adapter;
  std::string Caption() const override { return WindowText(handle_); }
  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(handle_, base::Utf16(caption).c_str());
  }
  bool Fits(const std::string& caption) const override {
    const std::wstring text = base::Utf16(caption);
    RECT box{};
    ::GetClientRect(handle_, &box);
    HDC dc = ::GetDC(handle_);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(handle_, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(handle_, dc);
    return size.cx <= box.right - box.left;
  }
};

class Win32Frame : public Adapter<Frame> {
  using Adapter::Adapter;
};

class Win32CommandButton : public FocusAdapter<CommandButton> {
 public:
  using FocusAdapter::FocusAdapter;
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED) Dispatch([this] { Click.Raise(); });
  }
};

// Click is raised for every click, also on the button already selected
// (selecting an option always ends in its box), and when the arrow keys move
// the selection to it: the dialog keys focus the next button of the group
// first and then click it, so a Click handler that moves the focus elsewhere
// keeps its word.
class Win32OptionButton : public FocusAdapter<OptionButton> {
 public:
  using FocusAdapter::FocusAdapter;
  bool Value() const override { return ::SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void OnCommand(WORD code) override {
    if (code != BN_CLICKED) return;
    KeepTabStopOnSelected(::GetParent(handle_));
    Dispatch([this] { Click.Raise(); });
  }

  // Tab comes into the group on its selected button (the arrow keys move
  // within it): only that one is a tab stop.
  static void KeepTabStopOnSelected(HWND parent) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t window_class[16] = {};
      ::GetClassNameW(child, window_class, 16);
      const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
      // (Other classes' styles reuse the button-type bits.)
      if (lstrcmpiW(window_class, WC_BUTTONW) != 0 || (style & BS_TYPEMASK) != BS_AUTORADIOBUTTON)
        continue;
      const bool checked = ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
      const DWORD wanted = checked ? (style | WS_TABSTOP) : (style & ~DWORD{WS_TABSTOP});
      if (wanted != style) ::SetWindowLongPtrW(child, GWL_STYLE, static_cast<LONG_PTR>(wanted));
    }
  }
};

class Win32TextBox : public FocusAdapter<TextBox> {
 public:
  Win32TextBox(std::string name, HWND handle) : FocusAdapter(std::move(name), handle) {
    ::SetWindowSubclass(handle, Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ~Win32TextBox() override { ::RemoveWindowSubclass(handle_, Subclass, 0); }
  Win32TextBox(const Win32TextBox&) = delete;
  Win32TextBox& operator=(const Win32TextBox&) = delete;

  std::string Text() const override { return WindowText(handle_); }
  // Change runs inside the caller's handler, as a procedure call, so a
  // failure in it reaches the caller.
  void SetText(const std::string& text) override {
    setting_text_ = true;
    ::SetWindowTextW(handle_, base::Utf16(text).c_str());
    setting_text_ = false;
    Change.Raise();
  }
  void OnCommand(WORD code) override {
    // Typing and pasting: Change as its own event.
    if (code == EN_CHANGE && !setting_text_) Dispatch([this] { Change.Raise(); });
  }
  // KeyUp only for a key whose press came here too: the release of an Enter
  // that closed a message box, or was pressed on another control, lands here
  // when the focus comes back, and must not search again. Enter itself is
  // the box's own: it presses no button and does not beep.
  bool OnKey(const MSG& message) override {
    const auto key = static_cast<int>(message.wParam);
    if (message.message == WM_KEYDOWN) {
      const bool repeat = (message.lParam & (1L << 30)) != 0;
      if (!repeat) pressed_here_.insert(key);
      return key == VK_RETURN;
    }
    if (message.message == WM_KEYUP) {
      if (pressed_here_.erase(key) == 0) return key == VK_RETURN;
      const int shift = ShiftMask();
      Dispatch([this, key, shift] {
        int code = key == VK_RETURN ? kKeyEnter : 0;
        KeyUp.Raise(code, shift);
      });
      return key == VK_RETURN;
    }
    return false;
  }

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR /*id*/,
                                   DWORD_PTR self) {
    if (message == WM_KILLFOCUS) reinterpret_cast<Win32TextBox*>(self)->pressed_here_.clear();
    return ::DefSubclassProc(window, message, w, l);
  }

  bool setting_text_ = false;
  std::set<int> pressed_here_;
};

struct WindowStyle {
  const wchar_t* window_class;
  DWORD style;
  DWORD extended = 0;
};

WindowStyle StyleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      // SS_NOPREFIX: an "&" in a caption (a date read from the price list)
      // is shown, not taken as a shortcut mark.
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX};
    case ControlKind::kFrame:
      return {WC_BUTTONW, BS_GROUPBOX};
    case ControlKind::kOptionButton:
      return {WC_BUTTONW, BS_AUTORADIOBUTTON | WS_TABSTOP};
    case ControlKind::kTextBox:
      return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::kCommandButton:
      return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP};
    case ControlKind::kListView:
      return {WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
  }
  return {WC_STATICW, 0};
}

}  // namespace

BuiltControl BuildControl(const ControlDesign& design, HWND parent, int id, bool starts_group) {
  const WindowStyle kind = StyleOf(design.kind);
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (starts_group) style |= WS_GROUP;
  if (!design.enabled) style |= WS_DISABLED;
  const HWND handle = ::CreateWindowExW(kind.extended, kind.window_class,
                                        base::Utf16(design.caption).c_str(), style, 0, 0, 0, 0,
                                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                        ::GetModuleHandleW(nullptr), nullptr);
  if (handle == nullptr) {
    throw RuntimeError(kErrInternal, "Windows could not make the control " + design.name);
  }
  BuiltControl built{};
  switch (design.kind) {
    case ControlKind::kLabel: {
      auto control = std::make_unique<Win32Label>(design.name, handle);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
    case ControlKind::kFrame: {
      auto control = std::make_unique<Win32Frame>(design.name, handle);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
    case ControlKind::kOptionButton: {
      ::SendMessageW(handle, BM_SETCHECK, design.selected ? BST_CHECKED : BST_UNCHECKED, 0);
      auto control = std::make_unique<Win32OptionButton>(design.name, handle);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
    case ControlKind::kTextBox: {
      ::SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // no length limit
      auto control = std::make_unique<Win32TextBox>(design.name, handle);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
    case ControlKind::kCommandButton: {
      auto control = std::make_unique<Win32CommandButton>(design.name, handle);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
    case ControlKind::kListView:
      built = BuildListView(design, handle);
      break;
  }
  return built;
}

void KeepTabStopOnSelectedOption(HWND parent) { Win32OptionButton::KeepTabStopOnSelected(parent); }

}  // namespace toolkit::win32
