// The price list at the path as it is at each search: replaced, changed in
// place, gone and back, changed while it is being read, in every state
// another program can leave it in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "base/runtime_error.h"
#include "product_db/create_db.h"
#include "product_db/direct_search.h"
#include "product_db/engine.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using product_db::DBEngine;
using test_support::ProductRow;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Sorting by PartNumber makes every comparison below independent of the order in which the engine
// reads rows.
constexpr const char* kAllInOrder = "SELECT * FROM Product ORDER BY PartNumber";

using PricedPart = std::pair<std::string, std::string>;

// Part number and price of every row of a statement, in the record set's order.
std::vector<PricedPart> Rows(product_db::Database& db, const std::string& sql = kAllInOrder) {
  auto rs = db.OpenRecordset(sql);
  std::vector<PricedPart> rows;
  // An empty record set returns here, before MoveFirst is called on a set that has no rows.
  if (rs->RecordCount() == 0) return rows;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    // A missing field becomes "", so in these comparisons a NULL price looks the same as an empty
    // one.
    rows.emplace_back(rs->Field("PartNumber").value_or(""), rs->Field("ListPrice").value_or(""));
  }
  rs->Close();
  return rows;
}

// number 0 with an empty description means the action finished without throwing
// base::RuntimeError.
struct Failure {
  long number = 0;
  std::string description;
};

// Only base::RuntimeError is caught; any other exception passes up to the test.
Failure FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::RuntimeError& error) {
    return {error.Number(), error.Description()};
  }
  return {};
}

// A new file renamed over the old one, as corvanta-import puts a price list in place.
void ReplaceWith(const std::string& path, const std::vector<ProductRow>& rows) {
  // The new file is written beside the target, so the rename stays in one folder and swaps the
  // name in a single step; anyone still holding the old file keeps its inode.
  const std::string next = path + ".next";
  test_support::WriteProductsFile(next, rows);
  ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
}

// `bytes` written over the file in place, as `dd conv=notrunc` or a copy
// program does: same inode, no lock taken. Pauses between pieces widen the
// moment in which the file is half old, half new.
void OverwriteInPlace(const std::string& path, const std::string& bytes,
                      std::chrono::microseconds pause = {}) {
  // O_WRONLY without O_TRUNC keeps the inode and the length, and every byte past bytes.size()
  // stays as it was.
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    // The last piece is whatever is left over: 150000 bytes go out as 65536, 65536 and 18928.
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    ASSERT_EQ(pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)), static_cast<ssize_t>(n));
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  close(fd);
}

// The files this process holds open whose name (as the kernel shows it, with
// " (deleted)" for one no longer in any folder) contains `part`.
std::vector<std::string> OpenFiles(const std::string& part) {
  std::vector<std::string> open_files;
  // The listing includes the iterator's own descriptor; read_symlink with an error code leaves the
  // target empty instead of throwing when an entry cannot be read.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (target.find(part) != std::string::npos) open_files.push_back(target);
  }
  return open_files;
}

TEST(LiveFile, EachSearchReadsTheFileAtThePathNow) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  auto db = DBEngine().OpenDatabase(path, 4);
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.00"}}));

  // Each step below changes the file behind the same open db, and the next Rows must show the
  // change without the database being opened again.
  ReplaceWith(path, {{"AB-1", "1.50", "Hex nut"}, {"AB-2", "2.00", "Washer"}});
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.50"}, {"AB-2", "2.00"}}))
      << "a re-imported list";

  // RunSql returns an empty string when the statement succeeds, which is what the ASSERT_EQ
  // checks.
  ASSERT_EQ(test_support::RunSql(path,
                                 "UPDATE Product SET ListPrice = '1.75' WHERE "
                                 "PartNumber = 'AB-1'"),
            "");
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.75"}, {"AB-2", "2.00"}}))
      << "changed in place after a re-import";

  // Two replacements in a row check that the engine follows the path, not the first replacement's
  // file.
  ReplaceWith(path, {{"X-1", "5.00", "Bolt"}});
  ReplaceWith(path, {{"Y-1", "6.00", "Bolt"}});
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"Y-1", "6.00"}})) << "replaced twice";
  // 'x*' must find nothing, so no row of the X-1 list is left behind in the engine.
  EXPECT_EQ(Rows(*db, "SELECT * FROM Product WHERE PartNumber LIKE 'x*' ORDER BY PartNumber"),
            std::vector<PricedPart>{});

  // An inode renamed over but still held open shows up in /proc with " (deleted)" after its name.
  EXPECT_EQ(OpenFiles(" (deleted)"), std::vector<std::string>{})
      << "nothing of a replaced file is kept open";
  db->Close();
}

