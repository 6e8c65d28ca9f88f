// The window as designed: places, sizes, captions, tab order, start states
// and the result columns after start-up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#include "product_db/product_schema.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

// Before each test this writes a one-row product file and a recorded prices date into a fresh
// directory. It then loads the window over that directory.
class WindowLayout : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1234", "12.50", "Hex nut"}});
    // The date of the designed note, recorded as an import records it.
    test_support::RunSql(dir.File("Products.mdb"),
                         product_db::PricesDateSchemaSql() + "INSERT INTO " +
                             std::string(product_db::kPricesDateTable) + " VALUES ('2001-03-01');");
    // ASSERT_TRUE in SetUp stops the test body from running if the window fails to load.
    ASSERT_TRUE(harness.Load());
  }
  // dir is declared before harness, so it is constructed first and its path is ready for harness's
  // initializer. Members are destroyed in reverse order, so the harness goes before its directory.
  test_support::TempDir dir;
  test_support::WindowHarness harness{dir.Path()};
};

TEST_F(WindowLayout, EveryControlStandsWhereItWasDesigned) {
  // Twips / 15 = pixels; the option buttons' places are inside the frame.
  const struct {
    const char* name;
    const char* caption;
    QRect twips;
  } controls[] = {
      {"lblPartNbr", "Part Number:", {2370, 410, 975, 255}},
      {"lblDesc", "Description:", {2370, 1120, 855, 255}},
      {"Frame1", "Search By", {240, 240, 1935, 1215}},
      {"optPart", "Part Number", {360, 360, 1215, 255}},
      {"optDesc", "Description", {360, 720, 1335, 255}},
      {"txtPartNbr", "", {3360, 360, 1575, 350}},
      {"txtDesc", "", {3360, 1080, 3855, 350}},
      {"btnSearch", "Search", {7560, 1080, 1215, 375}},
      {"btnClear", "Clear", {240, 6000, 1215, 375}},
      {"ListView1", "", {240, 1920, 8535, 3855}},
      {"btnExit", "Exit", {7560, 6000, 1215, 375}},
      {"Label3", "Search Results *", {240, 1680, 1455, 255}},
      {"btnCopy", "Copy", {2520, 6000, 1215, 375}},
      {"lblNote", "* Prices as of March 1, 2001", {5040, 6120, 2175, 255}},
  };
  // The conversion rounds to the nearest pixel. For example, 2370/15 gives 158 exactly, and 350/15
  // = 23.33 gives 23.
  const auto px = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
  for (const auto& c : controls) {
    QWidget* w = harness.Find(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(),
              QRect(px(c.twips.x()), px(c.twips.y()), px(c.twips.width()), px(c.twips.height())))
        << c.name;
    // The caption comes from whichever widget kind matches. Line edits are compared by their
    // current text, so they must start empty.
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w)) caption = frame->title();
    if (auto* box = qobject_cast<QLineEdit*>(w)) caption = box->text();
    EXPECT_EQ(caption.toStdString(), c.caption) << c.name;
    // An '&' in a Qt caption would mark an access key, and none is expected.
    EXPECT_FALSE(caption.contains('&')) << "no access keys";
  }
  EXPECT_EQ(harness.Find<QRadioButton>("optPart")->parentWidget()->objectName(), "Frame1");
  // Frame1 sits at 240/15 = 16 px and optPart at 360/15 = 24 px inside it, so optPart maps to 16 +
  // 24 = 40 on both axes of the form.
  EXPECT_EQ(harness.Find<QRadioButton>("optPart")->mapTo(harness.form.Widget(), QPoint(0, 0)),
            QPoint(40, 40));
  EXPECT_EQ(harness.form.Widget()->size(), QSize(600, 431));
  EXPECT_EQ(harness.form.Widget()->windowTitle(), "Corvanta Product Search");
  EXPECT_FALSE(harness.form.Widget()->windowIcon().isNull());
}

