/*
 * Builds a top-level window from a form design, creates its controls in keyboard order and routes
 * Windows messages to them. The constructor creates the window, stores the form pointer in
 * GWLP_USERDATA and only then swaps in WindowProc, so messages sent while the window is being
 * created get default handling. Controls get ids counting up from kFirstControlId: by_id_ maps an
 * id back to the control for WM_COMMAND and WM_NOTIFY, and placed_ keeps twip positions that Scale
 * turns into pixels for each DPI. LoadAndShow raises Load and sets the first focus, then
 * RunMessages pumps messages until the quit message.
 */
#include "toolkit/win32/win32_form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>

#include "base/utf16_win32.h"
#include "toolkit/toolkit_errors.h"
#include "toolkit/win32/win32_platform.h"

namespace toolkit::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"CorvantaProductSearchForm";
constexpr int kIconResource = 1;
constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send
// Scale uses this in place of a DPI that is zero or negative.
constexpr int kDesignDpi = 96;
// The toolkit's default font: the dialog font at 8 points, scaled with the
// window's DPI.
constexpr int kFontPoints = 8;
constexpr const wchar_t* kFontFace = L"MS Shell Dlg 2";
// There is no sizing border or maximize box, so the window keeps its designed size. Scale passes
// these same styles to AdjustWindowRectExForDpi, so the two must change together.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

void RegisterWindowClass() {
  // The function-local static registers the class once per process. A failed registration is
  // remembered, so every later call throws too.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // The constructor replaces this procedure with WindowProc for each window.
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands for that colour's brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) throw RuntimeError(kErrInternal, "Windows could not register the window class");
}

// The designed controls in the order they are made, which is their order
// for the keyboard and for a screen reader: by tab index, each label just
// before the control it names (a screen reader names a box by the label
// before it).
std::vector<const ControlDesign*> CreationOrder(const FormDesign& design) {
  // Only controls that name no other control are ordered by tab index. Labels are placed just
  // before the control they name.
  std::vector<const ControlDesign*> by_tab;
  for (const ControlDesign& c : design.controls) {
    if (c.labels.empty()) by_tab.push_back(&c);
  }
  // stable_sort keeps design order among equal tab indexes. Example: A (tab 2), B (tab 1) and
  // label L naming A are created as B, L, A.
  std::stable_sort(by_tab.begin(), by_tab.end(),
                   [](const auto* a, const auto* b) { return a->tab_index < b->tab_index; });
  std::vector<const ControlDesign*> order;
  for (const ControlDesign* c : by_tab) {
    // Several labels naming one control all go before it, in design order.
    for (const ControlDesign& label : design.controls) {
      if (label.labels == c->name) order.push_back(&label);
    }
    order.push_back(c);
  }
  return order;
}

// Returns nullptr when no control has that name; callers take that as no frame, or as a control
// that labels nothing.
const ControlDesign* Find(const FormDesign& design, const std::string& name) {
  for (const ControlDesign& c : design.controls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

Win32Form::Win32Form(const FormDesign& design) : design_(design) {
  ::InitCommonControls();
  RegisterWindowClass();
  window_ =
      ::CreateWindowExW(kWindowExStyle, kWindowClass, base::Utf16(design.caption).c_str(),
                        kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw RuntimeError(kErrInternal, "Windows could not make the window");
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));

  int id = kFirstControlId;
  const ControlDesign* previous = nullptr;
  for (const ControlDesign* c : CreationOrder(design)) {
    // Options O1 and O2 in frame F, then O3 in frame G: O1 starts a group, O2 continues it, and O3
    // starts a new one. An option that follows a label also starts a group.
    const bool continues_options = c->kind == ControlKind::kOptionButton && previous != nullptr &&
                                   previous->kind == ControlKind::kOptionButton &&
                                   previous->container == c->container;
    BuiltControl built = BuildControl(*c, window_, id, !continues_options);
    // Controls in a frame are designed from its corner.
    Twips left = c->left;
    Twips top = c->top;
    // A control is offset by its container's designed corner.
    if (const ControlDesign* frame = Find(design, c->container)) {
      left += frame->left;
      top += frame->top;
    }
    // Positions stay in twips so that Scale can place the controls again at any DPI.
    placed_.push_back({built.native, left, top, c->width, c->height});
    by_id_[id++] = built.native;
    // Only controls that can take the focus enter tab_order_, in creation order, which LoadAndShow
    // walks.
    if (auto* focusable = dynamic_cast<FocusableControl*>(built.control.get())) {
      tab_order_.push_back(focusable);
    }
    // controls_ owns each control. placed_, by_id_ and tab_order_ hold raw pointers into these
    // objects.
    controls_[c->name] = std::move(built.control);
    previous = c;
  }
  // This runs after every option exists, so the selected option of each group is known.
  KeepTabStopOnSelectedOption(window_);

  // A list has no text of its own: it carries the name of the label that
  // names it (a footnote mark in the caption is not part of the name).
  for (const ControlDesign& c : design.controls) {
    const ControlDesign* named = Find(design, c.labels);
    if (named == nullptr || named->kind != ControlKind::kListView) continue;
    std::string name = c.caption;
    // Example: the caption "Results *" gives the name "Results".
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, " *") == 0)
      name.resize(name.size() - 2);
    // The reference dynamic_cast throws std::bad_cast if the control is not a NativeControl.
    const auto& list = dynamic_cast<const NativeControl&>(*controls_.at(named->name));
    ::SetWindowTextW(list.Handle(), base::Utf16(name).c_str());
  }

  // This is the first placement. WM_DPICHANGED repeats it for a new monitor.
  Scale(static_cast<int>(::GetDpiForWindow(window_)));
  SetMessageBoxOwner(window_);
}

