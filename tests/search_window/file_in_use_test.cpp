// Another program holds the price list while the clerk searches.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <chrono>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

TEST(FileInUse, AWriterHoldingTheFileGivesAClearMessageQuicklyAndTheSearchWorksAfterwards) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"),
                                  {{"AB-1", "1.00", "Hex nut"}, {"AB-2", "2.00", "Washer"}});
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("Products.mdb").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO Product (PartNumber) VALUES ('AB-3');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);

  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  auto* list = harness.Find<QTableView>("ListView1");
  harness.boxes.shown.clear();
  QTest::keyClicks(box, "ab");
  const auto started = std::chrono::steady_clock::now();
  QTest::keyClick(box, Qt::Key_Return);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited, std::chrono::seconds(2));
  ASSERT_EQ(harness.boxes.shown.size(), 1U);
  EXPECT_EQ(harness.boxes.shown[0].prompt, "3045\r\n\r\nCould not use '" +
                                               dir.File("Products.mdb") +
                                               "'; file already in use by another program.");
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_FALSE(harness.platform.Ended());

  sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  harness.boxes.shown.clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(harness.boxes.shown.empty());
  EXPECT_EQ(list->model()->rowCount(), 3) << "the writer's committed row is seen";
}

}  // namespace
