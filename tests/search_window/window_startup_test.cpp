// Start-up and shutdown: the database created when missing, the emptiness
// message, files that cannot be opened, Exit and closing the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "base/runtime_error.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

using test_support::Listing;
using test_support::ReadBytes;

constexpr const char* kMissingPrompt =
    "Corvanta database is missing. Corvanta Search must be re-installed.";
constexpr const char* kMissingTitle = "Corvanta Database Initialization";

TEST(WindowStartup, AMissingDatabaseIsCreatedAndTheUserIsToldOnceBeforeTheWindowShows) {
  test_support::TempDir dir;
  test_support::WindowHarness harness(dir.Path());
  bool window_visible_during_message = true;
  harness.boxes.on_show = [&](const toolkit::MessageBoxRequest&) {
    window_visible_during_message = harness.form.Widget()->isVisible();
  };
  ASSERT_TRUE(harness.Load());
  ASSERT_EQ(harness.boxes.shown.size(), 1U);
  EXPECT_EQ(harness.boxes.shown[0].prompt, kMissingPrompt);
  EXPECT_EQ(harness.boxes.shown[0].title, kMissingTitle);
  EXPECT_EQ(harness.boxes.shown[0].buttons, toolkit::kMsgBoxOkOnly);
  EXPECT_FALSE(window_visible_during_message);
  EXPECT_TRUE(harness.form.Widget()->isVisible());
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});
  EXPECT_EQ(test_support::QueryText(dir.File("Products.mdb"), "SELECT count(*) FROM Product"), "0");
  EXPECT_EQ(harness.Find<QLabel>("lblNote")->text().toStdString(), "* No price list loaded yet");

  // Every search then finds nothing.
  harness.boxes.shown.clear();
  QTest::keyClicks(harness.Find("txtPartNbr"), "A");
  QTest::keyClick(harness.Find("txtPartNbr"), Qt::Key_Return);
  ASSERT_EQ(harness.boxes.shown.size(), 1U);
  EXPECT_EQ(harness.boxes.shown[0].title, "Part Number Search");
}

// A list that was there and holds no parts: re-installing would give the
// same empty list, so the box says how to fill it instead (same title).
TEST(WindowStartup, AnEmptyListThatWasThereSaysHowToFillIt) {
  test_support::TempDir empty_dir;
  test_support::WriteProductsFile(empty_dir.File("Products.mdb"), {});
  test_support::WindowHarness empty(empty_dir.Path());
  ASSERT_TRUE(empty.Load());
  ASSERT_EQ(empty.boxes.shown.size(), 1U);
  EXPECT_EQ(empty.boxes.shown[0].title, kMissingTitle);
  EXPECT_EQ(empty.boxes.shown[0].prompt,
            "No price list is loaded yet: " + empty_dir.File("Products.mdb") +
                " holds no parts.\r\n\r\nLoad the supplier's price list into it with "
                "corvanta-import (corvanta-import --help tells how). The next search shows its "
                "parts.");
  EXPECT_EQ(empty.Find<QLabel>("lblNote")->text().toStdString(), "* No price list loaded yet");

  test_support::TempDir full_dir;
  test_support::WriteProductsFile(full_dir.File("Products.mdb"), {{"A", "1.00", "x"}});
  test_support::WindowHarness full(full_dir.Path());
  ASSERT_TRUE(full.Load());
  EXPECT_TRUE(full.boxes.shown.empty());
}

TEST(WindowStartup, StartingOverAnExistingFileChangesNothingInIt) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"),
                                  {{"A", "1.00", "x"}, {"B", "2.00", "y"}});
  const std::string before = ReadBytes(dir.File("Products.mdb"));
  {
    test_support::WindowHarness harness(dir.Path());
    ASSERT_TRUE(harness.Load());
    QTest::keyClicks(harness.Find("txtPartNbr"), "A");
    QTest::keyClick(harness.Find("txtPartNbr"), Qt::Key_Return);
    harness.form.Widget()->close();
  }
  EXPECT_EQ(ReadBytes(dir.File("Products.mdb")), before);
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});
}

TEST(WindowStartup, AFileThatCannotBeOpenedEndsTheProgramWithTheStandardReport) {
  const struct {
    const char* what;
    std::string bytes;
    long number;
  } cases[] = {
      {"zero-length file", "", 3078},
      {"text file", "PartNumber,ListPrice\r\nAB12,1.00\r\n", 3343},
      {"random bytes", std::string(4096, '\x5A'), 3343},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    test_support::WriteBytes(dir.File("Products.mdb"), c.bytes);
    test_support::WindowHarness harness(dir.Path());
    EXPECT_FALSE(harness.Load()) << c.what;
    EXPECT_FALSE(harness.form.Widget()->isVisible()) << c.what;
    EXPECT_TRUE(harness.platform.Ended()) << c.what;
    EXPECT_EQ(harness.platform.ExitStatus(), 1) << c.what;
    ASSERT_EQ(harness.boxes.shown.size(), 1U) << c.what;
    EXPECT_TRUE(harness.boxes.shown[0].prompt.starts_with("Run-time error '" +
                                                          std::to_string(c.number) + "':\r\n\r\n"))
        << c.what << ": " << harness.boxes.shown[0].prompt;
    EXPECT_EQ(harness.boxes.shown[0].buttons, toolkit::kMsgBoxCritical);
    EXPECT_EQ(ReadBytes(dir.File("Products.mdb")), c.bytes) << c.what;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Products.mdb"}) << c.what;
  }
}

