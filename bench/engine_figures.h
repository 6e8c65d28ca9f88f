#pragma once

#include <memory>
#include <string>
#include <vector>

#include "product_db/engine.h"

// The engine's searches measured on a price list, on every system: against
// the plain in-memory scan of the same table and SQLite's own reading of it.
namespace bench {

// The table as the other tools see it: part numbers, folded descriptions,
// and each row's place in part-number order.
struct Table {
  std::vector<std::string> part_numbers;
  std::string folded;                  // folded descriptions, each followed by '\0'
  std::vector<std::size_t> starts;     // rows + 1
  std::vector<std::uint32_t> rank;     // row -> place in part-number order
  std::vector<std::uint32_t> by_rank;  // place -> row
};
Table LoadTable(const std::string& db_path);

// SQLite reading every value of the table once: the floor for reading it
// into memory, and the yardstick of the first search.
void SqliteFullRead(const std::string& db_path);

// All folded descriptions read once with a 16-bytes-at-a-time search for the
// first word, the others looked for in the rows it hits; the hits sorted into
// part-number order.
std::vector<std::string> PlainScan(const Table& t, const std::vector<std::string>& words);

// The part numbers our engine finds for a statement, in its order.
std::vector<std::string> Ours(product_db::Database& db, const std::string& sql);

struct EngineFigures {
  double plain_scan_two_words_ms = 0;
  double ours_two_words_ms = 0;
  // The list open, its table in memory: for what is measured next.
  std::unique_ptr<product_db::Database> db;
};

// Prints and checks: SQLite's full read; the first searches right after
// opening; reading the table into memory; two words, and a part-number
// prefix, from memory, each beside SQLite's LIKE.
EngineFigures MeasureEngine(const std::string& db_path, const Table& table, int repeats);

}  // namespace bench