Win32Form::~Win32Form() {
  // The owner is cleared before the window goes, so no message box is given a destroyed handle.
  SetMessageBoxOwner(nullptr);
  controls_.clear();
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  // The font is deleted only after the controls that use it are gone.
  if (font_ != nullptr) ::DeleteObject(font_);
}

Control& Win32Form::ControlNamed(const std::string& name) {
  const auto it = controls_.find(name);
  if (it == controls_.end()) {
    throw RuntimeError(kErrInternal, "The window has no control named " + name);
  }
  return *it->second;
}

// This is a linear search. It returns nullptr for any window that is not a control's own handle,
// such as the form itself.
NativeControl* Win32Form::NativeFor(HWND handle) const {
  for (const Placed& p : placed_) {
    if (p.native->Handle() == handle) return p.native;
  }
  return nullptr;
}

void Win32Form::Scale(int dpi) {
  if (dpi <= 0) dpi = kDesignDpi;
  // Points to pixels: at 96 DPI, MulDiv(8, 96, 72) rounds 10.67 to 11, so the height is -11 (a
  // character height); at 144 DPI it is -16.
  const HFONT font =
      ::CreateFontW(-::MulDiv(kFontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, kFontFace);
  for (const Placed& p : placed_) {
    ::MoveWindow(p.native->Handle(), ScaledPixels(p.left, dpi), ScaledPixels(p.top, dpi),
                 ScaledPixels(p.width, dpi), ScaledPixels(p.height, dpi), TRUE);
    ::SendMessageW(p.native->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    p.native->Scale(dpi);
  }
  // The old font is deleted only after every control has been given the new one.
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;

  // The client area is designed in twips. AdjustWindowRectExForDpi adds the caption and borders
  // for this DPI, so the client area comes out as designed.
  RECT outer{0, 0, ScaledPixels(design_.client_width, dpi),
             ScaledPixels(design_.client_height, dpi)};
  ::AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, kWindowExStyle, static_cast<UINT>(dpi));
  ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* form = reinterpret_cast<Win32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // The pointer is null before the constructor sets it and after the destructor clears it.
  if (form == nullptr) return ::DefWindowProcW(window, message, w, l);
  return form->Handle(message, w, l);
}

LRESULT Win32Form::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(w);
      // The dialog keys send IDOK for Enter. Control ids start above it, so the two cannot clash.
      if (id == IDOK) {
        // Enter on a focused button presses it; anywhere else Enter presses
        // nothing (the window has no default button).
        const HWND focus = ::GetFocus();
        if (NativeFor(focus) != nullptr &&
            dynamic_cast<CommandButton*>(NativeFor(focus)) != nullptr)
          ::SendMessageW(focus, BM_CLICK, 0, 0);
        return 0;
      }
      const auto it = by_id_.find(id);
      // A non-zero lParam marks a notification from a control window. Menus and accelerators send
      // zero.
      if (it != by_id_.end() && l != 0) it->second->OnCommand(HIWORD(w));
      return 0;
    }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(l);
      const auto it = by_id_.find(static_cast<int>(header.idFrom));
      // idFrom is the id given at creation, so only the form's own controls are answered.
      return it != by_id_.end() ? it->second->OnNotify(header) : 0;
    }
    case WM_ACTIVATE:
      // The focus goes back where it was when the window is active again
      // (after a message box, or another program).
      if (LOWORD(w) == WA_INACTIVE) {
        // Returning 0 on reactivation keeps DefWindowProcW from setting a focus of its own over
        // the one restored.
        focus_ = ::GetFocus();
      } else if (focus_ != nullptr && ::IsWindow(focus_) != 0) {
        ::SetFocus(focus_);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // The hourglass stays over the window while it is set, whichever child the mouse is on.
      if (HourglassShown()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // HIWORD(w) is the new DPI. Scale has already sized the window, so only the suggested
      // position is taken.
      Scale(HIWORD(w));
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE: {
      if (!Ended()) {
        int cancel = 0;
        // An Unload handler can keep the window open by setting `cancel`, unless the program ended
        // meanwhile.
        Dispatch([this, &cancel] { Unload.Raise(cancel); });
        if (cancel != 0 && !Ended()) return 0;
      }
      ::ShowWindow(window_, SW_HIDE);
      if (!Ended()) toolkit::End(0);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

bool Win32Form::LoadAndShow(int show_command) {
  // If Load ends the program, the window is never shown and Run returns 1.
  Dispatch([this] { Load.Raise(); });
  if (Ended()) return false;
  ::ShowWindow(window_, show_command);
  // Focus marks from the start (Windows otherwise hides them until a key
  // is pressed): a person typing at once sees where the keys go.
  ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  ::UpdateWindow(window_);
  for (FocusableControl* control : tab_order_) {
    const auto* option = dynamic_cast<const OptionButton*>(control);
    // Skipping unselected options lands the focus on the selected option of a group, the option
    // that is its tab stop.
    if (!control->Enabled() || (option != nullptr && !option->Value())) continue;
    control->SetFocus();
    break;
  }
  return true;
}

int Win32Form::RunMessages() {
  MSG message{};
  // GetMessageW gives 0 for WM_QUIT and -1 on failure, and the loop stops on both.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Controls see key messages before IsDialogMessageW, which would otherwise use Tab, Enter and
    // the arrows for moving between controls.
    if (message.message == WM_KEYDOWN || message.message == WM_KEYUP) {
      NativeControl* control = NativeFor(message.hwnd);
      if (control != nullptr && control->OnKey(message)) continue;
    }
    if (::IsDialogMessageW(window_, &message) != 0) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // After WM_QUIT, wParam holds the status given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

int Run(Win32Form& form, int show_command) {
  if (!form.LoadAndShow(show_command)) return 1;
  return form.RunMessages();
}

}  // namespace toolkit::win32
