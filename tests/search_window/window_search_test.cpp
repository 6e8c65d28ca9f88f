// Searching, the results list, modes, Clear and Copy, driven through the
// real widgets.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows mix letter case, a null price and description, a quote, non-ASCII text and an empty
// description. Together they exercise ordering, escaping and matching.
class WindowSearch : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(dir.File("Products.mdb"),
                                    {
                                        {"AB-1234", "12.50", "Hex nut"},
                                        {"AB12", "1.00", "Brass valve"},
                                        {"ab12-x", "3.00", "VALVE, BRASS"},
                                        {"AB12 9", "4.00", "Brass valves"},
                                        {"AB-12345-X", "1234.00", "Washer"},
                                        {"Zeta", std::nullopt, std::nullopt},
                                        {"O'Brien 1", "5.00", "Écrou M8 à œil, brass"},
                                        {"E-1", "6.00", ""},
                                    });
    ASSERT_TRUE(harness.Load());
    // Messages raised during loading are dropped, so each test sees only the boxes it causes
    // itself.
    Boxes().clear();
  }

  std::vector<toolkit::MessageBoxRequest>& Boxes() { return harness.boxes.shown; }
  QLineEdit* PartBox() { return harness.Find<QLineEdit>("txtPartNbr"); }
  QLineEdit* DescBox() { return harness.Find<QLineEdit>("txtDesc"); }
  QTableView* List() { return harness.Find<QTableView>("ListView1"); }
  bool Enabled(const char* name) { return harness.Find(name)->isEnabled(); }

  // Real key events for plain ASCII; other text arrives as typed by an input method.
  void TypeAndEnter(QLineEdit* box, const QString& text) {
    bool ascii = true;
    // Characters below 0x7F count as plain ASCII. Anything else, such as an accented letter, makes
    // the whole text go in through insert() instead of key events.
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x7F;
    if (ascii) {
      QTest::keyClicks(box, text);
    } else {
      box->insert(text);
    }
    // Return in the box triggers the search, just as clicking Search would.
    QTest::keyClick(box, Qt::Key_Return);
  }
  void DescriptionMode() {
    // The click lands at a fixed point near the top-left, inside the small option button, so it
    // checks the option as a user would.
    QTest::mouseClick(harness.Find("optDesc"), Qt::LeftButton, {}, QPoint(5, 8));
  }
  void PartMode() { QTest::mouseClick(harness.Find("optPart"), Qt::LeftButton, {}, QPoint(5, 8)); }

  // ListedRows reads the display text of all three columns of every row, in model order.
  Rows ListedRows() {
    Rows rows;
    const QAbstractItemModel* model = List()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      std::vector<std::string> row;
      row.reserve(3);
      for (int c = 0; c < 3; ++c) row.push_back(model->index(r, c).data().toString().toStdString());
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> ListedPartNumbers() {
    std::vector<std::string> parts;
    // substr(4) strips the four leading blanks every listed part number carries, so "    AB12"
    // becomes "AB12". A first cell shorter than four characters would make substr throw.
    for (const auto& row : ListedRows()) parts.push_back(row[0].substr(4));
    return parts;
  }
  void SelectRows(std::initializer_list<int> rows) {
    List()->clearSelection();
    for (int r : rows) {
      // Rows are given 1-based. Select with Rows adds each whole row without clearing earlier
      // picks, so the list order is independent of the order given.
      List()->selectionModel()->select(List()->model()->index(r - 1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

  test_support::TempDir dir;
  test_support::WindowHarness harness{dir.Path()};
};

TEST_F(WindowSearch, PartNumberPrefixListsRowsInOrderWithTheirTexts) {
  TypeAndEnter(PartBox(), "ab12");
  EXPECT_TRUE(Boxes().empty());
  // Matching and ordering ignore case. Compared that way, "ab12" comes before "ab12 9", and "ab12
  // 9" comes before "ab12-x" because a blank sorts before '-'.
  EXPECT_EQ(ListedRows(), (Rows{{"    AB12", "1.00", "  Brass valve"},
                                {"    AB12 9", "4.00", "  Brass valves"},
                                {"    ab12-x", "3.00", "  VALVE, BRASS"}}));
  EXPECT_TRUE(Enabled("btnCopy"));
  EXPECT_EQ(harness.FocusedName(), "ListView1");
  EXPECT_EQ(harness.platform.MousePointer(), toolkit::kPointerDefault);
  EXPECT_EQ(PartBox()->text(), "ab12") << "the search leaves the typed text alone";
}

TEST_F(WindowSearch, PrefixSearchCases) {
  const struct {
    const char* typed;
    std::vector<std::string> parts;
  } cases[] = {
      {"AB12 ", {"AB12 9"}},               // a trailing blank is part of the prefix
      {"ab-", {"AB-1234", "AB-12345-X"}},  // punctuation sorts before letters and digits
      {"O'Brien", {"O'Brien 1"}},          // a quote matches itself
      {"AB1#", {"AB12", "AB12 9", "ab12-x"}},
      {"[!A]*", {"E-1", "O'Brien 1", "Zeta"}},
  };
  for (const auto& c : cases) {
    // Clear runs before each case, so earlier text and rows never carry into the next search.
    QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
    TypeAndEnter(PartBox(), QString::fromUtf8(c.typed));
    EXPECT_EQ(ListedPartNumbers(), c.parts) << c.typed;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WindowSearch, DescriptionWordsInAnyOrderAndEveryBlankASeparator) {
  DescriptionMode();
  const std::vector<std::string> brass_valve{"AB12", "AB12 9", "ab12-x"};
  // Each ordering and spacing finds the same three rows. The empty word from a double blank gives
  // '**', which any non-null description matches, and "VALVE" also matches "Brass valves".
  for (const char* typed : {"brass valve", "valve brass", "brass  valve", "VALVE"}) {
    QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
    TypeAndEnter(DescBox(), typed);
    EXPECT_EQ(ListedPartNumbers(), brass_valve) << typed;
  }
  QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
  TypeAndEnter(DescBox(), "  ");  // blanks only: every description with a value
  // The result is 7 of 8 rows: Zeta's null description fails '**', while E-1's empty description
  // matches it.
  EXPECT_EQ(ListedRows().size(), 7U);
  QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
  // Case-insensitive matching also covers accented letters, so "ÉCROU" finds "Écrou".
  TypeAndEnter(DescBox(), QString::fromUtf8("ÉCROU"));
  EXPECT_EQ(ListedPartNumbers(), std::vector<std::string>{"O'Brien 1"});
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WindowSearch, ADescriptionOfFiveThousandWordsIsSearched) {
  DescriptionMode();
  QString words;
  // The loop builds 5000 words, which the description search turns into 5000 ANDed clauses.
  for (int i = 0; i < 5000; ++i) words += i % 2 == 0 ? "brass " : "valve ";
  // The text is set directly rather than typed, and the Return key that follows still searches.
  DescBox()->setText(words);
  QTest::keyClick(DescBox(), Qt::Key_Return);
  EXPECT_EQ(ListedPartNumbers(), (std::vector<std::string>{"AB12", "AB12 9", "ab12-x"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WindowSearch, NoMatchTellsTheUserAndFocusesTheModesOption) {
  TypeAndEnter(PartBox(), "ZZ9");
  ASSERT_EQ(Boxes().size(), 1U);
  // The prompt repeats the typed text after " : ".
  EXPECT_EQ(Boxes()[0].prompt, "No matches found for part number : ZZ9");
  EXPECT_EQ(Boxes()[0].title, "Part Number Search");
  EXPECT_EQ(Boxes()[0].buttons, toolkit::kMsgBoxOkOnly);
  EXPECT_TRUE(ListedRows().empty());
  EXPECT_FALSE(Enabled("btnCopy"));
  EXPECT_EQ(harness.FocusedName(), "optPart");

  Boxes().clear();
  DescriptionMode();
  // This hook runs while a message is shown and checks that the pointer has already returned to
  // normal.
  harness.boxes.on_show = [&](const toolkit::MessageBoxRequest&) {
    EXPECT_EQ(harness.platform.MousePointer(), toolkit::kPointerDefault)
        << "no hourglass while a message is shown";
  };
  TypeAndEnter(DescBox(), "brass  zinc ");
  ASSERT_EQ(Boxes().size(), 1U);
  // The typed text is repeated verbatim, including its double and trailing blanks.
  EXPECT_EQ(Boxes()[0].prompt, "No matches for : brass  zinc ");
  EXPECT_EQ(Boxes()[0].title, "Part Description Search");
  // After a miss, focus goes to the option for the current mode.
  EXPECT_EQ(harness.FocusedName(), "optDesc");
}

TEST_F(WindowSearch, ACopyEnabledSearchThatFindsNothingDisablesCopy) {
  TypeAndEnter(PartBox(), "AB");
  ASSERT_TRUE(Enabled("btnCopy"));
  PartBox()->setFocus();
  // Return in the box after adding "X" searches for "ABX", which finds nothing and greys Copy
  // again.
  TypeAndEnter(PartBox(), "X");
  EXPECT_FALSE(Enabled("btnCopy"));
}

TEST_F(WindowSearch, BothBoxesEmptySearchDoesNothingButEmptyTheList) {
  TypeAndEnter(PartBox(), "AB");
  ASSERT_FALSE(ListedRows().empty());
  PartBox()->setFocus();
  PartBox()->selectAll();
  QTest::keyClick(PartBox(), Qt::Key_Backspace);
  // Search stays enabled once text has been typed, even after that text is erased.
  EXPECT_TRUE(Enabled("btnSearch")) << "erasing the text leaves Search enabled";
  QTest::mouseClick(harness.Find("btnSearch"), Qt::LeftButton);
  EXPECT_TRUE(ListedRows().empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Enabled("btnCopy")) << "Copy stays as it was";
  EXPECT_EQ(harness.platform.MousePointer(), toolkit::kPointerDefault);
}

TEST_F(WindowSearch, ThePartNumberWinsWhenBothTextsAreSet) {
  // The description is set through the toolkit while part mode is checked, so both texts are
  // non-empty when Return is pressed.
  harness.form.Get<toolkit::TextBox>("txtDesc").SetText("washer");
  TypeAndEnter(PartBox(), "ab12-");
  EXPECT_EQ(ListedPartNumbers(), std::vector<std::string>{"ab12-x"});
}

TEST_F(WindowSearch, APatternTheEngineRefusesIsReportedAndTheWindowGoesOn) {
  TypeAndEnter(PartBox(), "AB");
  ASSERT_TRUE(Enabled("btnCopy"));
  PartBox()->clear();
  // The unclosed '[' makes the engine reject the pattern. The error box shows the engine's number,
  // blank lines and the pattern with its appended '*'.
  TypeAndEnter(PartBox(), "a[bc");
  ASSERT_EQ(Boxes().size(), 1U);
  EXPECT_TRUE(Boxes()[0].prompt.starts_with("3075\r\n\r\n")) << Boxes()[0].prompt;
  EXPECT_NE(Boxes()[0].prompt.find("a[bc*"), std::string::npos);
  EXPECT_EQ(Boxes()[0].buttons, toolkit::kMsgBoxCritical);
  EXPECT_EQ(Boxes()[0].title, "Part Number Search");
  // The rejection is reported without ending the program, and the list, Copy and focus are reset
  // as for a search that finds nothing.
  EXPECT_FALSE(harness.platform.Ended());
  EXPECT_EQ(harness.platform.MousePointer(), toolkit::kPointerDefault);
  EXPECT_TRUE(ListedRows().empty());
  EXPECT_FALSE(Enabled("btnCopy"));
  EXPECT_EQ(harness.FocusedName(), "txtPartNbr");
  // The next normal search works.
  PartBox()->clear();
  TypeAndEnter(PartBox(), "zeta");
  EXPECT_EQ(ListedPartNumbers(), std::vector<std::string>{"Zeta"});
}

TEST_F(WindowSearch, HostileTextIsOnlyEverAPattern) {
  // Each hostile string, in both modes, must produce exactly one no-match box. '%', '_' and '\'
  // match nothing here, the same as any other character that matches no part.
  for (const char* typed : {"'; DROP TABLE Product; --", "x' OR '1'='1", "%", "_", "\\"}) {
    for (const bool description : {false, true}) {
      Boxes().clear();
      QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
      description ? DescriptionMode() : PartMode();
      TypeAndEnter(description ? DescBox() : PartBox(), typed);
      ASSERT_EQ(Boxes().size(), 1U) << typed;
      EXPECT_TRUE(Boxes()[0].prompt.starts_with("No match")) << typed;
    }
  }
  // The table still holds all 8 rows, so no typed text changed the data.
  EXPECT_EQ(test_support::QueryText(dir.File("Products.mdb"), "SELECT count(*) FROM Product"), "8");
}

TEST_F(WindowSearch, EmptyFieldsShowAsEmptyText) {
  TypeAndEnter(PartBox(), "zeta");
  // A null price shows as "", and a null description shows only the two leading blanks the
  // description column carries.
  EXPECT_EQ(ListedRows(), (Rows{{"    Zeta", "", "  "}}));
  TypeAndEnter(PartBox(), "");
}

TEST_F(WindowSearch, EnterSearchesWithAnyModifierButOnlyOnceTextWasTyped) {
  // With nothing typed, Search is greyed and Return does nothing at all.
  QTest::keyClick(PartBox(), Qt::Key_Return);  // nothing typed: Search is greyed
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(harness.platform.Ended());
  QTest::keyClicks(PartBox(), "AB12");
  // Ctrl+A in the box does not search, so the list stays empty.
  QTest::keyClick(PartBox(), Qt::Key_A, Qt::ControlModifier);  // other keys never search
  EXPECT_TRUE(ListedRows().empty());
  PartBox()->setText("AB12");
  // The keypad Enter key searches even with modifiers held down.
  QTest::keyClick(PartBox(), Qt::Key_Enter, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(ListedRows().size(), 3U);
}

TEST_F(WindowSearch, TypingEnablesSearchAndBlanksCount) {
  QTest::keyClicks(PartBox(), " ");
  EXPECT_TRUE(Enabled("btnSearch"));
}

TEST_F(WindowSearch, SwitchingModeEmptiesTheOtherBoxButKeepsRowsAndCopy) {
  TypeAndEnter(PartBox(), "AB12");
  ASSERT_EQ(ListedRows().size(), 3U);
  DescriptionMode();
  // Entering description mode empties and disables the part-number side, moves focus to txtDesc,
  // and keeps the rows, Copy and Search as they were.
  EXPECT_TRUE(PartBox()->text().isEmpty());
  EXPECT_FALSE(Enabled("txtPartNbr"));
  EXPECT_FALSE(Enabled("lblPartNbr"));
  EXPECT_TRUE(Enabled("txtDesc"));
  EXPECT_TRUE(Enabled("lblDesc"));
  EXPECT_EQ(harness.FocusedName(), "txtDesc");
  EXPECT_EQ(ListedRows().size(), 3U);
  EXPECT_TRUE(Enabled("btnCopy"));
  EXPECT_TRUE(Enabled("btnSearch"));
  QTest::keyClicks(DescBox(), "nut");
  // Switching back to part mode discards the text typed in the description box.
  PartMode();
  EXPECT_TRUE(DescBox()->text().isEmpty());
  EXPECT_FALSE(Enabled("txtDesc"));
  EXPECT_EQ(harness.FocusedName(), "txtPartNbr");
}

TEST_F(WindowSearch, ClearResetsTheWindowButNotTheMode) {
  DescriptionMode();
  TypeAndEnter(DescBox(), "brass");
  ASSERT_FALSE(ListedRows().empty());
  QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
  EXPECT_TRUE(DescBox()->text().isEmpty());
  EXPECT_TRUE(ListedRows().empty());
  EXPECT_FALSE(Enabled("btnSearch"));
  EXPECT_FALSE(Enabled("btnCopy"));
  EXPECT_TRUE(harness.Find<QRadioButton>("optDesc")->isChecked());
  EXPECT_EQ(harness.FocusedName(), "txtDesc");
  // Clear leaves the header texts unchanged.
  EXPECT_EQ(List()->model()->headerData(2, Qt::Horizontal).toString(), "  Description");
  PartMode();
  QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
  EXPECT_EQ(harness.FocusedName(), "txtPartNbr");
}

TEST_F(WindowSearch, CopyPutsTheSelectedRowsInListOrderAsFixedWidthLines) {
  TypeAndEnter(PartBox(), "a");
  ASSERT_EQ(ListedPartNumbers(),
            (std::vector<std::string>{"AB-1234", "AB-12345-X", "AB12", "AB12 9", "ab12-x"}));
  // Rows 5 and 2 are selected in reverse order, but the copy follows list order.
  SelectRows({5, 2});
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  // AB-12345-X is longer than the designed field: both lines widen, nothing is cut.
  const std::string expected =
      "    AB-12345-X    1234.00    Washer\r\n"
      "    ab12-x           3.00    VALVE, BRASS\r\n";
  EXPECT_EQ(Clipboard(), expected);
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  EXPECT_EQ(Clipboard(), expected) << "copying twice gives the same text";
  SelectRows({1});
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  // With only row 1 selected, the widths follow that row alone.
  EXPECT_EQ(Clipboard(), "    AB-1234       12.50    Hex nut\r\n");
  SelectRows({});
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  // The button puts an empty string on the clipboard, whereas Ctrl+C with nothing selected leaves
  // the clipboard untouched.
  EXPECT_EQ(Clipboard(), "") << "nothing selected leaves the clipboard empty";
}

TEST_F(WindowSearch, CtrlASelectsEveryRowAndCtrlCCopiesOnlyWhileCopyIsEnabledAndRowsAreSelected) {
  QGuiApplication::clipboard()->setText("before");
  DescriptionMode();
  TypeAndEnter(DescBox(), "brass");
  ASSERT_EQ(harness.FocusedName(), "ListView1");
  QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
  const std::string all = Clipboard();
  // Four descriptions contain "brass", so there are four lines.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);
  // "O'Brien 1" is 9 characters: every line's first field widens to 13.
  EXPECT_TRUE(all.starts_with("    AB12            1.00    Brass valve\r\n")) << all;
  EXPECT_NE(all.find("    O'Brien 1       5.00    Écrou M8 à œil, brass\r\n"), std::string::npos)
      << all;

  // With nothing selected, the copy key leaves the clipboard alone.
  QGuiApplication::clipboard()->setText("before");
  List()->clearSelection();
  QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "before");

  QGuiApplication::clipboard()->setText("before");
  // With Copy disabled, Ctrl+C is ignored even though rows are selected.
  harness.Find("btnCopy")->setEnabled(false);
  QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "before");
}

TEST_F(WindowSearch, ALongDescriptionShowsInFullAsATooltip) {
  DescriptionMode();
  TypeAndEnter(DescBox(), QString::fromUtf8("œil"));
  // The tooltip holds the full description without the two leading blanks the cell shows.
  EXPECT_EQ(List()->model()->index(0, 2).data(Qt::ToolTipRole).toString(),
            QString::fromUtf8("Écrou M8 à œil, brass"));
}

TEST(WindowSearchLarge, AHundredThousandRowsAreListedAndCopied) {
  test_support::TempDir dir;
  std::vector<test_support::ProductRow> rows;
  for (int i = 0; i < 100000; ++i) {
    char part[16];
    // "P%06d" gives P000000 through P099999. With the terminating NUL that is 8 bytes, which fits
    // in 16.
    std::snprintf(part, sizeof part, "P%06d", i);
    rows.push_back({part, "1.00", "Bolt"});
  }
  test_support::WriteProductsFile(dir.File("Products.mdb"), rows);
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());
  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  // A lowercase "p" still matches every part, because the prefix match ignores case.
  QTest::keyClicks(box, "p");
  QTest::keyClick(box, Qt::Key_Return);
  auto* list = harness.Find<QTableView>("ListView1");
  ASSERT_EQ(list->model()->rowCount(), 100000);
  EXPECT_EQ(list->model()->index(99999, 0).data().toString(), "    P099999");
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  const std::string last = "    P099999        1.00    Bolt\r\n";
  // Every part number and price has the same width, so each copied line is the same length as the
  // last one.
  EXPECT_EQ(text.size(), 100000U * last.size());
  EXPECT_TRUE(text.ends_with(last));
}

}  // namespace
