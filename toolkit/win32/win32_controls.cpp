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

#include "toolkit/runtime_error.h"
#include "toolkit/win32/utf16.h"
#include "toolkit/win32/win32_platform.h"

namespace toolkit::win32 {

int ScaledPixels(Twips twips, int dpi) {
  return static_cast<int>(std::lround(twips * static_cast<float>(dpi) / 1440.0F));
}

namespace {

constexpr int kDesignDpi = 96;

int ShiftMask() {
  int mask = 0;
  if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0) mask |= kShiftMask;
  if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0) mask |= kCtrlMask;
  if ((::GetKeyState(VK_MENU) & 0x8000) != 0) mask |= kAltMask;
  return mask;
}

int DpiOf(HWND window) {
  const UINT dpi = ::GetDpiForWindow(window);
  return dpi == 0 ? kDesignDpi : static_cast<int>(dpi);
}

std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return Utf8(text.data(), static_cast<std::size_t>(std::max(length, 0)));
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

class Win32Label : public Adapter<Label> {
 public:
  using Adapter::Adapter;
  std::string Caption() const override { return WindowText(handle_); }
  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(handle_, Utf16(caption).c_str());
  }
  bool Fits(const std::string& caption) const override {
    const std::wstring text = Utf16(caption);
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
    ::SetWindowTextW(handle_, Utf16(text).c_str());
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

// ---- the results list ------------------------------------------------------

class Win32ListView;

class Win32ColumnHeader : public ColumnHeader {
 public:
  Win32ColumnHeader(HWND list, int column, std::function<void()> fit)
      : list_(list), column_(column), fit_(std::move(fit)) {}
  // Pixels are whole; the width set in twips is given back as set while the
  // column still has the pixel width it was given (the last column, cut to
  // the list's visible width, reads back as set too).
  Twips Width() const override {
    const int dpi = DpiOf(list_);
    if (set_width_ >= 0 && (last_ || ScaledPixels(set_width_, dpi) == Pixels())) return set_width_;
    return static_cast<Twips>(Pixels()) * 1440.0F / static_cast<float>(dpi);
  }
  void SetWidth(Twips width) override {
    if (width < 0) throw RuntimeError(kErrInvalidPropertyValue, "Invalid property value");
    set_width_ = width;
    fit_();
  }
  void SetAlignment(int alignment) override {
    if (alignment != kAlignLeft && alignment != kAlignRight) {
      throw RuntimeError(kErrInvalidPropertyValue, "Invalid property value");
    }
    LVCOLUMNW column{};
    column.mask = LVCF_FMT;
    // The list's first column is always left-aligned (Windows' own rule).
    column.fmt = alignment == kAlignRight && column_ > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    ::SendMessageW(list_, LVM_SETCOLUMNW, column_, reinterpret_cast<LPARAM>(&column));
  }
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override {
    text_ = text;
    std::wstring wide = Utf16(text);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = wide.data();
    ::SendMessageW(list_, LVM_SETCOLUMNW, column_, reinterpret_cast<LPARAM>(&column));
  }

  void MarkLast(bool last) { last_ = last; }
  int Pixels() const {
    return static_cast<int>(::SendMessageW(list_, LVM_GETCOLUMNWIDTH, column_, 0));
  }
  // The width as set, for `dpi`; no more than `room` pixels for the last column.
  void Place(int dpi, int room) {
    if (set_width_ < 0) return;
    int pixels = ScaledPixels(set_width_, dpi);
    if (last_ && room > 0) pixels = std::min(pixels, room);
    ::SendMessageW(list_, LVM_SETCOLUMNWIDTH, column_, pixels);
  }

 private:
  HWND list_;
  int column_;
  std::function<void()> fit_;
  std::string text_;
  Twips set_width_ = -1;
  bool last_ = false;
};

// The rows live in the window's memory, not in the list: the list is told
// how many there are and asks for the texts of those it shows
// (LVS_OWNERDATA), so a million rows cost nothing until they are on screen.
class Win32ListItems : public ListItems {
 public:
  // `shown` runs once the list holds new rows (a scroll bar may have come or gone).
  Win32ListItems(HWND list, std::function<void()> shown) : list_(list), shown_(std::move(shown)) {}
  std::size_t Count() const override { return rows_ ? rows_->Count() : 0; }
  void Clear() override { ShowRows(nullptr); }
  void ShowRows(std::shared_ptr<const ListRowSource> rows) override {
    rows_ = std::move(rows);
    // No row selected in the new rows: an empty list forgets its selection at
    // once (a selection of a million rows, cleared row by row, would not).
    ::SendMessageW(list_, LVM_SETITEMCOUNT, 0, 0);
    ::SendMessageW(list_, LVM_SETITEMCOUNT, Count(), 0);
    ::InvalidateRect(list_, nullptr, TRUE);
    shown_();
  }
  std::vector<std::size_t> SelectedRows() const override {
    std::vector<std::size_t> rows;
    const auto selected =
        static_cast<std::size_t>(::SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0));
    rows.reserve(selected);
    // Every row (Ctrl+A): no need to ask for each of a million.
    if (selected == Count()) {
      for (std::size_t row = 0; row < selected; ++row) rows.push_back(row);
      return rows;
    }
    LPARAM from = -1;
    while (rows.size() < selected) {
      const auto next =
          ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(from), LVNI_SELECTED);
      if (next < 0) break;
      rows.push_back(static_cast<std::size_t>(next));
      from = next;
    }
    return rows;
  }
  ListRow Row(std::size_t row) const override {
    if (row >= Count()) throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
    return rows_->Row(row);
  }
  // LVN_GETDISPINFO: the text of one cell, cut to the list's buffer.
  void FillCell(NMLVDISPINFOW& info) const {
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr ||
        info.item.cchTextMax <= 0) {
      return;
    }
    info.item.pszText[0] = L'\0';
    const auto row = static_cast<std::size_t>(info.item.iItem);
    if (info.item.iItem < 0 || row >= Count()) return;
    const std::wstring text = Utf16(rows_->Cell(row, info.item.iSubItem));
    const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
    const std::size_t length = std::min(text.size(), room);
    std::copy_n(text.data(), length, info.item.pszText);
    info.item.pszText[length] = L'\0';
  }

 private:
  HWND list_;
  std::function<void()> shown_;
  std::shared_ptr<const ListRowSource> rows_;
};

