/*
 * Opens a small products file written before each test and checks search through the engine's
 * record sets. `LIKE` uses '*' as its wildcard and ignores case, several words are joined with
 * AND, and `ORDER BY PartNumber` sorts by the folded part number. Errors come back as engine error
 * numbers. The file also checks that opening and reading change no bytes on disk, that a change
 * another program left unfinished stops the open, and how files that are not price lists are
 * refused.
 */
#include "product_db/engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/runtime_error.h"
#include "tests/support/error_number.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"

namespace {

using product_db::DBEngine;
using test_support::ErrorNumberOf;

// The part numbers of a statement's rows, in the record set's order.
std::vector<std::string> PartNumbers(product_db::Database& db, const std::string& sql) {
  // An empty set returns before any walk, so `MoveFirst` and `Close` are called only on sets that
  // have rows.
  auto rs = db.OpenRecordset(sql);
  std::vector<std::string> found;
  if (rs->RecordCount() == 0) return found;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    // A part number with no value shows as "<null>".
    found.emplace_back(rs->Field("PartNumber").value_or("<null>"));
  }
  rs->Close();
  return found;
}

// `SetUp` rewrites the eight rows before each test. They mix case, hyphens, accents, an
// apostrophe, "%" and "[", a row with no price or description, and one with an empty description.
class Engine : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(path_, {
                                               {"ab12-x", "3.00", "Brass valve"},
                                               {"AB12", "1.00", "VALVE, BRASS"},
                                               {"Zeta", "9.00", "Écrou M8"},
                                               {"AB-12", "2.00", "brass valves, écrou"},
                                               {"ab120", std::nullopt, std::nullopt},
                                               {"O'Brien 1", "5.00", "Fitting 100% [brass]"},
                                               {"é-part", "7.00", "ecrou"},
                                               {"1-ring", "0.50", ""},
                                           });
  }

  // `dir_` has to be declared before `path_`, since members are built in declaration order and
  // `path_`'s initializer calls `dir_.File`.
  test_support::TempDir dir_;
  std::string path_ = dir_.File("Products.mdb");
};

TEST_F(Engine, PrefixSearchIgnoresCaseAndSortsByFoldedPartNumber) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  // 'ab12*' matches AB12, ab12-x and ab120 but not AB-12. The folded order puts "ab12" before
  // "ab12-x" before "ab120", since '-' comes before '0'.
  EXPECT_EQ(PartNumbers(*db,
                        "SELECT * FROM Product WHERE PartNumber LIKE 'ab12*' ORDER BY "
                        "PartNumber"),
            (std::vector<std::string>{"AB12", "ab12-x", "ab120"}));
  // "ab-12" sorts before "ab12" because '-' comes before '1', and "é-part" comes after "zeta":
  // folding changes case but does not remove accents.
  EXPECT_EQ(PartNumbers(*db, "SELECT * FROM Product ORDER BY PartNumber"),
            (std::vector<std::string>{"1-ring", "AB-12", "AB12", "ab12-x", "ab120", "O'Brien 1",
                                      "Zeta", "é-part"}));
}

TEST_F(Engine, DescriptionWordsAllMatchAnywhereAndNullNeverMatches) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  const auto words = [&](const std::string& where) {
    return PartNumbers(*db, "SELECT * FROM Product WHERE " + where + " ORDER BY PartNumber");
  };
  const std::vector<std::string> brass_valve{"AB-12", "AB12", "ab12-x"};
  // Each word is its own LIKE, and the result does not depend on their order; "valves" and "VALVE"
  // both contain "valve" once case is ignored.
  EXPECT_EQ(words("PartDescription LIKE '*brass*' AND PartDescription LIKE '*valve*'"),
            brass_valve);
  EXPECT_EQ(words("PartDescription LIKE '*valve*' AND PartDescription LIKE '*brass*'"),
            brass_valve);
  // "écrou" matches "Écrou M8" by case but not "ecrou": an accented letter stays a different
  // letter.
  EXPECT_EQ(words("PartDescription LIKE '*écrou*'"), (std::vector<std::string>{"AB-12", "Zeta"}));
  // '**' matches every non-null description, the empty one of "1-ring" included, so only ab120 is
  // left out: 7 of 8.
  EXPECT_EQ(words("PartDescription LIKE '**'").size(), 7U);  // every row with a value
  // '%' is a literal character here, and "[[]" stands for one literal '['.
  EXPECT_EQ(words("PartDescription LIKE '*100%*'"), (std::vector<std::string>{"O'Brien 1"}));
  EXPECT_EQ(words("PartDescription LIKE '*[[]brass]*'"), (std::vector<std::string>{"O'Brien 1"}));
  EXPECT_EQ(words("PartNumber LIKE 'O''Brien*'"), (std::vector<std::string>{"O'Brien 1"}));
}

TEST_F(Engine, FieldsGiveStoredTextAndNoValueAsNullopt) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  auto rs =
      db->OpenRecordset("SELECT * FROM Product WHERE PartNumber LIKE 'ab120*' ORDER BY PartNumber");
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  EXPECT_EQ(rs->Field("partnumber"), "ab120");
  EXPECT_FALSE(rs->Field("ListPrice").has_value());
  EXPECT_FALSE(rs->Field("PartDescription").has_value());
  // An unknown field gives 3265, and moving past the end gives 3021.
  EXPECT_EQ(ErrorNumberOf([&] { rs->Field("Nope"); }), 3265);
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), 3021);
}

