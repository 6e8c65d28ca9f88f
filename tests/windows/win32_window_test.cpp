// The window on the Windows backend (run under Wine): the real frmSearch over
// the common controls, driven through the toolkit as its handlers are, and
// checked through Windows' own messages (what a screen reader or another
// program sees of it).
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "base/utf16_win32.h"
#include "search_window/frm_search.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "toolkit/platform.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_platform.h"

namespace {

using toolkit::win32::NativeControl;

class Win32Window : public testing::Test {
 protected:
  // The list the window starts beside.
  virtual void WriteList() {
    test_support::WriteProductsFile(dir_.File("Products.mdb"), {{"AB-1234", "12.50", "Hex nut"},
                                                                {"AB-12345-X", "1234.00", "Washer"},
                                                                {"ZZ-1", "1.00", "Écrou à œil"}});
    test_support::WriteBytes(dir_.File("Products.mdb"),
                             test_support::ReadBytes(dir_.File("Products.mdb")));
  }
  void SetUp() override {
    WriteList();
    platform_ = std::make_unique<toolkit::win32::Win32Platform>(dir_.Path());
    previous_ = toolkit::SetMessageBoxHandler([this](const toolkit::MessageBoxRequest& request) {
      boxes_.push_back(request);
      return toolkit::kMsgBoxAnswerOk;
    });
    form_ = std::make_unique<toolkit::win32::Win32Form>(frmSearch::Design());
    window_ = std::make_unique<frmSearch>(*form_);
    ASSERT_TRUE(form_->LoadAndShow(SW_SHOWNOACTIVATE));
  }
  void TearDown() override {
    window_.reset();
    form_.reset();
    toolkit::SetMessageBoxHandler(previous_);
    platform_.reset();
  }

  template <typename T>
  T& Get(const std::string& name) {
    return form_->Get<T>(name);
  }
  HWND Handle(const std::string& name) {
    return dynamic_cast<NativeControl&>(form_->ControlNamed(name)).Handle();
  }
  void Search(const std::string& part_number) {
    Get<toolkit::TextBox>("txtPartNbr").SetText(part_number);
    Get<toolkit::CommandButton>("btnSearch").Click.Raise();
  }
  std::string ClipboardText() {
    if (::OpenClipboard(nullptr) == 0) return "<clipboard busy>";
    std::string text = "<no text>";
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data));
      text = base::Utf8(wide, std::wcslen(wide));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
  }

  test_support::TempDir dir_;
  std::unique_ptr<toolkit::win32::Win32Platform> platform_;
  toolkit::MessageBoxHandler previous_;
  std::vector<toolkit::MessageBoxRequest> boxes_;
  std::unique_ptr<toolkit::win32::Win32Form> form_;
  std::unique_ptr<frmSearch> window_;
};

