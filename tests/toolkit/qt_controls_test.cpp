// The Qt backend keeps the promises the window relies on.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "base/runtime_error.h"
#include "tests/support/window_harness.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_platform.h"

namespace {

using toolkit::ControlKind;

// The sizes are in twips. The list has three columns of 1000, 1000 and 985, and its width of 2985
// is read back in a later test.
toolkit::FormDesign SmallForm() {
  return toolkit::FormDesign{"frmSmall",
                             "Small",
                             3000,
                             3000,
                             {{"txtA", ControlKind::kTextBox, "", "", 0, 0, 1500, 350, 0},
                              {"btnA", ControlKind::kCommandButton, "", "Go", 0, 600, 1200, 375, 1},
                              {"List",
                               ControlKind::kListView,
                               "",
                               "",
                               0,
                               1200,
                               2985,
                               1500,
                               2,
                               true,
                               false,
                               {{"One", 1000}, {"Two", 1000}, {"Three", 985}}}}};
}

class QtControls : public testing::Test {
 protected:
  // Members are built in declaration order: the platform, then the box recorder, so no test blocks
  // on a box, then the form. The control references must come after the form, because Get runs in
  // their initializers.
  toolkit::qt::QtPlatform platform{"/nowhere"};
  test_support::MessageBoxRecorder boxes;
  toolkit::qt::QtForm form{SmallForm()};
  toolkit::TextBox& text = form.Get<toolkit::TextBox>("txtA");
  toolkit::CommandButton& button = form.Get<toolkit::CommandButton>("btnA");
  toolkit::ListView& list = form.Get<toolkit::ListView>("List");
};

// Setting text from code raises Change every time, even when the text is set to empty.
TEST_F(QtControls, SettingTextFromCodeRaisesChange) {
  int changes = 0;
  text.Change.Bind([&] { ++changes; });
  text.SetText("AB12");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(text.Text(), "AB12");
  text.SetText("");
  EXPECT_EQ(changes, 2);
}

TEST_F(QtControls, TypingRaisesChangeAndEnterReleaseRaisesKeyUp13WithTheModifiers) {
  form.LoadAndShow();
  std::vector<std::pair<int, int>> keys;
  int changes = 0;
  text.Change.Bind([&] { ++changes; });
  // The first value passed is the key code and the second the modifier mask.
  text.KeyUp.Bind([&](int& code, int shift) { keys.emplace_back(code, shift); });
  auto* edit = form.Widget()->findChild<QLineEdit*>("txtA");
  // Two typed letters must give exactly two Change events.
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(changes, 2);
  // At least the two letters and the two Enters must report key-ups; only the code-13 ones are
  // then compared, Return with Shift giving kShiftMask and keypad Enter giving 0.
  ASSERT_GE(keys.size(), 4U);
  EXPECT_EQ(keys[0], std::make_pair(0, 0)) << "a letter: not a key the window looks at";
  std::vector<std::pair<int, int>> enters;
  for (const auto& key : keys) {
    if (key.first == 13) enters.push_back(key);
  }
  EXPECT_EQ(enters, (std::vector<std::pair<int, int>>{{13, toolkit::kShiftMask}, {13, 0}}));
}

// Error number 5 comes from SetFocus on a disabled control; re-enabling the control makes the same
// call succeed.
TEST_F(QtControls, SetFocusOnADisabledControlIsAnError) {
  button.SetEnabled(false);
  try {
    button.SetFocus();
    FAIL() << "SetFocus on a disabled button succeeded";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 5);
  }
  button.SetEnabled(true);
  EXPECT_NO_THROW(button.SetFocus());
}

// Rows as a source that counts the cells it is asked for.
class CountingRows : public toolkit::ListRowSource {
 public:
  explicit CountingRows(std::size_t rows) : rows_(rows) {}
  std::size_t Count() const override { return rows_; }
  // Rows are numbered from 1 and columns from 0, so row 999'999, column 2 reads "1000000.2". Each
  // call adds to 'asked', which is mutable because Cell is const.
  std::string Cell(std::size_t row, int column) const override {
    ++asked;
    return std::to_string(row + 1) + "." + std::to_string(column);
  }
  mutable std::size_t asked = 0;

