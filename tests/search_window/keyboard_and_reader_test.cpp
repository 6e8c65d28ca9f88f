// Everything from the keyboard alone, and what a screen reader is told.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "toolkit/qt/qt_platform.h"

namespace {

// Each test gets a fresh folder with three rows and a loaded window, with the messages shown at
// startup cleared.
class Keyboard : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(dir.File("Products.mdb"), {
                                                                  {"AB-1234", "12.50", "Hex nut"},
                                                                  {"AB-2", "2.00", "Brass washer"},
                                                                  {"AB-3", "3.00", "Brass valve"},
                                                              });
    ASSERT_TRUE(harness.Load());
    harness.boxes.shown.clear();
  }

  QLineEdit* PartBox() { return harness.Find<QLineEdit>("txtPartNbr"); }
  QLineEdit* DescBox() { return harness.Find<QLineEdit>("txtDesc"); }
  QTableView* List() { return harness.Find<QTableView>("ListView1"); }
  // Rows are returned 1-based and sorted, in the form the step table below uses.
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (const QModelIndex& index : List()->selectionModel()->selectedRows())
      rows.push_back(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // `dir` is declared before `harness`, so the folder exists when `harness` is built from
  // `dir.Path()`.
  test_support::TempDir dir;
  test_support::WindowHarness harness{dir.Path()};
};

TEST_F(Keyboard, AnEnterWhosePressWentElsewhereDoesNotSearchAgain) {
  for (const bool description : {false, true}) {
    QLineEdit* box = description ? DescBox() : PartBox();
    if (description) QTest::mouseClick(harness.Find("optDesc"), Qt::LeftButton, {}, QPoint(5, 8));
    harness.boxes.shown.clear();
    // The lone "[" makes the pattern malformed, so each searching Enter shows exactly one 3075
    // box.
    QTest::keyClicks(box, description ? "nut [" : "ab[");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(harness.boxes.shown.size(), 1U);
    EXPECT_TRUE(harness.boxes.shown[0].prompt.starts_with("3075")) << harness.boxes.shown[0].prompt;
    EXPECT_EQ(harness.Focused(), box) << "the focus stays where the text can be corrected";
    // The Enter that closed the box is released in the text box.
    QTest::keyRelease(box, Qt::Key_Return);
    EXPECT_EQ(harness.boxes.shown.size(), 1U) << "the box came back";
    // A fresh Enter in the box searches again.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(harness.boxes.shown.size(), 2U);
  }
}

TEST_F(Keyboard, TheArrowKeysChangeTheModeAndTheFocusLandsInItsBox) {
  auto* part = harness.Find<QRadioButton>("optPart");
  auto* desc = harness.Find<QRadioButton>("optDesc");
  part->setFocus();
  // Down on the part option selects the description option and moves the focus into its box.
  QTest::keyClick(part, Qt::Key_Down);
  EXPECT_TRUE(desc->isChecked());
  EXPECT_EQ(harness.Focused(), DescBox());
  QTest::keyClicks(DescBox(), "brass");
  QTest::keyClick(DescBox(), Qt::Key_Return);
  // "brass" matches "Brass washer" and "Brass valve", so two rows.
  EXPECT_EQ(List()->model()->rowCount(), 2) << "a description search ran";

  desc->setFocus();
  QTest::keyClick(desc, Qt::Key_Up);
  EXPECT_TRUE(part->isChecked());
  EXPECT_EQ(harness.Focused(), PartBox());
  // Clicking the option already selected also ends in its box.
  List()->setFocus();
  QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(harness.Focused(), PartBox());
}

TEST_F(Keyboard, TheListIsWorkedFromTheKeyboard) {
  QTest::keyClicks(PartBox(), "ab");
  QTest::keyClick(PartBox(), Qt::Key_Return);
  // A search that finds rows moves the focus into the list, which the key steps below rely on.
  ASSERT_EQ(harness.Focused(), List());
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> selected;
  } steps[] = {
      {Qt::Key_Space, {}, {1}},  // the current row, not the next
      {Qt::Key_End, {}, {3}},
      {Qt::Key_Home, {}, {1}},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2}},
      {Qt::Key_End, Qt::ShiftModifier, {1, 2, 3}},
      {Qt::Key_Up, {}, {2}},
      {Qt::Key_Up, Qt::ControlModifier, {2}},  // moves without selecting
      {Qt::Key_A, Qt::ControlModifier, {1, 2, 3}},
      {Qt::Key_PageDown, {}, {3}},
      {Qt::Key_PageUp, {}, {1}},
  };
  // The steps are cumulative: each key acts on the current row and selection left by the one
  // before. For example, Ctrl+Up moves the current row from 2 to 1 but leaves the selection {2}.
  // PageDown among three rows lands on the last one.
  for (const auto& step : steps) {
    QTest::keyClick(List(), step.key, step.modifiers);
    EXPECT_EQ(SelectedRows(), step.selected)
        << QKeySequence(step.key | step.modifiers).toString().toStdString();
  }
  QTest::keyClick(List(), Qt::Key_Home);
  // With only the first row selected, the copy yields that row in the list's padded layout, ended
  // by CR LF.
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "    AB-1234       12.50    Hex nut\r\n");
}

TEST_F(Keyboard, AScreenReaderHearsNamesAndEachCellsOwnValue) {
  // Returns the accessible name a screen reader would announce for the widget.
  const auto name = [](QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(name(PartBox()), "Part Number:");
  EXPECT_EQ(name(DescBox()), "Description:");
  EXPECT_EQ(name(List()), "Search Results");
  EXPECT_EQ(name(harness.Find("optPart")), "Part Number");
  EXPECT_EQ(name(harness.Find("btnSearch")), "Search");

  QTest::keyClicks(PartBox(), "ab");
  QTest::keyClick(PartBox(), Qt::Key_Return);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
  // The list's accessible description gives the row count. After Clear it reads "No rows".
  EXPECT_EQ(list->text(QAccessible::Description).toStdString(), "3 rows");
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  // Each cell answers its own value, without the layout's blanks.
  const char* const cells[] = {"AB-1234", "12.50", "Hex nut"};
  // Each cell of the first row must give its bare value, for example "AB-1234" rather than the
  // padded text the list shows.
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(table->cellAt(0, column)->text(QAccessible::Name).toStdString(), cells[column]);
  }
  QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
  EXPECT_EQ(list->text(QAccessible::Description).toStdString(), "No rows");
}

TEST(MessageBoxes, AreWideEnoughForTheirTitles) {
  for (const char* title :
       {"Part Number Search", "Part Description Search", "Corvanta Database Initialization"}) {
    QMessageBox box(QMessageBox::NoIcon, title, "No matches for : x", QMessageBox::Ok);
    // `KeepTitleVisible` must make the box at least `TitleBarWidth(title)` wide after
    // `adjustSize`.
    toolkit::qt::KeepTitleVisible(box);
    box.adjustSize();
    // `TitleBarWidth` must be strictly greater than the title text's own advance, so the box
    // leaves room beyond the text itself.
    EXPECT_GE(box.width(), toolkit::qt::TitleBarWidth(title)) << title;
    EXPECT_GT(toolkit::qt::TitleBarWidth(title), QFontMetrics(box.font()).horizontalAdvance(title))
        << title;
  }
}

}  // namespace
