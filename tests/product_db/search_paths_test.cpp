// The in-memory search gives exactly the rows, in exactly the order, that a
// plain reading of the table with the dialect's rules gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>

#include "product_db/background_index.h"
#include "product_db/engine.h"
#include "product_db/platform_file.h"
#include "product_db/product_index.h"
#include "product_db/sqlite_db.h"
#include "tests/support/brute_like.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "text/text_fold.h"
#include "tools/catalog/demo_catalog.h"

namespace {

using test_support::ProductRow;

std::vector<ProductRow> Catalog() {
  std::vector<ProductRow> rows;
  demo_catalog::Generator generator(11);
  for (int i = 0; i < 3000; ++i) {
    const demo_catalog::Product p = generator.Next();
    rows.push_back({p.part_number, p.list_price, p.description});
  }
  // Rows that trip up a fast path: no values, ties that differ in case,
  // accents, a line break, a word that runs across the end of a description.
  rows.push_back({std::nullopt, "1.00", "no part number brass"});
  rows.push_back({"", "1.00", std::nullopt});
  rows.push_back({"AB12", "1.00", "Brass valve"});
  rows.push_back({"ab12", "2.00", "brass VALVE"});
  rows.push_back({"Ab12", "3.00", ""});
  rows.push_back({"ÉCROU-1", "4.00", "Écrou\nhexagonal bras"});
  rows.push_back({"écrou-2", "5.00", "sbrass"});
  rows.push_back({"ecrou-3", "6.00", "ecrou"});
  // Case variants beyond A-Z: the Kelvin sign and the long s fold to k and s.
  rows.push_back({"\u212A-7", "7.00", "Kelvin"});
  rows.push_back({"\u017Fab-8", "8.00", "long s"});
  rows.push_back({"AB12", "9.00", "Brass valve, the same part again"});
  // Part numbers alike in their first eight, sixteen or more bytes, in both
  // cases and in no order, more of them than are sorted by comparing them
  // whole; one part number thousands of times over; one that differs from
  // another only by a NUL at its end.
  std::mt19937 random(3);
  for (int i = 0; i < 12000; ++i) {
    std::string part =
        (i % 2 != 0 ? "Bosch-0123-4567-" : "BOSCH-0123-4567-") + std::to_string(random() % 2000);
    if (i % 7 == 0) part = "bosch-0123-4567-8901-2345-" + std::to_string(random() % 100);
    rows.push_back(
        {part, "1.00", (i % 3 != 0 ? "Bosch brass valve " : "BOSCH écrou ") + std::to_string(i)});
  }
  for (int i = 0; i < 4500; ++i) {
    rows.push_back({"SAME-PART-NUMBER", "2.00", "the same part, row " + std::to_string(i)});
  }
  rows.push_back({std::string("AB12\0", 5), "3.00", "a NUL at the end"});
  return rows;
}

// The rows a statement must give: filter with the brute-force matcher
// (written from the rules, not the engine's), then order by the
// folded part number, rows without one first, ties in table order.
std::vector<std::string> Expected(const std::vector<ProductRow>& rows, const std::string& field,
                                  const std::vector<std::string>& patterns) {
  std::vector<std::size_t> kept;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& value = field == "PartNumber" ? rows[r].part_number : rows[r].description;
    const bool all = std::all_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
      return value && test_support::BruteLike(p, *value).value_or(false);
    });
    if (all) kept.push_back(r);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    const auto key = [&](std::size_t r) {
      return rows[r].part_number ? std::optional(text::FoldCase(*rows[r].part_number))
                                 : std::nullopt;
    };
    return key(a) < key(b);
  });
  std::vector<std::string> out;
  out.reserve(kept.size());
  for (const std::size_t r : kept) {
    out.push_back(rows[r].part_number.value_or("<null>") + "|" +
                  rows[r].description.value_or("<null>"));
  }
  return out;
}

