#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "price_import/sources/price_list_source.h"

namespace price_list {

// A few thousand rows' values in one buffer, on their way to the database.
class RowBatch {
 public:
  static constexpr std::size_t kColumns = product_db::kProductColumns.size();

  void Add(const SourceRow& row);
  std::size_t Rows() const { return values_.size() / kColumns; }
  // Row `row`'s value in column `column` (the table's order); nullopt for none.
  std::optional<std::string_view> Value(std::size_t row, std::size_t column) const;
  std::size_t TextBytes() const { return text_.size(); }
  void Clear();

 private:
  struct Slot {
    std::uint32_t start;
    std::int32_t size;  // -1: no value
  };
  std::string text_;
  std::vector<Slot> values_;
};

// Hands rows to `insert` on a thread of its own, so that reading the source
// and writing the database go on side by side. The rows reach `insert` in
// the order given. A failure of `insert` is raised again by the next Add or
// by Wait, in the reading thread.
class InsertQueue {
 public:
  explicit InsertQueue(std::function<void(const RowBatch&)> insert);
  ~InsertQueue();  // stops without waiting for the rows still queued
  InsertQueue(const InsertQueue&) = delete;
  InsertQueue& operator=(const InsertQueue&) = delete;

  void Add(const SourceRow& row);
  // No more rows: the thread goes on to `then` once the last is in, while
  // the caller goes on (Wait waits for both).
  void Close(std::function<void()> then = {});
  // Waits until every row given is in, and `then` done; raises the failure
  // of the insert or of `then`, if any.
  void Wait();

 private:
  void Send();  // the batch being filled goes into the queue
  void Run();   // the inserting thread
  void Stop();

  std::function<void(const RowBatch&)> insert_;
  std::function<void()> then_;
  RowBatch filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch> queued_;  // full batches, oldest first
  std::vector<RowBatch> spare_;  // emptied batches to fill again
  bool done_ = false;            // no more batches will come
  bool stopping_ = false;        // leave the rest (or the insert failed)
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace price_list
