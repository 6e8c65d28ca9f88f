#include "product_db/create_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the stock sqlite3 shell on the file: what a user maintaining the price
// list with standard tools would see. Returns its output, errors included.
std::string Shell(const std::string& path, const std::string& sql) {
  const std::string command = "sqlite3 -batch '" + path + "' \"" + sql + "\" 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pipe != nullptr) pclose(pipe);
  return output;
}

class CreateDb : public testing::Test {
 protected:
  test_support::TempDir dir;
  std::string path = dir.File("Products.mdb");
};

TEST_F(CreateDb, MakesTheEmptyTableWithItsColumnsAndIndexes) {
  product_db::CreateEmptyProductsFile(path);
  EXPECT_EQ(
      Shell(path,
            "SELECT name, type, \\\"notnull\\\", dflt_value FROM pragma_table_info('Product')"),
      "PartNumber|TEXT|1|\n"
      "D2IReference|TEXT|0|\n"
      "ListPrice|TEXT|0|'0.00'\n"
      "PartDescription|TEXT|0|\n");
  EXPECT_EQ(
      Shell(path,
            "SELECT il.name, il.\\\"unique\\\", ii.name FROM pragma_index_list('Product') il, "
            "pragma_index_info(il.name) ii ORDER BY il.name"),
      "DescIndex|0|PartDescription\n"
      "PartIndex|0|PartNumber\n");
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM Product"), "0\n");
  EXPECT_EQ(test_support::Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});
}

TEST_F(CreateDb, TheTableKeepsItsRulesForStandardTools) {
  product_db::CreateEmptyProductsFile(path);
  const auto insert = [&](const std::string& values) {
    return Shell(
        path,
        "INSERT INTO Product (PartNumber, D2IReference, ListPrice, PartDescription) VALUES (" +
            values + ")");
  };
  const std::string ok;
  EXPECT_EQ(insert("'AB12', NULL, '1.00', 'Nut'"), ok);
  EXPECT_EQ(insert("'AB12', NULL, '2.00', 'Nut again'"), ok) << "part numbers may repeat";
  EXPECT_EQ(insert("'', NULL, NULL, NULL"), ok) << "the empty part number is allowed";
  EXPECT_NE(insert("NULL, NULL, '1.00', 'no part number'"), ok);
  EXPECT_EQ(insert("'" + std::string(40, 'P') + "', '" + std::string(30, 'R') + "', '" +
                   std::string(12, '9') + "', '" + std::string(255, 'D') + "'"),
            ok);
  EXPECT_NE(insert("'" + std::string(41, 'P') + "', NULL, NULL, NULL"), ok);
  EXPECT_NE(insert("'X', '" + std::string(31, 'R') + "', NULL, NULL"), ok);
  EXPECT_NE(insert("'X', NULL, '" + std::string(13, '9') + "', NULL"), ok);
  EXPECT_NE(insert("'X', NULL, NULL, '" + std::string(256, 'D') + "'"), ok);
  EXPECT_EQ(insert("'Écrou-" + std::string(34, 'x') + "', NULL, NULL, NULL"), ok)
      << "sizes count characters, not bytes";
  EXPECT_EQ(Shell(path,
                  "INSERT INTO Product (PartNumber) VALUES ('D'); "
                  "SELECT ListPrice FROM Product WHERE PartNumber = 'D'"),
            "0.00\n");
}

}  // namespace

namespace {

// The package's price list is a link to the shop's list elsewhere. With
// that list gone, the list is made where the link points when its folder is
// there to write in; else the link is said to point nowhere, with what to
// do. Never "Database already exists".
TEST_F(CreateDb, ALinkToAMissingListMakesItThereOrSaysWhereItPoints) {
  namespace fs = std::filesystem;
  const std::string shop = dir.File("shop");
  fs::create_directory(shop);
  fs::create_symlink(shop + "/Products.mdb", path);
  product_db::CreateEmptyProductsFile(path);
  EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM Product"), "0\n");
  EXPECT_TRUE(fs::is_regular_file(shop + "/Products.mdb"));

  // A relative link is followed from its own folder.
  fs::remove(path);
  fs::remove(shop + "/Products.mdb");
  fs::create_symlink("shop/Products.mdb", path);
  product_db::CreateEmptyProductsFile(path);
  EXPECT_TRUE(fs::is_regular_file(shop + "/Products.mdb"));

  // Its folder gone too.
  fs::remove(path);
  fs::remove_all(shop);
  fs::create_symlink(shop + "/Products.mdb", path);
  try {
    product_db::CreateEmptyProductsFile(path);
    ADD_FAILURE() << "made nothing, and said nothing";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.Number(), 3024);
    EXPECT_EQ(e.Description(), "The price list '" + path + "' is a link to '" + shop +
                                   "/Products.mdb', which is missing. Reinstall the package to "
                                   "make an empty price list there, or load a price list into it "
                                   "with corvanta-import.");
  }
  EXPECT_FALSE(fs::exists(shop));
}

}  // namespace
