// The import's hand-over of rows from the reading thread to the writing one.
#include "price_import/writer/insert_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using price_list::InsertQueue;
using price_list::RowBatch;
using price_list::SourceRow;

// Row i: a part number, no reference on every third, an empty price on
// every fifth, and descriptions up to a few hundred bytes, so that batches
// end by their text as well as by their rows.
SourceRow RowNumber(int i) {
  SourceRow row;
  row.PartNumber() = "P-" + std::to_string(i);
  if (i % 3 != 0) row.D2IReference() = "R" + std::to_string(i * 7);
  row.ListPrice() = i % 5 == 0 ? std::string() : std::to_string(i) + ".00";
  row.Description() = std::string(static_cast<std::size_t>(i % 300), 'x') + std::to_string(i);
  return row;
}

std::string Shown(const RowBatch& batch, std::size_t r) {
  std::string shown;
  for (std::size_t c = 0; c < RowBatch::kColumns; ++c) {
    const std::optional<std::string_view> value = batch.Value(r, c);
    shown += (value ? std::string(*value) : "<none>") + "|";
  }
  return shown;
}

std::string Shown(const SourceRow& row) {
  std::string shown;
  for (const auto& value : row.values) shown += value.value_or("<none>") + "|";
  return shown;
}

TEST(InsertQueue, EveryRowArrivesOnceInTheOrderGiven) {
  constexpr int kRows = 30000;
  std::vector<std::string> arrived;
  {
    InsertQueue queue([&](const RowBatch& batch) {
      for (std::size_t r = 0; r < batch.Rows(); ++r) arrived.push_back(Shown(batch, r));
    });
    for (int i = 0; i < kRows; ++i) queue.Add(RowNumber(i));
    queue.Close();
    queue.Wait();
  }
  ASSERT_EQ(arrived.size(), static_cast<std::size_t>(kRows));
  for (int i = 0; i < kRows; ++i) ASSERT_EQ(arrived[i], Shown(RowNumber(i))) << "row " << i;
}

TEST(InsertQueue, AFailureToWriteIsRaisedInTheReadingThreadAndEndsTheWriting) {
  // The writing fails on its third batch (a disk that filled up): the
  // reading is told by its next Add or by Finish, with the failure as it
  // was raised, and no batch is written after it.
  std::atomic<int> batches = 0;
  InsertQueue queue([&](const RowBatch&) {
    if (++batches == 3) throw std::runtime_error("database or disk is full");
  });
  std::string raised;
  try {
    for (int i = 0; i < 40000; ++i) queue.Add(RowNumber(i));
    queue.Close();
    queue.Wait();
  } catch (const std::runtime_error& error) {
    raised = error.what();
  }
  EXPECT_EQ(raised, "database or disk is full");
  EXPECT_EQ(batches.load(), 3);
}

TEST(InsertQueue, WhatFollowsTheRowsRunsAfterTheLastAndItsFailureIsRaisedByWait) {
  // The indexes are built on the queue's thread after the last row, while
  // the reading thread compares the lists.
  for (const bool fails : {false, true}) {
    std::atomic<int> rows = 0;
    std::atomic<int> rows_when_then = -1;
    InsertQueue queue([&](const RowBatch& batch) { rows += static_cast<int>(batch.Rows()); });
    for (int i = 0; i < 10000; ++i) queue.Add(RowNumber(i));
    queue.Close([&] {
      rows_when_then = rows.load();
      if (fails) throw std::runtime_error("database or disk is full");
    });
    std::string raised;
    try {
      queue.Wait();
    } catch (const std::runtime_error& error) {
      raised = error.what();
    }
    EXPECT_EQ(rows_when_then.load(), 10000);
    EXPECT_EQ(raised, fails ? "database or disk is full" : "");
  }
}

TEST(InsertQueue, LeftWithoutFinishItStopsAfterTheBatchInHand) {
  // An interrupted import: the queue is dropped while the writing is a few
  // batches behind the reading; at most the batch in hand is written then.
  std::atomic<int> batches = 0;
  int written_when_dropped = 0;
  {
    InsertQueue queue([&](const RowBatch&) {
      ++batches;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    for (int i = 0; i < 100000; ++i) queue.Add(RowNumber(i));
    written_when_dropped = batches.load();
  }
  EXPECT_LE(batches.load(), written_when_dropped + 1)
      << "the queued batches were written after all";
}

}  // namespace