std::vector<std::string> Found(product_db::Database& db, const std::string& field,
                               const std::vector<std::string>& patterns) {
  std::string sql = "SELECT * FROM Product";
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::string quoted;
    for (const char c : patterns[i]) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    sql += i == 0 ? " WHERE " : " AND ";
    sql += field;
    sql += " LIKE '" + quoted + "'";
  }
  sql += " ORDER BY PartNumber";
  auto rs = db.OpenRecordset(sql);
  std::vector<std::string> out;
  if (rs->RecordCount() == 0) return out;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    out.push_back(std::string(rs->Field("PartNumber").value_or("<null>")) + "|" +
                  std::string(rs->Field("PartDescription").value_or("<null>")));
  }
  return out;
}

// A price list made by another tool (nothing stops a row without a part
// number), with or without an index on the part number: the searches answered
// from the file before the index is ready read it through that index, or scan
// it.
std::string PriceList(const test_support::TempDir& dir, const std::vector<ProductRow>& rows,
                      bool part_index) {
  std::string path = dir.File(part_index ? "indexed.mdb" : "plain.mdb");
  EXPECT_EQ(test_support::RunSql(path,
                                 "CREATE TABLE Product (PartNumber TEXT, D2IReference TEXT, "
                                 "ListPrice TEXT, PartDescription TEXT)" +
                                     std::string(part_index ? "; CREATE INDEX PartIndex ON Product "
                                                              "(PartNumber)"
                                                            : "")),
            "");
  test_support::InsertRows(path, rows);
  return path;
}

const std::vector<std::vector<std::string>> kPartPatterns = {{"ab12*"},
                                                             {"AB*"},
                                                             {"*"},
                                                             {"É*"},
                                                             {"e*"},
                                                             {"?b1*"},
                                                             {"[a-c]#*"},
                                                             {"*-x*"},
                                                             {"zz*"},
                                                             {"k-*"},
                                                             {"s*"},
                                                             {"[!a-z]*"},
                                                             {"ab12"},
                                                             {"AB12*", "*1*"},
                                                             {"bosch-0123-4567-1*"},
                                                             {"BOSCH-0123-4567-8901*"},
                                                             {"same-part*"}};
const std::vector<std::vector<std::string>> kWordPatterns = {{"*brass*", "*valve*"},
                                                             {"*valve*", "*brass*"},
                                                             {"*brass*", "**", "*valve*"},
                                                             {"**"},
                                                             {"*écrou*"},
                                                             {"*ÉCROU*"},
                                                             {"*bras*"},
                                                             {"*s h*"},
                                                             {"*m#*"},
                                                             {"*[!a-z]*"},
                                                             {"*nut*"},
                                                             {"*\nhex*"},
                                                             {"*brass"},
                                                             {"brass*"},
                                                             {"*ras*", "*s*"},
                                                             {"*bosch*", "*é*"},
                                                             {"*bosch é*", "*crou 1*"},
                                                             {"*o*", "*bosch*", "*VALVE 2*"},
                                                             {"*zzz*"}};

void ExpectTheRulesAnswers(product_db::Database& db, const std::vector<ProductRow>& rows,
                           const std::string& what) {
  for (const auto& patterns : kPartPatterns) {
    EXPECT_EQ(Found(db, "PartNumber", patterns), Expected(rows, "PartNumber", patterns))
        << what << ": " << patterns[0];
  }
  for (const auto& patterns : kWordPatterns) {
    EXPECT_EQ(Found(db, "PartDescription", patterns), Expected(rows, "PartDescription", patterns))
        << what << ": " << patterns[0];
  }
}