TEST(LiveFile, NoFileOrABadOneEndsTheSearchAndAGoodOneBackIsReadAgain) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  auto db = DBEngine().OpenDatabase(path, 4);
  ASSERT_EQ(Rows(*db).size(), 1U);

  // Renaming the file away keeps its bytes on disk, so the failure must come from the path being
  // empty, not from the data being gone.
  ASSERT_EQ(std::rename(path.c_str(), dir.File("away.mdb").c_str()), 0);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureOf([&] { Rows(*db); }).number, 3024) << "renamed away";
  // The 900 ms lower bound is the wait the next test relies on: a list that comes back within it
  // is read instead of reported missing.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900))
      << "a list gone is waited for a moment before it is said to be gone";
  // Even while the search failed, the engine must not keep holding the renamed file.
  EXPECT_EQ(OpenFiles("away.mdb"), std::vector<std::string>{}) << "the old file let go";
  ASSERT_EQ(std::rename(dir.File("away.mdb").c_str(), path.c_str()), 0);
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.00"}})) << "renamed back";

  // A CSV named as the list must fail with 3343 instead of being read as rows.
  WriteBytes(dir.File("bad.mdb"), "PartNumber,ListPrice\nAB-9,9.99\n");
  ASSERT_EQ(std::rename(dir.File("bad.mdb").c_str(), path.c_str()), 0);
  EXPECT_EQ(FailureOf([&] { Rows(*db); }).number, 3343) << "replaced by a text file";
  // The same db recovers after both failures; a good file put back is read with no reopening.
  ReplaceWith(path, {{"AB-2", "2.00", "Washer"}});
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-2", "2.00"}})) << "a good file back";
  db->Close();
}

// A sync engine replacing the list deletes it, then renames its new file into
// place (Syncthing does): a search that lands in between waits for it and
// shows the new list, never "Could not find file".
TEST(LiveFile, AListMissingForAMomentIsWaitedFor) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  auto db = DBEngine().OpenDatabase(path, 4);
  ASSERT_EQ(Rows(*db).size(), 1U);
  // All three gaps are shorter than the wait checked in the test above, so each search should end
  // with the new row, whose price string is the gap itself.
  for (const int gone_ms : {5, 100, 400}) {
    test_support::WriteProductsFile(dir.File("new.mdb"),
                                    {{"AB-2", std::to_string(gone_ms), "New"}});
    // The old list is deleted before the thread starts, so Rows runs while the path is empty.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    std::thread sync([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(gone_ms));
      std::rename(dir.File("new.mdb").c_str(), path.c_str());
    });
    EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-2", std::to_string(gone_ms)}}))
        << "missing for " << gone_ms << " ms";
    // The thread captures gone_ms and dir by reference, so it is joined before the loop moves on.
    sync.join();
  }
  db->Close();
}