TEST_F(WindowLayout, EveryCaptionFitsItsBoxAtTheDefaultFont) {
  // Each label's text advance must fit the label's contents rectangle at the font it actually
  // uses.
  for (QLabel* label : harness.form.Widget()->findChildren<QLabel*>()) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->objectName().toStdString();
  }
  for (QAbstractButton* button : harness.form.Widget()->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty()) continue;  // the list's corner button
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    // The style's contents sub-rectangle is the area where the text is drawn, so the check
    // excludes the radio indicator and the button frame.
    const QRect text = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), text.width())
        << button->objectName().toStdString();
    // The height check catches captions that would be clipped vertically.
    EXPECT_LE(button->fontMetrics().height(), text.height()) << button->objectName().toStdString();
  }
}

// After loading, only the part-number side is usable. Search and Copy stay greyed until there is
// text or there are rows.
TEST_F(WindowLayout, StartStateAfterLoad) {
  const struct {
    const char* name;
    bool enabled;
  } states[] = {
      {"lblPartNbr", true}, {"txtPartNbr", true}, {"lblDesc", false},  {"txtDesc", false},
      {"btnSearch", false}, {"btnCopy", false},   {"btnClear", true},  {"btnExit", true},
      {"optPart", true},    {"optDesc", true},    {"ListView1", true},
  };
  for (const auto& s : states) EXPECT_EQ(harness.Find(s.name)->isEnabled(), s.enabled) << s.name;
  EXPECT_TRUE(harness.Find<QRadioButton>("optPart")->isChecked());
  EXPECT_FALSE(harness.Find<QRadioButton>("optDesc")->isChecked());
  EXPECT_TRUE(harness.Find<QLineEdit>("txtPartNbr")->text().isEmpty());
  EXPECT_EQ(harness.Find<QTableView>("ListView1")->model()->rowCount(), 0);
  // Focus starts on the checked mode option, not on the text box.
  EXPECT_EQ(harness.FocusedName(), "optPart");
}

TEST_F(WindowLayout, ResultColumnsAfterStartUp) {
  auto& list = harness.form.Get<toolkit::ListView>("ListView1");
  // Widths are in twips and must sum to the list's designed width: 1200 + 1000 + 6335 = 8535.
  EXPECT_FLOAT_EQ(list.ColumnHeaders(1).Width(), 1200);
  EXPECT_FLOAT_EQ(list.ColumnHeaders(2).Width(), 1000);
  EXPECT_FLOAT_EQ(list.ColumnHeaders(3).Width(), 6335);
  EXPECT_FLOAT_EQ(
      list.ColumnHeaders(1).Width() + list.ColumnHeaders(2).Width() + list.ColumnHeaders(3).Width(),
      8535);
  auto* view = harness.Find<QTableView>("ListView1");
  const QAbstractItemModel* model = view->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Part Number");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "List Price");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "  Description");
  // The mask keeps only the horizontal alignment bits, so any vertical alignment set on the header
  // is ignored.
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(WindowLayout, TabOrderFollowsTheDesignSkippingWhatCannotTakeFocus) {
  // tab_walk focuses a starting control, presses Tab the given number of times, and records the
  // focused name after each press.
  const auto tab_walk = [&](const char* from, int steps) {
    harness.Find(from)->setFocus();
    std::vector<std::string> visited;
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(harness.Focused(), Qt::Key_Tab);
      visited.push_back(harness.FocusedName());
    }
    return visited;
  };
  // At start-up, txtDesc, btnSearch and btnCopy are disabled, so Tab passes over them. Focus wraps
  // from btnExit back to optPart.
  EXPECT_EQ(tab_walk("txtPartNbr", 4),
            (std::vector<std::string>{"btnClear", "ListView1", "btnExit", "optPart"}));
  EXPECT_EQ(tab_walk("optPart", 1), (std::vector<std::string>{"txtPartNbr"}));
}

}  // namespace