TEST_F(Win32Window, ASearchFillsTheVirtualListAndCopyPutsItsLinesOnTheClipboard) {
  Search("ab");
  auto& items = Get<toolkit::ListView>("ListView1").Items();
  ASSERT_EQ(items.Count(), 2U);
  EXPECT_EQ(::SendMessageW(Handle("ListView1"), LVM_GETITEMCOUNT, 0, 0), 2);
  // The list asks for its cells' texts as it shows them.
  wchar_t cell[64] = {};
  LVITEMW item{};
  item.iSubItem = 2;
  item.pszText = cell;
  item.cchTextMax = 64;
  ::SendMessageW(Handle("ListView1"), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(cell, L"  Washer");  // the designed cells start with two blanks

  // Ctrl+A's selection, then Copy: every selected row, in list order, CR LF.
  LVITEMW all{};
  all.stateMask = LVIS_SELECTED;
  all.state = LVIS_SELECTED;
  ::SendMessageW(Handle("ListView1"), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(items.SelectedRows(), (std::vector<std::size_t>{0, 1}));
  Get<toolkit::CommandButton>("btnCopy").Click.Raise();
  EXPECT_EQ(ClipboardText(),
            "    AB-1234         12.50    Hex nut\r\n    AB-12345-X    1234.00    Washer\r\n");

  // A search that finds nothing: its box, and an empty list.
  Search("QQ");
  ASSERT_EQ(boxes_.size(), 1U);
  EXPECT_EQ(boxes_[0].title, "Part Number Search");
  EXPECT_EQ(items.Count(), 0U);
  EXPECT_EQ(::SendMessageW(Handle("ListView1"), LVM_GETITEMCOUNT, 0, 0), 0);
}

// The list of a shop's earlier program, an Access database, beside the
// program: the box names it and the Start menu's import, at start-up and at
// a search; the window stays and the file is not touched.
class Win32WindowBesideAnAccessList : public Win32Window {
 protected:
  void WriteList() override {
    std::string access(4096, '\0');
    access.replace(0, 19, std::string("\0\1\0\0Standard ACE DB", 19));
    test_support::WriteBytes(dir_.File("Products.mdb"), access);
  }
};

TEST_F(Win32WindowBesideAnAccessList, IsNamedWithTheStartMenusImport) {
  const char* said =
      "This price list is an Access database from an earlier program. Load it with \"Import a "
      "price list\" in the Start menu: it is converted, and the next search shows its parts.";
  ASSERT_EQ(boxes_.size(), 1U);
  EXPECT_EQ(boxes_[0].prompt, said);
  EXPECT_EQ(boxes_[0].buttons, toolkit::kMsgBoxCritical);
  Search("AB");
  ASSERT_EQ(boxes_.size(), 2U);
  EXPECT_EQ(boxes_[1].prompt, said);
  EXPECT_EQ(boxes_[1].title, "Part Number Search");
  EXPECT_EQ(Get<toolkit::TextBox>("txtPartNbr").Text(), "AB");
  EXPECT_NE(::IsWindowVisible(Handle("btnSearch")), 0);
  EXPECT_EQ(test_support::ReadBytes(dir_.File("Products.mdb")).substr(4, 15), "Standard ACE DB");
}

TEST_F(Win32Window, ColumnsFitTheListAndReadBackAsSet) {
  auto& list = Get<toolkit::ListView>("ListView1");
  EXPECT_EQ(list.ColumnHeaders(1).Width(), 1200);
  EXPECT_EQ(list.ColumnHeaders(2).Width(), 1000);
  RECT client{};
  ::GetClientRect(Handle("ListView1"), &client);
  int total = 0;
  for (int c = 0; c < 3; ++c) {
    total += static_cast<int>(::SendMessageW(Handle("ListView1"), LVM_GETCOLUMNWIDTH, c, 0));
  }
  EXPECT_LE(total, client.right) << "the columns overrun the list: a horizontal scroll bar";
  EXPECT_GT(total, client.right - 8) << "the last column does not reach the list's edge";
  EXPECT_EQ(list.ColumnHeaders(3).Text(), "  Description");
  EXPECT_THROW(list.ColumnHeaders(4), base::RuntimeError);
}

// A million rows cost the list nothing until they are shown: it is told the
// count, and the selection of all of them is a range, not a million items.
TEST_F(Win32Window, AMillionRowsAreShownSelectedAndCounted) {
  class Numbers : public toolkit::ListRowSource {
   public:
    std::size_t Count() const override { return 1'000'000; }
    std::string Cell(std::size_t row, int column) const override {
      return column == 0 ? "P-" + std::to_string(row) : "";
    }
  };
  auto& items = Get<toolkit::ListView>("ListView1").Items();
  items.ShowRows(std::make_shared<Numbers>());
  EXPECT_EQ(items.Count(), 1'000'000U);
  EXPECT_EQ(::SendMessageW(Handle("ListView1"), LVM_GETITEMCOUNT, 0, 0), 1'000'000);
  EXPECT_EQ(items.Row(999'999).text, "P-999999");
  EXPECT_THROW(items.Row(1'000'000), base::RuntimeError);
  LVITEMW all{};
  all.stateMask = LVIS_SELECTED;
  all.state = LVIS_SELECTED;
  ::SendMessageW(Handle("ListView1"), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&all));
  const std::vector<std::size_t> selected = items.SelectedRows();
  ASSERT_EQ(selected.size(), 1'000'000U);
  EXPECT_EQ(selected.back(), 999'999U);
  items.Clear();
  EXPECT_EQ(::SendMessageW(Handle("ListView1"), LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

// What a screen reader reads: each box is named by the label just before it,
// the list by its own text; a disabled control takes no focus.
TEST_F(Win32Window, ControlsAreNamedAndFocusIsNeverLost) {
  const auto previous_text = [&](const std::string& name) {
    const HWND before = ::GetWindow(Handle(name), GW_HWNDPREV);
    wchar_t text[64] = {};
    ::GetWindowTextW(before, text, 64);
    return base::Utf8(text, std::wcslen(text));
  };
  EXPECT_EQ(previous_text("txtPartNbr"), "Part Number:");
  EXPECT_EQ(previous_text("txtDesc"), "Description:");
  wchar_t list_name[64] = {};
  ::GetWindowTextW(Handle("ListView1"), list_name, 64);
  EXPECT_STREQ(list_name, L"Search Results");

  try {
    Get<toolkit::TextBox>("txtDesc").SetFocus();
    FAIL() << "a disabled box took the focus";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 5);
  }
  // Greying the control that has the focus passes the focus on.
  Search("ab");
  Get<toolkit::CommandButton>("btnCopy").SetFocus();
  ASSERT_EQ(::GetFocus(), Handle("btnCopy"));
  Get<toolkit::CommandButton>("btnCopy").SetEnabled(false);
  EXPECT_NE(::GetFocus(), Handle("btnCopy"));
  EXPECT_NE(::GetFocus(), nullptr);
}

TEST_F(Win32Window, LabelsTellWhetherACaptionFits) {
  auto& note = Get<toolkit::Label>("lblNote");
  EXPECT_TRUE(note.Fits("* Prices as of March 1, 2001"));
  EXPECT_FALSE(note.Fits("* Prices as of the first of March in the year two thousand and one"));
}

}  // namespace