TEST(LiveFile, AFileCopiedOverInPlaceWithTheSameSizeTimesAndCountersIsSeen) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Hex nut"}});
  test_support::WriteProductsFile(dir.File("other.mdb"), {{"AB-1", "9.00", "Hex nut"}});
  const std::string other = ReadBytes(dir.File("other.mdb"));
  const std::string old = ReadBytes(path);
  // Both files hold one row whose price has the same length, so their sizes match.
  ASSERT_EQ(other.size(), old.size());
  // Bytes 24 to 27 of a SQLite header hold the file change counter; with it equal too, only the
  // row data differs between the files.
  ASSERT_EQ(other.substr(24, 4), old.substr(24, 4)) << "same change counter";

  auto db = DBEngine().OpenDatabase(path, 4);
  ASSERT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.00"}}));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  OverwriteInPlace(path, other);
  // Setting access and modification times back leaves size and mtime as they were before the copy.
  const timespec times[2] = {before.st_atim, before.st_mtim};  // as `cp -p` leaves them
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Only the content changed, yet the next search must show the new price.
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "9.00"}}));
  db->Close();
}

// Two lists of the same parts, the same size and the same header counters,
// all priced 1.00 and all priced 2.00: a read that mixed them would show both.
std::string PricedList(const std::string& path, const char* price, int rows = 60000) {
  // The rows are P-000001 to P-060000, with descriptions cycling through 40 values, so two lists
  // that differ only in a four-character price have the same layout and size.
  product_db::CreateEmptyProductsFile(path);
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rows) +
      ") INSERT INTO Product (PartNumber, ListPrice, PartDescription) "
      "SELECT printf('P-%06d', i), '" +
      price + "', 'Hex nut M' || (i % 40) FROM n";
  EXPECT_EQ(test_support::RunSql(path, sql), "");
  return ReadBytes(path);
}

TEST(LiveFile, AFileChangedWhileItIsReadIsNeverShownHalfOldHalfNew) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  const std::string ones = PricedList(dir.File("ones.mdb"), "1.00");
  const std::string twos = PricedList(dir.File("twos.mdb"), "2.00");
  ASSERT_EQ(ones.size(), twos.size());
  // A clean read has all 60000 rows and exactly one price, so any row taken from the other list
  // shows up as a second price.
  const auto one_price = [](const std::vector<PricedPart>& rows) {
    std::set<std::string> prices;
    for (const auto& row : rows) prices.insert(row.second);
    return rows.size() == 60000 && prices.size() == 1;
  };
  // The overwrite starts at different moments of the background read and of
  // the search's own read, and takes a while itself.
  for (const int delay_ms : {0, 5, 15, 30, 60, 120}) {
    for (const bool pauses : {false, true}) {
      // Each round starts again from the 1.00 list, written over whatever the round before left.
      WriteBytes(path, ones);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      auto db = DBEngine().OpenDatabase(path, 4);
      std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        // The 500 µs pauses after each 64 KiB piece stretch the moment when the file is part ones,
        // part twos.
        OverwriteInPlace(path, twos, std::chrono::microseconds(pauses ? 500 : 0));
      });
      std::vector<PricedPart> during;
      const Failure failure = FailureOf([&] { during = Rows(*db); });
      writer.join();
      if (failure.number != 0) {
        // The only failure allowed is 3045: a file changing during the read is reported, never
        // shown as a mix.
        EXPECT_EQ(failure.number, 3045) << failure.description;  // "kept changing": said, not shown
      } else {
        EXPECT_TRUE(one_price(during)) << "delay " << delay_ms << " ms: a mix of two lists";
      }
      // Once the writer has finished, the next search must read the whole 2.00 list.
      const std::vector<PricedPart> after = Rows(*db);
      EXPECT_TRUE(one_price(after) && after.front().second == "2.00") << "delay " << delay_ms;
      db->Close();
    }
  }
}

