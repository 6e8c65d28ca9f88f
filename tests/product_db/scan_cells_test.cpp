// A scan of many cells, whole or split into parts that threads share, finds
// each cell holding the needle once, and no other: the oracle looks in each
// cell on its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "product_db/indexed_table.h"

namespace {

using product_db::CellStore;
using product_db::FindText;
using product_db::ScanCells;
using product_db::ScanPart;

std::vector<std::size_t> Scan(const CellStore& cells, const std::string& needle, ScanPart part) {
  std::vector<std::size_t> hits;
  ScanCells(
      cells, needle,
      [](std::string_view t, std::string_view n, std::size_t f) { return FindText(t, n, f); },
      [&](std::size_t cell, std::string_view text) {
        EXPECT_EQ(text, cells.Get(cell).value_or("")) << "cell " << cell;
        hits.push_back(cell);
      },
      part);
  return hits;
}

TEST(ScanCells, EveryPartTogetherFindsWhatEachCellHolds) {
  std::mt19937 random(5);
  // Short cells of few letters, empty ones and none, in a store of three
  // segments: needles often run from one cell into the next, and across
  // where one part ends and the next begins.
  CellStore cells;
  std::vector<std::string> texts;
  for (int segment = 0; segment < 3; ++segment) {
    CellStore more;
    for (int i = 0; i < 700 + segment * 37; ++i) {
      std::string text(random() % 5, 'a');
      for (char& c : text) c = "abc"[random() % 3];
      const bool none = random() % 17 == 0;
      more.Add(none ? std::nullopt : std::optional<std::string_view>(text));
      texts.push_back(none ? "" : text);
    }
    cells.Append(std::move(more));
  }
  for (const std::string needle : {"a", "ab", "abc", "cab", "bbbb", "ccccc"}) {
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].find(needle) != std::string::npos) expected.push_back(i);
    }
    EXPECT_EQ(Scan(cells, needle, {0, 1}), expected) << needle;
    for (const std::size_t count : {2U, 3U, 7U}) {
      std::vector<std::size_t> together;
      for (std::size_t index = 0; index < count; ++index) {
        const std::vector<std::size_t> part = Scan(cells, needle, {index, count});
        together.insert(together.end(), part.begin(), part.end());
      }
      std::sort(together.begin(), together.end());
      EXPECT_EQ(together, expected) << needle << " in " << count << " parts";
    }
  }
}

}  // namespace
