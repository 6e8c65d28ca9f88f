// The results list on Windows: a virtual list view, whose rows' texts are
// asked for as it shows them, so that a million rows cost nothing to list.
#include "toolkit/win32/win32_list_view.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/platform.h"
#include "toolkit/win32/win32_adapter.h"

namespace toolkit::win32 {

namespace {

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
    std::wstring wide = base::Utf16(text);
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
    const std::wstring text = base::Utf16(rows_->Cell(row, info.item.iSubItem));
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

}  // namespace

BuiltControl BuildListView(const ControlDesign& design, HWND handle) {
  auto control = std::make_unique<Win32ListView>(design.name, handle, design.columns);
  BuiltControl built{};
  built.native = control.get();
  built.control = std::move(control);
  return built;
}

}  // namespace toolkit::win32
