// Whatever file stands where the price list should be, the window ends with
// the right rows or a clear report: never a crash, a hang, a silently empty
// list from a damaged file, or a change to the file or its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "tools/catalog/demo_catalog.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

constexpr int kGoodRows = 300;

// What the user saw.
struct Outcome {
  bool started = false;        // the window was shown
  std::string report;          // the first critical message, if any
  bool told_empty = false;     // the "database is missing" message
  long rows = -1;              // rows listed by the search for every part number
  bool search_failed = false;  // the search ended with an error message
};

Outcome RunWindow(const std::string& folder) {
  Outcome outcome;
  test_support::WindowHarness harness(folder);
  outcome.started = harness.Load();
  for (const auto& box : harness.boxes.shown) {
    if (box.buttons == toolkit::kMsgBoxCritical && outcome.report.empty())
      outcome.report = box.prompt;
    if (box.title == "Corvanta Database Initialization") outcome.told_empty = true;
  }
  if (!outcome.started) return outcome;
  harness.boxes.shown.clear();
  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  QTest::keyClicks(box, "*");
  QTest::keyClick(box, Qt::Key_Return);
  outcome.rows = harness.Find<QTableView>("ListView1")->model()->rowCount();
  for (const auto& shown : harness.boxes.shown) {
    if (shown.buttons != toolkit::kMsgBoxCritical) continue;
    outcome.search_failed = true;
    if (outcome.report.empty()) outcome.report = shown.prompt;
  }
  return outcome;
}

std::string GoodFile() {
  static const std::string kBytes = [] {
    test_support::TempDir dir;
    std::vector<test_support::ProductRow> rows;
    demo_catalog::Generator generator(17);
    for (int i = 0; i < kGoodRows; ++i) {
      const demo_catalog::Product p = generator.Next();
      rows.push_back({p.part_number, p.list_price, p.description});
    }
    test_support::WriteProductsFile(dir.File("Products.mdb"), rows);
    return ReadBytes(dir.File("Products.mdb"));
  }();
  return kBytes;
}

std::string Sqlite(const std::string& sql) {
  test_support::TempDir dir;
  EXPECT_EQ(test_support::RunSql(dir.File("x.mdb"), sql), "");
  return ReadBytes(dir.File("x.mdb"));
}

