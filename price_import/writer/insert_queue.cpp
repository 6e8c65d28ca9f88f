/*
 * Packs rows into RowBatch buffers and hands them to a second thread that passes each to the
 * insert function. The reading thread fills filling_, and Send moves it into queued_, blocking
 * while four are queued. Run takes batches oldest first, inserts them outside the lock and returns
 * the emptied ones to spare_. A failure on that thread is kept in failure_ and rethrown to the
 * reader.
 */
#include "price_import/writer/insert_queue.h"

#include <utility>

namespace price_list {

namespace {

// A batch is sent when it holds this many rows or this much text, and the
// reading waits while this many are queued: a few MiB at most between the
// two threads, and few enough hand-overs that they cost nothing.
constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kBatchBytes = 1 << 20;
constexpr std::size_t kQueuedBatches = 4;

}  // namespace

// All text goes into the one string, and each slot records where its value sits. After the values
// 'A' and 'BC' the slots are {0,1} and {1,2}, and a missing value is {0,-1}. Rows divides the slot
// count by kColumns.
void RowBatch::Add(const SourceRow& row) {
  for (const std::optional<std::string>& value : row.values) {
    if (value) {
      values_.push_back(
          Slot{static_cast<std::uint32_t>(text_.size()), static_cast<std::int32_t>(value->size())});
      text_ += *value;
    } else {
      values_.push_back(Slot{0, -1});
    }
  }
}

std::optional<std::string_view> RowBatch::Value(std::size_t row, std::size_t column) const {
  const Slot slot = values_[row * kColumns + column];
  if (slot.size < 0) return std::nullopt;
  return std::string_view(text_).substr(slot.start, static_cast<std::size_t>(slot.size));
}

void RowBatch::Clear() {
  text_.clear();
  values_.clear();
}

// thread_ is the last member, so everything Run uses is built before the thread starts.
InsertQueue::InsertQueue(std::function<void(const RowBatch&)> insert)
    : insert_(std::move(insert)), thread_([this] { Run(); }) {}

InsertQueue::~InsertQueue() { Stop(); }

void InsertQueue::Add(const SourceRow& row) {
  filling_.Add(row);
  if (filling_.Rows() >= kBatchRows || filling_.TextBytes() >= kBatchBytes) Send();
}

void InsertQueue::Send() {
  std::unique_lock lock(mutex_);
  // While four batches wait, the reader blocks until Run takes one or the insert fails.
  changed_.wait(lock, [&] { return stopping_ || queued_.size() < kQueuedBatches; });
  if (failure_) std::rethrow_exception(failure_);
  queued_.push_back(std::move(filling_));
  filling_ = RowBatch{};
  // A spare batch is reused in place of the empty one just made.
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

void InsertQueue::Close(std::function<void()> then) {
  if (filling_.Rows() > 0) Send();
  const std::lock_guard lock(mutex_);
  then_ = std::move(then);
  done_ = true;
  changed_.notify_all();
}

// Wait must follow Close, because Run returns only once done_ is set or it stops. Without Close,
// the join blocks unless an insert fails.
void InsertQueue::Wait() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void InsertQueue::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void InsertQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || done_ || !queued_.empty(); });
    if (stopping_) return;
    if (queued_.empty()) {  // done: every row is in
      // Queued batches are inserted before this is reached, so then_ runs after the last row.
      if (!then_) return;
      lock.unlock();
      try {
        then_();
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
      }
      return;
    }
    RowBatch batch = std::move(queued_.front());
    queued_.pop_front();
    // This wakes a Send that is waiting for room in the queue.
    changed_.notify_all();
    lock.unlock();
    try {
      insert_(batch);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      // Setting stopping_ wakes a blocked Send so that it rethrows the failure.
      stopping_ = true;
      changed_.notify_all();
      return;
    }
    batch.Clear();
    lock.lock();
    spare_.push_back(std::move(batch));
  }
}

}  // namespace price_list