 private:
  std::size_t rows_;
};

TEST_F(QtControls, TheListShowsOneSourceAndAsksOnlyForTheCellsItNeeds) {
  auto rows = std::make_shared<CountingRows>(1'000'000);
  list.Items().ShowRows(rows);
  form.LoadAndShow();
  QApplication::processEvents();
  EXPECT_EQ(list.Items().Count(), 1'000'000U);
  // Fewer than a thousand calls for a million rows shows that cells are fetched only for visible
  // rows, not when the source is shown.
  EXPECT_LT(rows->asked, 1'000U) << "only the rows on the screen are made";
  const toolkit::ListRow last = list.Items().Row(999'999);
  EXPECT_EQ(last.text, "1000000.0");
  EXPECT_EQ(last.sub_item2, "1000000.2");
  // One past the last row throws instead of returning an empty row.
  EXPECT_THROW(list.Items().Row(1'000'000), base::RuntimeError);
  list.Items().Clear();
  EXPECT_EQ(list.Items().Count(), 0U);
}

// Row 4 is selected before row 1, yet SelectedRows comes back ascending.
TEST_F(QtControls, SelectedRowsComeBackInListOrderNotClickOrder) {
  list.SetFullRowSelect(true);
  list.Items().ShowRows(std::make_shared<CountingRows>(6));
  auto* view = form.Widget()->findChild<QTableView*>("List");
  auto* selection = view->selectionModel();
  selection->select(view->model()->index(4, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(view->model()->index(1, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(list.Items().SelectedRows(), (std::vector<std::size_t>{1, 4}));
}

TEST_F(QtControls, ColumnWidthsReadBackAsSetInTwips) {
  toolkit::ColumnHeader& column = list.ColumnHeaders(2);
  // 1000 twips at 15 a pixel is 66.67, which rounds to 67. The width still reads back as exactly
  // 1000, not 67 × 15 = 1005.
  column.SetWidth(1000);  // 66.7 pixels
  EXPECT_FLOAT_EQ(column.Width(), 1000);
  auto* view = form.Widget()->findChild<QTableView*>("List");
  // Column header 2 is section 1 of the view, so ColumnHeaders counts from 1; with three columns,
  // 4 is out of range and throws.
  EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 67);
  EXPECT_FLOAT_EQ(list.Width(), 2985);
  EXPECT_THROW(list.ColumnHeaders(4), base::RuntimeError);
}

// A RuntimeError that escapes a Click handler is shown in a critical box as "Run-time error 'n':"
// followed by two CR LFs and the message, under the program's title. The platform then records the
// end with exit status 1, and the second click never reaches the handler, so clicks stays 1.
TEST_F(QtControls, AFailureNobodyTrapsShowsTheStandardReportAndEndsTheProgram) {
  form.LoadAndShow();
  int clicks = 0;
  button.Click.Bind([&] {
    ++clicks;
    throw base::RuntimeError(3024, "Could not find file 'x'.");
  });
  QTest::mouseClick(form.Widget()->findChild<QWidget*>("btnA"), Qt::LeftButton);
  ASSERT_EQ(boxes.shown.size(), 1U);
  EXPECT_EQ(boxes.shown[0].prompt, "Run-time error '3024':\r\n\r\nCould not find file 'x'.");
  EXPECT_EQ(boxes.shown[0].buttons, toolkit::kMsgBoxCritical);
  EXPECT_EQ(boxes.shown[0].title, "Corvanta Product Search");
  EXPECT_TRUE(platform.Ended());
  EXPECT_EQ(platform.ExitStatus(), 1);
  // After End no further event reaches the program.
  QTest::mouseClick(form.Widget()->findChild<QWidget*>("btnA"), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