std::string Scribbled(std::string bytes, std::size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

TEST(DamagedFiles, EachForeignOrBrokenFileEndsInTheRightRowsOrAReport) {
  const std::string good = GoodFile();
  const std::size_t page = 4096;
  std::mt19937 random(1);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string wrong_page_count = good;
  wrong_page_count[28 + 3] =
      static_cast<char>(wrong_page_count[28 + 3] + 3);  // claims 3 more pages

  enum Expect { kRows, kReport, kEmptyTable };
  const struct {
    const char* what;
    std::string bytes;
    Expect expect;
  } cases[] = {
      {"the good file", good, kRows},
      {"zero length", "", kReport},
      {"a text file", "PartNumber,ListPrice\r\nAB-1,1.00\r\n", kReport},
      {"random bytes", noise, kReport},
      {"an SQLite file cut at 100 bytes", good.substr(0, 100), kReport},
      {"an SQLite file cut at one page", good.substr(0, page), kReport},
      {"an SQLite file cut at half", good.substr(0, good.size() / 2), kReport},
      {"a scribbled page header", Scribbled(good, page, std::string(12, '\xA5')), kReport},
      {"a scribbled file header", Scribbled(good, 16, "\x03\x01"), kReport},
      {"a header claiming more pages than the file has", wrong_page_count, kReport},
      {"an SQLite file without Product", Sqlite("CREATE TABLE Customer (Name TEXT)"), kReport},
      {"Product without its description column",
       Sqlite("CREATE TABLE Product (PartNumber TEXT, ListPrice TEXT); INSERT INTO Product VALUES "
              "('A', '1')"),
       kReport},
      {"an empty Product table",
       Sqlite("CREATE TABLE Product (PartNumber TEXT, D2IReference TEXT, "
              "ListPrice TEXT, PartDescription TEXT)"),
       kEmptyTable},
      {"a WAL-mode file",
       [&] {
         test_support::TempDir dir;
         WriteBytes(dir.File("x.mdb"), good);
         EXPECT_EQ(test_support::RunSql(dir.File("x.mdb"), "PRAGMA journal_mode = WAL"), "");
         return ReadBytes(dir.File("x.mdb"));
       }(),
       kRows},
      {"an Access file", ReadBytes(std::string(CORVANTA_TEST_DATA) + "/legacy/product-V2000.mdb"),
       kReport},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    WriteBytes(dir.File("Products.mdb"), c.bytes);
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = RunWindow(dir.Path());
    // (A file just written and shorter than its header says is waited for
    // a few seconds, as a copy still under way, before it is called damaged.)
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
    switch (c.expect) {
      case kRows:
        EXPECT_TRUE(outcome.started) << c.what << ": " << outcome.report;
        EXPECT_EQ(outcome.rows, kGoodRows) << c.what;
        break;
      case kReport:
        EXPECT_FALSE(outcome.report.empty()) << c.what;
        EXPECT_FALSE(outcome.started && outcome.rows > 0 && !outcome.search_failed) << c.what;
        break;
      case kEmptyTable:
        EXPECT_TRUE(outcome.told_empty) << c.what;
        break;
    }
    EXPECT_FALSE(outcome.told_empty && c.expect != kEmptyTable) << c.what << ": silently empty";
    EXPECT_EQ(ReadBytes(dir.File("Products.mdb")), c.bytes) << c.what;
    EXPECT_EQ(test_support::Listing(dir.Path()), std::vector<std::string>{"Products.mdb"})
        << c.what;
  }
}

TEST(DamagedFiles, NotAFileAtAll) {
  {  // a folder named Products.mdb
    test_support::TempDir dir;
    fs::create_directory(dir.File("Products.mdb"));
    const Outcome outcome = RunWindow(dir.Path());
    EXPECT_FALSE(outcome.started);
    EXPECT_FALSE(outcome.report.empty());
    EXPECT_TRUE(fs::is_directory(dir.File("Products.mdb")));
    EXPECT_TRUE(fs::is_empty(dir.File("Products.mdb")));
  }
  {  // a link into a folder that is not there: said so, nothing created
    test_support::TempDir dir;
    ASSERT_EQ(symlink(dir.File("gone/Products.mdb").c_str(), dir.File("Products.mdb").c_str()), 0);
    const Outcome outcome = RunWindow(dir.Path());
    EXPECT_FALSE(outcome.started);
    EXPECT_FALSE(outcome.report.empty());
    EXPECT_FALSE(fs::exists(dir.File("gone")));
    EXPECT_EQ(test_support::Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});
  }
}

// A thousand files, each the good file with a few bytes changed at random
// (seeded, so a failure can be replayed by its number).
TEST(DamagedFiles, AThousandMutantsOfAGoodFile) {
  const std::string good = GoodFile();
  // All written first: a file changed only a moment ago is read once it has
  // settled, and a thousand such waits would only slow the test.
  std::vector<std::unique_ptr<test_support::TempDir>> dirs;
  std::vector<std::string> mutants;
  for (int seed = 0; seed < 1000; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // Mostly in the first pages, where the headers and the b-tree pages are.
      const std::size_t at =
          random() % 3 == 0 ? random() % bytes.size()
                            : random() % std::min<std::size_t>(bytes.size(), std::size_t{3} * 4096);
      bytes[at] = static_cast<char>(random());
    }
    dirs.push_back(std::make_unique<test_support::TempDir>());
    WriteBytes(dirs.back()->File("Products.mdb"), bytes);
    mutants.push_back(std::move(bytes));
  }
  int reports = 0;
  int listed = 0;
  for (int seed = 0; seed < 1000; ++seed) {
    const test_support::TempDir& dir = *dirs[static_cast<std::size_t>(seed)];
    const std::string& bytes = mutants[static_cast<std::size_t>(seed)];
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = RunWindow(dir.Path());
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "mutant " << seed;
    EXPECT_FALSE(outcome.told_empty) << "mutant " << seed << " looks like an empty price list";
    if (outcome.started && !outcome.search_failed) {
      EXPECT_GT(outcome.rows, 0) << "mutant " << seed << " lists nothing without a word";
      ++listed;
    } else {
      EXPECT_FALSE(outcome.report.empty()) << "mutant " << seed;
      ++reports;
    }
    ASSERT_EQ(ReadBytes(dir.File("Products.mdb")), bytes) << "mutant " << seed;
    ASSERT_EQ(test_support::Listing(dir.Path()), std::vector<std::string>{"Products.mdb"})
        << "mutant " << seed;
  }
  std::printf("1000 mutants: %d listed rows, %d ended in a report\n", listed, reports);
}

}  // namespace
