// The note under the list tells the date of the prices in the file shown:
// the one an import records, in the designed note's form and box.
#include "search_window/prices_note.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <ctime>

#include "product_db/product_schema.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

void RecordDate(const std::string& path, const std::string& date) {
  test_support::RunSql(path, product_db::PricesDateSchemaSql() + "INSERT INTO " +
                                 std::string(product_db::kPricesDateTable) + " VALUES ('" + date +
                                 "');");
}

// Puts a new list with `date` (none when empty) in place, as an import does.
void ReplaceList(const std::string& path, const std::string& date) {
  const std::string fresh = path + ".new";
  test_support::WriteProductsFile(fresh, {{"AB-1", "1.00", "Nut"}});
  if (!date.empty()) RecordDate(fresh, date);
  std::rename(fresh.c_str(), path.c_str());
}

// Whether `note` gives the day the file was last changed, in either of the
// note's forms ("December 13, 2026" or, when that does not fit, "Dec. 13,
// 2026"): the day told by the C library, not by our code.
testing::AssertionResult NotesTheDayChanged(const std::string& note, const std::string& path) {
  struct stat s {};
  ::stat(path.c_str(), &s);
  tm local{};
  ::localtime_r(&s.st_mtime, &local);
  char month[32];
  char abbreviated[32];
  std::strftime(month, sizeof month, "%B", &local);
  std::strftime(abbreviated, sizeof abbreviated, "%b", &local);
  const std::string day_year =
      " " + std::to_string(local.tm_mday) + ", " + std::to_string(1900 + local.tm_year);
  const std::string full = "* Prices as of " + std::string(month) + day_year;
  const std::string shortened = "* Prices as of " + std::string(abbreviated) + "." + day_year;
  if (note == full || note == shortened) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "'" << note << "' is not '" << full << "'";
}

bool FitsItsBox(const QLabel* label) {
  return QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
         label->contentsRect().width();
}

TEST(PricesNote, TheDateIsWrittenOutAndShortenedOnlyWhenItWouldNotFit) {
  const auto always = [](const std::string&) { return true; };
  const auto never = [](const std::string&) { return false; };
  EXPECT_EQ(search_window::PricesNote("2026-05-04", always), "* Prices as of May 4, 2026");
  EXPECT_EQ(search_window::PricesNote("2026-09-30", always), "* Prices as of September 30, 2026");
  EXPECT_EQ(search_window::PricesNote("2026-09-30", never), "* Prices as of Sep. 30, 2026");
  EXPECT_EQ(search_window::PricesNote("2026-05-04", never), "* Prices as of May 4, 2026");
}

TEST(PricesNote, TheWindowShowsTheFilesDateInTheDesignedBox) {
  test_support::TempDir dir;
  const std::string list = dir.File("Products.mdb");
  test_support::WriteProductsFile(list, {{"AB-1", "1.00", "Nut"}});
  RecordDate(list, "2026-05-04");
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());
  auto* note = harness.Find<QLabel>("lblNote");
  EXPECT_EQ(note->text().toStdString(), "* Prices as of May 4, 2026");
  EXPECT_EQ(note->geometry().width(), 2175 / 15) << "the designed box";

  // Every month's longest date fits, written out or shortened.
  for (int month = 1; month <= 12; ++month) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", month, month == 2 ? 28 : 30);
    ReplaceList(list, date);
    auto* box = harness.Find<QLineEdit>("txtPartNbr");
    box->clear();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(note->text().startsWith("* Prices as of ")) << date;
    EXPECT_TRUE(FitsItsBox(note)) << date << ": " << note->text().toStdString();
  }

  // A list that records no date (made by the program or another tool): the
  // day it was put in place, never the designed note's date.
  ReplaceList(list, "");
  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(NotesTheDayChanged(note->text().toStdString(), list));
}

TEST(PricesNote, AnUnreadableDateGivesTheDayTheListWasPutInPlace) {
  const char* const bad[] = {
      "CREATE TABLE PriceListDate (PricesAsOf TEXT); INSERT INTO PriceListDate VALUES ('May 4');",
      "CREATE TABLE PriceListDate (PricesAsOf TEXT); INSERT INTO PriceListDate VALUES "
      "('2026-02-30');",
      "CREATE TABLE PriceListDate (PricesAsOf TEXT); INSERT INTO PriceListDate VALUES "
      "('2026-05-04'), ('2026-06-01');",  // two dates: which?
      "CREATE TABLE PriceListDate (Other TEXT); INSERT INTO PriceListDate VALUES ('2026-05-04');",
      "CREATE VIEW PriceListDate AS SELECT '2026-05-04' AS PricesAsOf;",
  };
  for (const char* sql : bad) {
    test_support::TempDir dir;
    const std::string list = dir.File("Products.mdb");
    test_support::WriteProductsFile(list, {{"AB-1", "1.00", "Nut"}});
    test_support::RunSql(list, sql);
    test_support::WindowHarness harness(dir.Path());
    ASSERT_TRUE(harness.Load()) << sql;
    EXPECT_TRUE(NotesTheDayChanged(harness.Find<QLabel>("lblNote")->text().toStdString(), list))
        << sql;
  }
}

}  // namespace