// Copy tools that pause between writes: rsync --inplace --bwlimit, dd from a
// slow share (64 KiB blocks, pauses up to 800 ms), and cp, which truncates
// the file first. Searches all the while: each answer is one list whole, or
// "kept changing"; never a mix, never a missing table or a damaged file.
TEST(LiveFile, AWriterThatPausesNeverGivesAMixOrAFalseError) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  // 8000 rows keep each search short, so many searches fit inside a single overwrite.
  constexpr int kRows = 8000;
  const std::string ones = PricedList(dir.File("ones.mdb"), "1.00", kRows);
  const std::string twos = PricedList(dir.File("twos.mdb"), "2.00", kRows);
  // Truncating first lets searches meet an empty or short file before the new bytes arrive, as cp
  // leaves it.
  for (const bool truncate_first : {false, true}) {
    for (const int pause_ms : {0, 100, 300, 800}) {
      WriteBytes(path, ones);
      auto db = DBEngine().OpenDatabase(path, 4);
      // done is atomic because the writer thread sets it while the main thread polls it.
      std::atomic<bool> done = false;
      std::thread writer([&] {
        if (truncate_first) {
          ASSERT_EQ(truncate(path.c_str(), 0), 0);
        }
        OverwriteInPlace(path, twos, std::chrono::milliseconds(pause_ms));
        done = true;
      });
      int answers = 0;
      // The searches run until the writer has finished, so with no pause the loop may run only a
      // few times.
      while (!done) {
        std::vector<PricedPart> rows;
        const Failure failure = FailureOf([&] { rows = Rows(*db); });
        if (failure.number != 0) {
          EXPECT_EQ(failure.number, 3045)
              << pause_ms << " ms" << (truncate_first ? ", truncated first" : "") << ": "
              << failure.description;
          // A "kept changing" failure is allowed, so the loop goes on to search again.
          continue;
        }
        ++answers;
        std::set<std::string> prices;
        for (const auto& row : rows) prices.insert(row.second);
        EXPECT_TRUE(rows.size() == kRows && prices.size() == 1)
            << pause_ms << " ms pauses" << (truncate_first ? ", truncated first" : "") << ": "
            << rows.size() << " rows, " << prices.size() << " prices";
      }
      writer.join();
      // After the writer has finished, a search must see all 8000 rows at 2.00.
      const std::vector<PricedPart> after = Rows(*db);
      EXPECT_EQ(after.size(), static_cast<std::size_t>(kRows));
      EXPECT_EQ(after.front().second, "2.00");
      db->Close();
    }
  }
}

// ---- the folder is left exactly as it was -------------------------------------------

std::map<std::string, std::string> FolderContents(const std::string& folder) {
  // Mapping each name to its bytes makes a before-and-after comparison catch any file added,
  // removed or changed.
  std::map<std::string, std::string> contents;
  for (const std::string& name : test_support::Listing(folder))
    contents[name] = ReadBytes(std::string(folder).append("/").append(name));
  return contents;
}

using test_support::StoppedWriterMode;
using test_support::WriterThatStops;

