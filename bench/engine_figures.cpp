/*
 * Measures the engine's searches against two yardsticks: a plain scan over a copy of the table
 * read straight from SQLite, and SQLite's own full read and LIKE queries. LoadTable builds that
 * copy once. PlainScan returns part numbers in part-number order and Ours returns them in the
 * engine's order, and Same wants both to match row for row. MeasureEngine first times searches on
 * freshly opened lists, then opens the list it keeps, waits for its index, checks our rows against
 * the scan and times each search beside its references.
 */
#include "bench/engine_figures.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "bench/bench_report.h"
#include "bench/bench_timing.h"
#include "product_db/text_search.h"
#include "search_window/search_statement.h"
#include "text/text_fold.h"

namespace bench {

void SqliteFullRead(const std::string& db_path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Product", -1, &stmt, nullptr);
  const int columns = sqlite3_column_count(stmt);
  std::size_t bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      // Asking for each value as text converts numbers too, so every value of the table is
      // produced; sqlite3_column_bytes then gives that text's length.
      sqlite3_column_text(stmt, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (bytes == 0) std::fprintf(stderr, "the table is empty\n");
}

namespace {

// Reads every row a statement gives, on a connection of its own.
void SqliteRows(sqlite3* db, const char* sql) {
  // Steps through every row without fetching any column, so the time is SQLite finding and
  // ordering the rows.
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
}

}  // namespace

Table LoadTable(const std::string& db_path) {
  Table t;
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT PartNumber, PartDescription FROM Product ORDER BY rowid", -1,
                     &stmt, nullptr);
  // Folded part numbers, kept only to sort the rows into part-number order.
  std::vector<std::string> keys;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* pn = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* d = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    t.part_numbers.emplace_back(pn ? pn : "");
    keys.push_back(text::FoldCase(t.part_numbers.back()));
    // For descriptions folding to "nut" and "brass valve", folded becomes "nut\0brass valve\0" and
    // starts {0, 4, 16}, the last entry pushed after the loop.
    t.starts.push_back(t.folded.size());
    // A NULL description leaves an empty row: just its '\0'.
    if (d != nullptr) t.folded += text::FoldCase(d);
    t.folded.push_back('\0');
  }
  t.starts.push_back(t.folded.size());
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  t.by_rank.resize(keys.size());
  std::iota(t.by_rank.begin(), t.by_rank.end(), 0U);
  // stable_sort keeps rows with equal folded part numbers in rowid order: keys {"b","a","b"} give
  // by_rank {1,0,2}.
  std::stable_sort(t.by_rank.begin(), t.by_rank.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  t.rank.resize(keys.size());
  // rank inverts by_rank: by_rank {1,0,2} gives rank[1]=0, rank[0]=1, rank[2]=2.
  for (std::uint32_t i = 0; i < t.by_rank.size(); ++i) t.rank[t.by_rank[i]] = i;
  return t;
}

// words must hold at least one word; only words[0] is searched across the whole folded text, the
// others only inside the rows it hits.
std::vector<std::string> PlainScan(const Table& t, const std::vector<std::string>& words) {
  std::vector<std::uint32_t> hits;
  const std::string_view all(t.folded);
  std::size_t from = 0;
  std::size_t row = 0;
  while (true) {
    const std::size_t at = product_db::FindText(all, words[0], from);
    if (at == std::string_view::npos) break;
    while (t.starts[row + 1] <= at) ++row;
    // end is the position of the row's '\0'; a match running past it is not counted and the search
    // resumes one byte on.
    const std::size_t end = t.starts[row + 1] - 1;
    if (at + words[0].size() > end) {
      from = at + 1;
      continue;
    }
    const std::string_view d = all.substr(t.starts[row], end - t.starts[row]);
    const bool every = std::all_of(words.begin() + 1, words.end(), [&](const std::string& w) {
      return product_db::FindText(d, w) != std::string_view::npos;
    });
    if (every) hits.push_back(t.rank[row]);
    // Resuming at the next row's start counts each row once, however often its first word appears
    // in it.
    from = t.starts[row + 1];
  }
  // hits are places in part-number order, so sorting them and mapping each back through by_rank
  // gives part numbers in that order, ties in rowid order.
  std::sort(hits.begin(), hits.end());
  std::vector<std::string> parts;
  parts.reserve(hits.size());
  for (const std::uint32_t place : hits) parts.push_back(t.part_numbers[t.by_rank[place]]);
  return parts;
}

// A PartNumber cell with no value is read as an empty string.
std::vector<std::string> Ours(product_db::Database& db, const std::string& sql) {
  auto rs = db.OpenRecordset(sql);
  auto snapshot = rs->Snapshot();
  const std::size_t column = snapshot->RequireColumn("PartNumber");
  std::vector<std::string> parts;
  parts.reserve(snapshot->Count());
  for (std::size_t i = 0; i < snapshot->Count(); ++i)
    parts.emplace_back(snapshot->Cell(i, column).value_or(""));
  return parts;
}

namespace {

// Right after opening, before the table is in memory: the first searches,
// answered from the file, and the reading of the table, against SQLite's
// full read of it.
void FiguresRightAfterOpening(const std::string& db_path, const Table& table,
                              const std::string& two_words, const std::string& prefix) {
  // From the open to the rows.
  const double full_read = MedianMs(3, [&] { SqliteFullRead(db_path); });
  // Each full read opens and closes its own read-only connection, so its time includes the open.
  Line("SQLite full read: every value of the table once", full_read);
  const auto full_read_run = [&] { SqliteFullRead(db_path); };
  const auto first_search = [&](const std::string& sql, const std::string& what,
                                const std::vector<std::string>& reference) {
    std::vector<std::string> rows;
    const SideBySide t = SideBySideMs(
        5,
        [&] {
          // Each run opens a fresh list and closes it inside the timed run, so the search is
          // answered before the table is in memory.
          auto fresh = product_db::DBEngine().OpenDatabase(db_path, 4);
          rows = Ours(*fresh, sql);
          fresh->Close();
        },
        full_read_run);
    Same("check: first search right after opening, " + what, rows, reference);
    Line("first search right after opening, " + what, t.ours,
         Check(t.ours <= 0.5 * t.reference, "<= 0.5 x SQLite full read"));
    Compared("first search right after opening, " + what, t.ours, "SQLite full read", t.reference);
  };
  first_search(two_words, "two words (brass valve)", PlainScan(table, {"brass", "valve"}));
  {
    // This reference list has its table fully read, so the first prefix search is checked against
    // the engine's in-memory answer.
    auto reference = product_db::DBEngine().OpenDatabase(db_path, 4);
    reference->WaitForIndex();
    first_search(prefix, "part-number prefix ab12", Ours(*reference, prefix));
  }
  // From the open until the table is in memory (letting it go again is not
  // part of it).
  std::unique_ptr<product_db::Database> fresh;
  // The after hook also runs after each reference run, when fresh has already been reset; hence
  // the check before Close.
  const SideBySide read = SideBySideMs(
      3,
      [&] {
        fresh = product_db::DBEngine().OpenDatabase(db_path, 4);
        fresh->WaitForIndex();
      },
      full_read_run,
      [&] {
        if (fresh) fresh->Close();
        fresh.reset();
      });
  Line("reading the table into memory (the background work)", read.ours,
       Check(read.ours <= 1.5 * read.reference, "<= 1.5 x SQLite full read"));
  Compared("reading the table into memory", read.ours, "SQLite full read", read.reference);
}

}  // namespace

// repeats sets the runs of our in-memory searches and the plain scan; the SQLite LIKE queries are
// timed over three runs whatever repeats is.
EngineFigures MeasureEngine(const std::string& db_path, const Table& table, int repeats) {
  const int r = repeats;
  const std::string two_words = search_window::DescriptionStatement("brass valve");
  const std::string common = search_window::DescriptionStatement("nut");
  const std::string prefix = search_window::PartNumberStatement("ab12");

  FiguresRightAfterOpening(db_path, table, two_words, prefix);

  EngineFigures figures;
  // This list stays open and goes back to the caller in figures.db, its index already waited for.
  figures.db = product_db::DBEngine().OpenDatabase(db_path, 4);
  product_db::Database& db = *figures.db;
  db.WaitForIndex();

  // Correctness comes first: each search must give the plain scan's rows in the same order, an
  // upper-case accented word included.
  Same("check: brass valve", Ours(db, two_words), PlainScan(table, {"brass", "valve"}));
  Same("check: nut", Ours(db, common), PlainScan(table, {"nut"}));
  Same("check: écrou (accents and case folded)",
       Ours(db, search_window::DescriptionStatement("ÉCROU")), PlainScan(table, {"écrou"}));

  const SideBySide two = SideBySideMs(
      r, [&] { Ours(db, two_words); },
      [&] {
        PlainScan(table, {"brass", "valve"});
      });
  figures.plain_scan_two_words_ms = two.reference;
  figures.ours_two_words_ms = two.ours;
  // One raw read-only connection serves both LIKE queries; it is closed once the prefix query has
  // been timed.
  sqlite3* raw = nullptr;
  sqlite3_open_v2(db_path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const double like_two = MedianMs(3, [&] {
    // The unary + on PartNumber keeps SQLite from using an index to produce the order, so it
    // scans, filters and then sorts.
    SqliteRows(raw,
               "SELECT * FROM Product WHERE PartDescription LIKE '%brass%' AND PartDescription "
               "LIKE '%valve%' ORDER BY +PartNumber");
  });
  Line("two words (brass valve): plain in-memory scan", figures.plain_scan_two_words_ms);
  Line("two words: SQLite LIKE, scan then sort", like_two);
  // With a 10 ms plain scan, ours passes at 20 ms or less.
  Line(
      "two words: ours", figures.ours_two_words_ms,
      Check(figures.ours_two_words_ms <= 2 * figures.plain_scan_two_words_ms, "<= 2 x plain scan"));
  Compared("two words (brass valve)", figures.ours_two_words_ms, "plain in-memory scan",
           figures.plain_scan_two_words_ms);
  Compared("two words (brass valve)", figures.ours_two_words_ms, "SQLite LIKE", like_two);

  const double ours_prefix = MedianMs(r, [&] { Ours(db, prefix); });  // an absolute target
  const double like_prefix = MedianMs(3, [&] {
    SqliteRows(raw, "SELECT * FROM Product WHERE PartNumber LIKE 'ab12%' ORDER BY PartNumber");
  });
  sqlite3_close(raw);
  Line("part-number prefix ab12: SQLite LIKE", like_prefix);
  // Ours runs once more here, untimed, only to count the rows for the label.
  Line("part-number prefix ab12 (" + std::to_string(Ours(db, prefix).size()) + " rows): ours",
       ours_prefix, Check(ours_prefix <= 2.0, "<= 2 ms"));
  // The prefix search is checked against a fixed 2 ms; the LIKE time is only recorded beside it.
  Compared("part-number prefix ab12", ours_prefix, "SQLite LIKE", like_prefix);
  return figures;
}

}  // namespace bench
