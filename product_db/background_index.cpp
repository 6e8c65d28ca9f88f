/*
 * Builds one file version's product index on a worker thread started by the constructor. The
 * thread waits out the start delay unless Go comes first, then waits in Proceed until no Hold
 * lives, lowers its priority and builds. A version change or an exception gives nullptr. Ready
 * polls the result, Wait and For force it, and the destructor cancels and waits. Shared is held by
 * shared_ptr, so the thread keeps it alive on its own copy.
 */
#include "product_db/background_index.h"

#include <chrono>

#include "product_db/platform_file.h"
#include "product_db/product_schema.h"

namespace product_db {

namespace {
// Loaded by each thread as it starts waiting, so a new delay reaches indexes whose threads start
// after it is set.
std::atomic<std::chrono::milliseconds::rep> g_start_after_ms{150};
}  // namespace

void BackgroundIndex::SetStartDelay(std::chrono::milliseconds delay) {
  g_start_after_ms.store(delay.count());
}

void BackgroundIndex::Shared::Go() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  wake.notify_all();
}

bool BackgroundIndex::Shared::Proceed() const {
  std::unique_lock<std::mutex> lock(mutex);
  // Build also receives Shared as its control. Once cancel is set, this returns false even while
  // holds remain.
  wake.wait(lock, [&] { return holds == 0 || cancel.load(); });
  return !cancel.load();
}

BackgroundIndex::Hold::Hold(BackgroundIndex& index) : index_(index) {
  const std::lock_guard<std::mutex> lock(index_.shared_->mutex);
  ++index_.shared_->holds;
}

BackgroundIndex::Hold::~Hold() {
  {
    const std::lock_guard<std::mutex> lock(index_.shared_->mutex);
    --index_.shared_->holds;
  }
  index_.shared_->wake.notify_all();
}

BackgroundIndex::BackgroundIndex(const std::string& path, const FileVersion& version) {
  pending_ = std::async(std::launch::async, [path, version, shared = shared_] {
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      // Ends on the timeout or on Go, whichever comes first. Either way the thread goes on to
      // Proceed.
      shared->wake.wait_for(lock, std::chrono::milliseconds(g_start_after_ms.load()),
                            [&] { return shared->go; });
    }
    if (!shared->Proceed()) return std::shared_ptr<const ProductIndex>();
    platform::LowerThisThreadsPriority();
    try {
      return Build(path, version, *shared);
    } catch (...) {
      return std::shared_ptr<const ProductIndex>();  // the search reads the file and reports it
    }
  });
}

std::shared_ptr<const ProductIndex> BackgroundIndex::Build(const std::string& path,
                                                           const FileVersion& version,
                                                           Shared& shared) {
  // Any of the three version checks failing gives nullptr, so an index comes back only for the
  // version it was made for.
  if (SettledFileVersion(path) != version) return nullptr;
  SqliteDatabase db = SqliteDatabase::OpenReadOnly(path);
  // The connection reads the version it was made for only if the file at the
  // path was that version all along.
  if (CurrentFileVersion(path) != version) return nullptr;
  std::shared_ptr<const ProductIndex> built =
      ProductIndex::Build(db, db.ResolveTable(std::string(kProductTable)), &shared);
  if (CurrentFileVersion(path) != version) return nullptr;
  return built;
}

BackgroundIndex::~BackgroundIndex() {
  // Cancel is set before Go, so the woken thread's Proceed returns false instead of building.
  shared_->cancel.store(true);
  shared_->Go();
  if (pending_.valid()) pending_.wait();
}

void BackgroundIndex::Wait() {
  if (!pending_.valid()) return;
  shared_->Go();
  ready_ = pending_.get();
}

std::shared_ptr<const ProductIndex> BackgroundIndex::Ready() {
  // A zero wait only polls. get() leaves pending_ invalid, so ready_ keeps the result for later
  // calls.
  if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    ready_ = pending_.get();
  }
  return ready_;
}

std::shared_ptr<const ProductIndex> BackgroundIndex::For(const SqliteDatabase& db,
                                                         const std::string& table) {
  if (pending_.valid()) {
    shared_->Go();
    ready_ = pending_.get();
  }
  // The background build gave nothing (cancelled, file changed, or it threw), so the index is
  // built here on the caller's connection, with no control.
  if (!ready_) ready_ = ProductIndex::Build(db, table);
  return ready_;
}

}  // namespace product_db