TEST(LiveFile, ReadingLeavesTheFolderAsItWasWhateverStateTheFileIsIn) {
  const struct Case {
    const char* what;
    std::function<void(const test_support::TempDir&)> make;
    // A nonzero value is the failure number that opening and searching must give.
    long error;         // 0: the rows are listed
    // A piece of text that the failure's description must contain.
    const char* words;  // in the message
  } cases[] = {
      {"WAL mode, no log beside it",
       [](const test_support::TempDir& dir) {
         test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1", "1.00", "Nut"}});
         test_support::RunSql(dir.File("Products.mdb"), "PRAGMA journal_mode = WAL");
       },
       0, ""},
      {"WAL mode, a writer stopped with its log and index beside it",
       [](const test_support::TempDir& dir) {
         test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1", "1.00", "Nut"}});
         WriterThatStops(dir.File("Products.mdb"), StoppedWriterMode::kWriteAheadLog);
       },
       3051, "-wal"},
      {"WAL mode, the log without its index",
       [](const test_support::TempDir& dir) {
         test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1", "1.00", "Nut"}});
         WriterThatStops(dir.File("Products.mdb"), StoppedWriterMode::kWriteAheadLog);
         // Removing the -shm index leaves only the log, so the engine must refuse instead of
         // rebuilding the index.
         fs::remove(dir.File("Products.mdb-shm"));
       },
       3051, "-wal"},
      {"an empty file with a log holding rows beside it",
       [](const test_support::TempDir& dir) {
         test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1", "1.00", "Nut"}});
         WriterThatStops(dir.File("Products.mdb"), StoppedWriterMode::kWriteAheadLog);
         fs::remove(dir.File("Products.mdb-shm"));
         // With the main file emptied, the rows exist only in the log, which must still be refused
         // and not read as an empty list.
         WriteBytes(dir.File("Products.mdb"), "");
       },
       3051, "-wal"},
      {"a rollback journal of a writer that stopped",
       [](const test_support::TempDir& dir) {
         test_support::WriteProductsFile(dir.File("Products.mdb"), {{"AB-1", "1.00", "Nut"}});
         WriterThatStops(dir.File("Products.mdb"), StoppedWriterMode::kRollbackJournal);
       },
       3051, "did not finish"},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    c.make(dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto before = FolderContents(dir.Path());
    std::size_t rows = 0;
    const Failure failure = FailureOf([&] {
      // Both the full list and a LIKE search run, so either way of reading the file must leave the
      // folder untouched.
      auto db = DBEngine().OpenDatabase(dir.File("Products.mdb"), 4);
      rows = Rows(*db).size();
      rows =
          Rows(*db, "SELECT * FROM Product WHERE PartNumber LIKE 'ab*' ORDER BY PartNumber").size();
      db->Close();
    });
    EXPECT_EQ(failure.number, c.error) << c.what << ": " << failure.description;
    // For the success case the words are "", which any description contains.
    EXPECT_NE(failure.description.find(c.words), std::string::npos) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(rows, 1U) << c.what;
    }
    // Equality means no -wal, -shm or journal file was made, removed, replayed or changed by the
    // reading.
    EXPECT_EQ(FolderContents(dir.Path()), before) << c.what;
  }
}

TEST(LiveFile, AListSwitchedToWalModeWhileOpenIsReadWithoutFilesBesideIt) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {{"AB-1", "1.00", "Nut"}});
  auto db = DBEngine().OpenDatabase(path, 4);
  ASSERT_EQ(Rows(*db).size(), 1U);
  ASSERT_EQ(test_support::RunSql(path,
                                 "PRAGMA journal_mode = WAL; INSERT INTO Product "
                                 "(PartNumber, ListPrice) VALUES ('AB-2', '2.00')"),
            "");
  const auto before = FolderContents(dir.Path());
  // The writer that switched the list to WAL mode closed last, so no log or index is left beside
  // it.
  ASSERT_EQ(before.size(), 1U) << "the writer closed and took its log with it";
  EXPECT_EQ(Rows(*db), (std::vector<PricedPart>{{"AB-1", "1.00"}, {"AB-2", "2.00"}}));
  db->Close();
  // Reading and closing must not create a log or index for a list now in WAL mode.
  EXPECT_EQ(FolderContents(dir.Path()), before);
}

// ---- files that are no price list, in their own words ---------------------------------