TEST(SearchPaths, EverySearchAgreesWithThePlainReadingOfTheRules) {
  test_support::TempDir dir;
  const std::vector<ProductRow> rows = Catalog();
  for (const bool part_index : {false, true}) {
    const std::string path = PriceList(dir, rows, part_index);
    const std::string file = part_index ? "with a part-number index" : "without indexes";
    // Answered from the file: the index is not made meanwhile.
    product_db::BackgroundIndex::SetStartDelay(std::chrono::hours(1));
    auto early = product_db::DBEngine().OpenDatabase(path, 4);
    ExpectTheRulesAnswers(*early, rows, "before the index is ready, " + file);
    early->Close();
    product_db::BackgroundIndex::SetStartDelay(std::chrono::milliseconds(150));
    // Answered from memory.
    auto db = product_db::DBEngine().OpenDatabase(path, 4);
    db->WaitForIndex();
    ExpectTheRulesAnswers(*db, rows, "from memory, " + file);
    db->Close();
    // A PC that cannot spare what the index reserves (Windows counts it
    // against its commit limit): no index, and every search read from the
    // file instead, the same rows.
    product_db::platform::SetMemoryLimitForTests(1 << 20);
    EXPECT_EQ(
        product_db::ProductIndex::Build(product_db::SqliteDatabase::OpenReadOnly(path), "Product"),
        nullptr);
    auto no_room = product_db::DBEngine().OpenDatabase(path, 4);
    no_room->WaitForIndex();
    ExpectTheRulesAnswers(*no_room, rows, "without room for the index, " + file);
    no_room->Close();
    product_db::platform::SetMemoryLimitForTests(std::nullopt);
    EXPECT_NE(
        product_db::ProductIndex::Build(product_db::SqliteDatabase::OpenReadOnly(path), "Product"),
        nullptr);
  }
}

// Suppliers' lists mostly come in part-number order: one that does is left
// in its order, and one that does but for a single row is sorted whole.
TEST(SearchPaths, AListInOrderAlreadyOrAlmostIsAnsweredInOrder) {
  std::vector<ProductRow> in_order = Catalog();
  std::stable_sort(in_order.begin(), in_order.end(), [](const ProductRow& a, const ProductRow& b) {
    const auto key = [](const ProductRow& r) {
      return r.part_number ? std::optional(text::FoldCase(*r.part_number)) : std::nullopt;
    };
    return key(a) < key(b);
  });
  std::vector<ProductRow> but_one = in_order;
  std::rotate(but_one.begin(), but_one.end() - 1, but_one.end());  // the last row first
  for (const auto& [rows, what] :
       {std::pair(in_order, "in order"), std::pair(but_one, "but one")}) {
    test_support::TempDir own;
    auto db = product_db::DBEngine().OpenDatabase(PriceList(own, rows, false), 4);
    db->WaitForIndex();
    ExpectTheRulesAnswers(*db, rows, std::string("from memory, ") + what);
    db->Close();
  }
}

TEST(SearchPaths, AChangeByAnotherProgramIsSeenByTheNextSearch) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"), {{"A-1", "1.00", "brass"}});
  auto db = product_db::DBEngine().OpenDatabase(dir.File("Products.mdb"), 4);
  EXPECT_EQ(Found(*db, "PartDescription", {"*brass*"}).size(), 1U);
  ASSERT_EQ(test_support::RunSql(
                dir.File("Products.mdb"),
                "INSERT INTO Product (PartNumber, PartDescription) VALUES ('A-0', 'Brass nut')"),
            "");
  EXPECT_EQ(Found(*db, "PartDescription", {"*brass*"}),
            (std::vector<std::string>{"A-0|Brass nut", "A-1|brass"}));
}

TEST(SearchPaths, ClosingWhileTheBackgroundReadRunsIsPromptAndSafe) {
  test_support::TempDir dir;
  std::vector<ProductRow> rows;
  demo_catalog::Generator generator(3);
  for (int i = 0; i < 200000; ++i) {
    const demo_catalog::Product p = generator.Next();
    rows.push_back({p.part_number, p.list_price, p.description});
  }
  test_support::WriteProductsFile(dir.File("Products.mdb"), rows);
  for (int i = 0; i < 3; ++i) {
    auto db = product_db::DBEngine().OpenDatabase(dir.File("Products.mdb"), 4);
    db->Close();
  }
  auto db = product_db::DBEngine().OpenDatabase(dir.File("Products.mdb"), 4);
  EXPECT_EQ(Found(*db, "PartNumber", {"*"}).size(), rows.size());
}

}  // namespace