class Win32ListView : public FocusAdapter<ListView> {
 public:
  Win32ListView(std::string name, HWND list, const std::vector<ColumnDesign>& columns)
      : FocusAdapter(std::move(name), list), items_(list, [this] { Fit(); }) {
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < columns.size() && i < ListRowSource::kColumns; ++i) {
      const int column = static_cast<int>(i);
      LVCOLUMNW designed{};
      designed.mask = LVCF_WIDTH | LVCF_FMT;
      designed.fmt = LVCFMT_LEFT;
      designed.cx = ScaledPixels(columns[i].width, DpiOf(list));
      ::SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&designed));
      headers_.push_back(std::make_unique<Win32ColumnHeader>(list, column, [this] { Fit(); }));
      headers_.back()->MarkLast(i + 1 ==
                                std::min<std::size_t>(columns.size(), ListRowSource::kColumns));
      headers_.back()->SetText(columns[i].text);
      headers_.back()->SetWidth(columns[i].width);
    }
  }
  ListItems& Items() override { return items_; }
  ColumnHeader& ColumnHeaders(int n) override {
    if (n < 1 || n > static_cast<int>(headers_.size())) {
      throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
    }
    return *headers_[static_cast<std::size_t>(n - 1)];
  }
  Twips Width() const override {
    RECT outer{};
    ::GetWindowRect(handle_, &outer);
    return static_cast<Twips>(outer.right - outer.left) * 1440.0F /
           static_cast<float>(DpiOf(handle_));
  }
  void SetFullRowSelect(bool on) override {
    ::SendMessageW(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                   on ? LVS_EX_FULLROWSELECT : 0);
  }
  void Scale(int /*dpi*/) override { Fit(); }
  LRESULT OnNotify(const NMHDR& header) override {
    switch (header.code) {
      case LVN_GETDISPINFOW:
        items_.FillCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
        return 0;
      case LVN_ODFINDITEMW:
        // No type-ahead: every row's text starts with blanks, so a typed
        // letter would never match.
        return -1;
      case LVN_KEYDOWN:
        OnKeyDown(reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey);
        return 0;
      default:
        return 0;
    }
  }

 private:
  // Ctrl+A selects every row; Ctrl+C and Ctrl+Insert are the copy key.
  void OnKeyDown(WORD key) {
    if ((::GetKeyState(VK_CONTROL) & 0x8000) == 0) return;
    if (key == 'A') {
      LVITEMW all{};
      all.stateMask = LVIS_SELECTED;
      all.state = LVIS_SELECTED;
      ::SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&all));
    } else if (key == 'C' || key == VK_INSERT) {
      Dispatch([this] { CopyKey.Raise(); });
    }
  }

  // The columns at their set widths, the last one no wider than what the
  // others leave of the list's visible width: the columns never overrun the
  // list by its border or its scroll bar.
  void Fit() {
    const int dpi = DpiOf(handle_);
    RECT client{};
    ::GetClientRect(handle_, &client);
    int room = client.right - client.left;
    for (const auto& header : headers_) {
      header->Place(dpi, room);
      room -= header->Pixels();
    }
  }

  Win32ListItems items_;
  std::vector<std::unique_ptr<Win32ColumnHeader>> headers_;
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
  const HWND handle = ::CreateWindowExW(
      kind.extended, kind.window_class, Utf16(design.caption).c_str(), style, 0, 0, 0, 0, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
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
    case ControlKind::kListView: {
      auto control = std::make_unique<Win32ListView>(design.name, handle, design.columns);
      built.native = control.get();
      built.control = std::move(control);
      break;
    }
  }
  return built;
}

void KeepTabStopOnSelectedOption(HWND parent) { Win32OptionButton::KeepTabStopOnSelected(parent); }

}  // namespace toolkit::win32