TEST_F(Engine, RefusedStatementsAndPatternsAreEngineErrors) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  const struct {
    const char* sql;
    long number;
  } cases[] = {
      {"SELECT * FROM Product WHERE PartNumber LIKE 'a[bc*' ORDER BY PartNumber", 3075},
      {"SELECT * FROM Product WHERE PartNumber LIKE '[z-a]*' ORDER BY PartNumber", 3075},
      {"SELECT * FROM Product WHERE PartNumber LIKE 'O'Brien*' ORDER BY PartNumber", 3075},
      {"SELECT * FROM Nothing", 3078},
      {"SELECT * FROM Product WHERE Colour LIKE '*'", 3061},
      {"SELECT * FROM Product ORDER BY Colour", 3061},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { db->OpenRecordset(c.sql); }), c.number) << c.sql;
  }
}

TEST_F(Engine, ManyWordsAndLongPatternsStayWithinSQLitesLimits) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  // 40,000 blanks: 40,001 conditions, each '**'.
  std::string sql = "SELECT * FROM Product WHERE PartDescription LIKE '**'";
  for (int i = 0; i < 40000; ++i) sql += " AND PartDescription LIKE '**'";
  EXPECT_EQ(PartNumbers(*db, sql + " ORDER BY PartNumber").size(), 7U);
  const std::string long_word(100000, 'x');
  EXPECT_TRUE(PartNumbers(*db, "SELECT * FROM Product WHERE PartDescription LIKE '*" + long_word +
                                   "*' ORDER BY PartNumber")
                  .empty());
}

TEST_F(Engine, RecordCountRightAfterOpeningTellsEmptyFromNonEmpty) {
  auto db = DBEngine().OpenDatabase(path_, 4);
  auto rs = db->OpenRecordset("SELECT * FROM Product");
  // Right after opening, only "at least one" is asserted; walking the set gives the exact 8.
  EXPECT_GE(rs->RecordCount(), 1);
  long walked = 0;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) ++walked;
  EXPECT_EQ(walked, 8);
  // The rows are deleted through another connection while `db` is still open; a set opened
  // afterwards has to see none.
  ASSERT_EQ(test_support::RunSql(path_, "DELETE FROM Product"), "");
  auto empty = db->OpenRecordset("SELECT * FROM Product");
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_TRUE(empty->Eof());
}

TEST_F(Engine, OpeningAndSearchingNeverChangesTheFile) {
  // Both the bytes and the folder listing are compared, so even a journal or side file left behind
  // counts as a change.
  const std::string before = test_support::ReadBytes(path_);
  const auto listing = test_support::Listing(dir_.Path());
  {
    auto db = DBEngine().OpenDatabase(path_, 4);
    PartNumbers(*db,
                "SELECT * FROM Product WHERE PartDescription LIKE '*brass*' ORDER BY PartNumber");
    db->Close();
  }
  EXPECT_EQ(test_support::ReadBytes(path_), before);
  EXPECT_EQ(test_support::Listing(dir_.Path()), listing);
}

TEST(EngineOpen, AChangeAnotherProgramLeftUnfinishedIsToldAndLeftAlone) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"A-1", "1.00", "Hex nut"}});
  // A writer that stops in the middle of a change leaves its journal behind.
  test_support::WriterThatStops(path, test_support::StoppedWriterMode::kRollbackJournal);
  // The journal left by the stopped writer; opening has to refuse with 3051 and leave both files
  // byte for byte as they were, not roll the change back.
  ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
  const std::string file = test_support::ReadBytes(path);
  const std::string journal = test_support::ReadBytes(path + "-journal");
  try {
    DBEngine().OpenDatabase(path, 4);
    FAIL() << "opened a file with an unfinished change";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 3051);
    EXPECT_NE(error.Description().find("did not finish"), std::string::npos) << error.Description();
  }
  EXPECT_EQ(test_support::ReadBytes(path), file);
  EXPECT_EQ(test_support::ReadBytes(path + "-journal"), journal);
}

TEST(EngineOpen, FilesThatAreNotPriceListsAreEngineErrors) {
  test_support::TempDir dir;
  const auto open_error = [&](const std::string& path) {
    return ErrorNumberOf([&] {
      auto db = DBEngine().OpenDatabase(path, 4);
      db->OpenRecordset("SELECT * FROM Product");
    });
  };
  test_support::WriteBytes(dir.File("empty.mdb"), "");
  test_support::WriteBytes(dir.File("text.mdb"), "PartNumber,ListPrice\nAB12,1.00\n");
  std::filesystem::create_directory(dir.File("folder.mdb"));
  test_support::RunSql(dir.File("other.mdb"), "CREATE TABLE Customer (Name TEXT)");
  test_support::WriteBytes(dir.File("cut.mdb"),
                           test_support::ReadBytes(dir.File("other.mdb")).substr(0, 100));

  // A missing file gives 3024, text 3343, a folder 3051, a database without a Product table 3078;
  // a file cut to 100 bytes has only to fail.
  EXPECT_EQ(open_error(dir.File("missing.mdb")), 3024);
  EXPECT_EQ(open_error(dir.File("empty.mdb")), 3078);  // an empty file holds no table
  EXPECT_EQ(open_error(dir.File("text.mdb")), 3343);
  EXPECT_EQ(open_error(dir.File("folder.mdb")), 3051);
  EXPECT_EQ(open_error(dir.File("other.mdb")), 3078);
  EXPECT_NE(open_error(dir.File("cut.mdb")), 0);
  EXPECT_EQ(test_support::ReadBytes(dir.File("empty.mdb")), "");  // nothing written into it
}

}  // namespace
