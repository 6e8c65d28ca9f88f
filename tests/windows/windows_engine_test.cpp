// The engine on Windows (run under Wine): paths beyond the code page, a price
// list replaced while a window holds it open, and the file's identity and
// locks as the live pickup reads them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "base/utf8_path.h"
#include "product_db/create_db.h"
#include "product_db/engine.h"
#include "product_db/file_version.h"
#include "tests/support/error_number.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "toolkit/runtime_library.h"

namespace {

using product_db::DBEngine;
using test_support::ErrorNumberOf;

std::vector<std::string> Found(product_db::Database& db, const std::string& prefix) {
  auto rs = db.OpenRecordset("SELECT * FROM Product WHERE PartNumber LIKE '" + prefix +
                             "*' ORDER BY PartNumber");
  std::vector<std::string> found;
  if (rs->RecordCount() == 0) return found;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    found.push_back(std::string(rs->Field("PartNumber").value_or("")) + " " +
                    std::string(rs->Field("ListPrice").value_or("")));
  }
  rs->Close();
  return found;
}

std::wstring Wide(const std::string& path) { return base::Utf8Path(path).wstring(); }

// A folder whose name no single-byte code page spells: only UTF-16 reaches it.
TEST(WindowsPaths, APriceListInAFolderNamedBeyondTheCodePageIsCreatedAndRead) {
  test_support::TempDir dir;
  for (const std::string name : {"Prix été", "Preisliste März", "Цены"}) {
    const std::string folder = dir.Path() + "\\" + name;
    ASSERT_TRUE(std::filesystem::create_directory(base::Utf8Path(folder))) << name;
    const std::string path = folder + "\\Products.mdb";
    product_db::CreateEmptyProductsFile(path);
    EXPECT_EQ(toolkit::Dir(path), "Products.mdb") << name;
    test_support::InsertRows(path, {{"AB-1", "1.50", "Écrou"}});
    auto db = DBEngine().OpenDatabase(path, 4);
    EXPECT_EQ(Found(*db, "ab"), (std::vector<std::string>{"AB-1 1.50"})) << name;
    db->Close();
    // Nothing is left beside it.
    EXPECT_EQ(test_support::Listing(folder), (std::vector<std::string>{"Products.mdb"})) << name;
    // Created once: a second creation is refused, the file untouched.
    EXPECT_EQ(ErrorNumberOf([&] { product_db::CreateEmptyProductsFile(path); }), 3204) << name;
  }
}

// What corvanta-import, `copy /y` and Explorer do to the file while a window
// at the counter has it open: each succeeds, and the next search shows the
// new list.
TEST(WindowsSharing, APriceListInUseIsReplacedAndTheNextSearchShowsTheNewOne) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  const std::string next = dir.File("next.mdb");
  test_support::WriteProductsFile(next, {{"AB-1", "2.00", "Hex nut"}, {"AB-2", "3.00", "Bolt"}});
  const std::string third = dir.File("third.mdb");
  test_support::WriteProductsFile(third, {{"AB-1", "4.00", "Hex nut"}});
  test_support::WriteBytes(path, test_support::ReadBytes(path));  // dated in the past: settled
  test_support::WriteBytes(next, test_support::ReadBytes(next));
  test_support::WriteBytes(third, test_support::ReadBytes(third));

  auto db = DBEngine().OpenDatabase(path, 4);
  ASSERT_EQ(Found(*db, "ab"), (std::vector<std::string>{"AB-1 1.00"}));
  // The import's replacement: moved over the file in use.
  ASSERT_NE(::MoveFileExW(Wide(next).c_str(), Wide(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
            0)
      << "Windows error " << ::GetLastError();
  std::filesystem::last_write_time(
      base::Utf8Path(path),
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
  ::Sleep(1100);  // past the settle time of the file's change time
  EXPECT_EQ(Found(*db, "ab"), (std::vector<std::string>{"AB-1 2.00", "AB-2 3.00"}));
  // `copy /y`: the file rewritten in place, while still open.
  ASSERT_NE(::CopyFileW(Wide(third).c_str(), Wide(path).c_str(), FALSE), 0)
      << "Windows error " << ::GetLastError();
  ::Sleep(1100);
  EXPECT_EQ(Found(*db, "ab"), (std::vector<std::string>{"AB-1 4.00"}));
  db->Close();
}

TEST(WindowsFileVersion, TellsTheSameFileFromAReplacedOrRewrittenOne) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  const auto first = product_db::CurrentFileVersion(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(product_db::CurrentFileVersion(path), first) << "the same file, looked at twice";
  EXPECT_NE(first->file_id, 0U);
  EXPECT_GT(first->size, 0);

  // The same bytes written over it: its times tell.
  ::Sleep(20);
  test_support::WriteBytes(path, test_support::ReadBytes(path));
  const auto rewritten = product_db::CurrentFileVersion(path);
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_FALSE(*rewritten == *first);

  // Another file moved into its place: its identity tells.
  const std::string other = dir.File("other.mdb");
  test_support::WriteBytes(other, test_support::ReadBytes(path));
  ASSERT_NE(::MoveFileExW(Wide(other).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING), 0);
  const auto replaced = product_db::CurrentFileVersion(path);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->file_id, rewritten->file_id);

  EXPECT_FALSE(product_db::CurrentFileVersion(dir.File("missing.mdb")).has_value());
  EXPECT_FALSE(product_db::CurrentFileVersion(dir.Path()).has_value()) << "a folder";
}

// Another program writing the list holds SQLite's locks on it (LockFileEx on
// Windows): a search waits a moment, then says the list is in use.
TEST(WindowsLocks, AListAnotherProgramIsWritingIsToldAsInUse) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  test_support::WriteBytes(path, test_support::ReadBytes(path));
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(ErrorNumberOf([&] { product_db::SettledFileVersion(path); }), 3045);
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  EXPECT_EQ(ErrorNumberOf([&] { product_db::SettledFileVersion(path); }), 0);
}

}  // namespace