TEST(LiveFile, FilesThatWouldNeverEndAreRefusedAndFailuresSayWhatHappened) {
  test_support::TempDir dir;
  const auto failure_of = [&](const std::string& path) {
    return FailureOf([&] {
      auto db = DBEngine().OpenDatabase(path, 4);
      Rows(*db);
    });
  };
  // The view's recursion has no end, so reading it row by row would never stop.
  ASSERT_EQ(test_support::RunSql(dir.File("view.mdb"),
                                 "CREATE VIEW Product AS WITH RECURSIVE r(n) AS (SELECT 1 UNION "
                                 "ALL SELECT n + 1 FROM r) SELECT n AS PartNumber, n AS "
                                 "ListPrice, n AS PartDescription FROM r"),
            "");
  ASSERT_EQ(test_support::RunSql(dir.File("virtual.mdb"),
                                 "CREATE VIRTUAL TABLE Product USING fts5(PartNumber, ListPrice, "
                                 "PartDescription)"),
            "");
  // One description of 17000000 characters makes a row larger than the engine will read.
  ASSERT_EQ(test_support::RunSql(dir.File("big.mdb"),
                                 "CREATE TABLE Product (PartNumber TEXT, ListPrice TEXT, "
                                 "PartDescription TEXT); INSERT INTO Product VALUES ('AB-1', "
                                 "'1.00', printf('%.*c', 17000000, 'x'))"),
            "");

  const auto started = std::chrono::steady_clock::now();
  for (const char* name : {"view.mdb", "virtual.mdb"}) {
    const Failure refused = failure_of(dir.File(name));
    EXPECT_EQ(refused.number, 3078) << name;
    EXPECT_NE(refused.description.find("view or a virtual table"), std::string::npos) << name;
  }
  // Under two seconds for both shows that the view and the virtual table are refused before any of
  // their rows are read.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

  const Failure big = failure_of(dir.File("big.mdb"));
  EXPECT_EQ(big.number, 3049);
  EXPECT_NE(big.description.find("larger than this program reads"), std::string::npos)
      << big.description;

  // /proc/self/mem at offset 0 answers every read with EIO, as a failing disk does.
  const Failure io = failure_of("/proc/self/mem");
  // 3043 is the failure for a read the system answers with an I/O error, and its description is
  // fixed text.
  EXPECT_EQ(io.number, 3043);
  EXPECT_EQ(io.description, "Disk or network error.");
}

}  // namespace

namespace {

// Rowids anywhere in SQLite's range: the table is read in two halves by
// rowid, and the halves' bounds must neither overflow nor overlap.
TEST(RowidRange, TheHalvesCoverEveryRowidOnce) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t low, high;
    product_db::RowidHalves halves;
  } cases[] = {
      {1, 10, {1, 5, 6, 10}},
      {7, 7, {7, 7, 1, 0}},   // one row: the second half is empty
      {0, -1, {1, 0, 1, 0}},  // an empty table
      {kMin, kMax - 1, {kMin, -1, 0, kMax - 1}},
      {kMin, kMax, {kMin, -1, 0, kMax}},
      {kMax, kMax, {kMax, kMax, 1, 0}},
      {kMin, kMin, {kMin, kMin, 1, 0}},
  };
  for (const auto& c : cases) {
    // An empty half has low greater than high, as in 1 to 0; for 1 to 10 the halves are 1 to 5 and
    // 6 to 10.
    const product_db::RowidHalves h = product_db::SplitRowids(c.low, c.high);
    // At kMin to kMax the split is kMin to -1 and 0 to kMax, so the midpoint cannot come from high
    // minus low, which would overflow int64.
    EXPECT_EQ(std::tie(h.first_low, h.first_high, h.second_low, h.second_high),
              std::tie(c.halves.first_low, c.halves.first_high, c.halves.second_low,
                       c.halves.second_high))
        << c.low << " .. " << c.high;
  }
}

TEST(RowidRange, AListWithTheExtremeRowidsShowsEachRowOnce) {
  test_support::TempDir dir;
  const std::string path = dir.File("Products.mdb");
  test_support::WriteProductsFile(path, {});
  // These rowids sit at the lowest end of the range, at zero and one below the highest, so a read
  // split by rowid must handle each without overflow.
  ASSERT_EQ(test_support::RunSql(path,
                                 "INSERT INTO Product (rowid, PartNumber, ListPrice) VALUES "
                                 "(-9223372036854775808, 'A-1', '1.00'), (0, 'B-1', '2.00'), "
                                 "(9223372036854775806, 'C-1', '3.00')"),
            "");
  auto db = DBEngine().OpenDatabase(path, 4);
  const std::vector<PricedPart> all = {{"A-1", "1.00"}, {"B-1", "2.00"}, {"C-1", "3.00"}};
  EXPECT_EQ(Rows(*db), all) << "read from the file";
  // After the pause, the second read gives the same three rows; its message marks it as answered
  // from memory.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Rows(*db), all) << "read from memory";
  db->Close();
}

}  // namespace