// The list of a shop's earlier program (an Access database, Jet 4 or ACE)
// where ours is expected: the box says what it is and the command that
// converts it, at start-up and at every search; the window stays usable,
// nothing is written, and once the list is converted the next search shows
// its parts.
TEST(WindowStartup, AnAccessListIsNamedWithTheWayForwardAndTheWindowStaysUsable) {
  for (const char* legacy : {"product-V2000.mdb", "product-V2007.accdb"}) {
    SCOPED_TRACE(legacy);
    test_support::TempDir dir;
    const std::string list = dir.File("Products.mdb");
    const std::string access = ReadBytes(std::string(CORVANTA_TEST_DATA) + "/legacy/" + legacy);
    test_support::WriteBytes(list, access);
    std::string said = "This price list is an Access database from an earlier program. ";
    said += "Load it with corvanta-import '" + list + "' --into '";
    said += list + "': it is converted, and the next search shows its parts.";
    test_support::WindowHarness harness(dir.Path());
    ASSERT_TRUE(harness.Load());
    EXPECT_TRUE(harness.form.Widget()->isVisible());
    EXPECT_FALSE(harness.platform.Ended());
    ASSERT_EQ(harness.boxes.shown.size(), 1U);
    EXPECT_EQ(harness.boxes.shown[0].prompt, said);
    EXPECT_EQ(harness.boxes.shown[0].title, "Corvanta Product Search");  // the standard report's
    EXPECT_EQ(harness.boxes.shown[0].buttons, toolkit::kMsgBoxCritical);
    EXPECT_EQ(harness.Find<QLabel>("lblNote")->text().toStdString(), "* No price list loaded yet");

    // A search says it again, under the search's own title, the text kept.
    harness.boxes.shown.clear();
    QTest::keyClicks(harness.Find("txtPartNbr"), "AB");
    QTest::keyClick(harness.Find("txtPartNbr"), Qt::Key_Return);
    ASSERT_EQ(harness.boxes.shown.size(), 1U);
    EXPECT_EQ(harness.boxes.shown[0].prompt, said);
    EXPECT_EQ(harness.boxes.shown[0].title, "Part Number Search");
    EXPECT_EQ(harness.Find<QLineEdit>("txtPartNbr")->text().toStdString(), "AB");
    EXPECT_EQ(ReadBytes(list), access);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});

    // Converted (here: our list put in its place), the next search finds.
    test_support::WriteProductsFile(dir.File("new.mdb"), {{"AB-100", "12.50", "Hex bolt"}});
    std::filesystem::rename(dir.File("new.mdb"), list);
    harness.boxes.shown.clear();
    QTest::keyClick(harness.Find("txtPartNbr"), Qt::Key_Return);
    EXPECT_TRUE(harness.boxes.shown.empty());
    EXPECT_EQ(harness.Find<QTableView>("ListView1")->model()->rowCount(), 1);
    harness.form.Widget()->close();
  }
}

TEST(WindowStartup, ExitClosesTheDatabaseOnceAndEndsAtOnce) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"), {{"A", "1.00", "x"}});
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());
  QTest::mouseClick(harness.Find("btnExit"), Qt::LeftButton);
  EXPECT_TRUE(harness.platform.Ended());
  EXPECT_EQ(harness.platform.ExitStatus(), 0);
  // The window going away afterwards raises no Unload: no second close, no report.
  harness.form.Widget()->close();
  EXPECT_TRUE(harness.boxes.shown.empty());
  EXPECT_THROW(harness.window.Cleanup(), base::RuntimeError);
}

TEST(WindowStartup, ClosingTheWindowClosesTheDatabaseOnce) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"), {{"A", "1.00", "x"}});
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());
  EXPECT_TRUE(harness.form.Widget()->close());
  EXPECT_FALSE(harness.form.Widget()->isVisible());
  EXPECT_TRUE(harness.boxes.shown.empty());
  EXPECT_FALSE(harness.platform.Ended());
  // The database is closed: closing it again is an error.
  EXPECT_THROW(harness.window.Cleanup(), base::RuntimeError);
}

}  // namespace
