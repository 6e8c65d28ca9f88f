// A scan of many cells, whole or split into parts that threads share, finds
// each cell holding the needle once, and no other: the oracle looks in each
// cell on its own.
#include <gtest/gtest.h>

#include <optional>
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

// Lengths are kept in a byte a cell, with the long ones apart: a value of
// any length, none and empty read back as added, across blocks and appended
// stores, and a scan finds a needle at either end of a long one.
TEST(CellStore, EveryLengthReadsBackAsAdded) {
  std::mt19937 random(11);
  const std::size_t lengths[] = {0, 1, 15, 253, 254, 255, 256, 300, 70'000};
  CellStore cells;
  std::vector<std::optional<std::string>> added;
  for (int segment = 0; segment < 2; ++segment) {
    CellStore more;
    for (int i = 0; i < 500; ++i) {
      std::optional<std::string> value;
      if (random() % 9 != 0) {
        value = std::string(lengths[random() % std::size(lengths)], 'x');
        if (!value->empty()) value->front() = value->back() = 'y';
      }
      more.Add(value ? std::optional<std::string_view>(*value) : std::nullopt);
      added.push_back(value);
    }
    cells.Append(std::move(more));
  }
  ASSERT_EQ(cells.Size(), added.size());
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const std::optional<std::string_view> got = cells.Get(i);
    ASSERT_EQ(got.has_value(), added[i].has_value()) << "cell " << i;
    if (got) {
      EXPECT_EQ(*got, *added[i]) << "cell " << i;
    }
    if (added[i] && added[i]->find("xy") != std::string::npos) expected.push_back(i);
  }
  EXPECT_EQ(Scan(cells, "xy", {0, 1}), expected);
}
