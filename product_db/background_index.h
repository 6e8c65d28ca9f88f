#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "product_db/file_version.h"
#include "product_db/product_index.h"
#include "product_db/sqlite_db.h"

namespace product_db {

// The in-memory index of one version of the file, built in the background
// with a connection of its own, at a low priority, starting a moment after
// that version was opened (so the window's start shares the machine with
// nothing) or at once when a search needs it. A build that finds the file
// changed under it gives nothing; the search then reads the file itself. A
// search that needs the index before it is ready waits for it. Destroying it
// cancels a build under way and waits for its thread.
class BackgroundIndex {
 public:
  // How long after a version is opened its background read starts (unless
  // a search needs the index sooner): 150 ms. Tests and the benchmark set it
  // to see the searches answered before the index is ready.
  static void SetStartDelay(std::chrono::milliseconds delay);

  BackgroundIndex(const std::string& path, const FileVersion& version);
  BackgroundIndex(const BackgroundIndex&) = delete;
  BackgroundIndex& operator=(const BackgroundIndex&) = delete;
  ~BackgroundIndex();

  // The index of this version if the background build has made it, without
  // waiting; nullptr while it is still being made (or gave none).
  std::shared_ptr<const ProductIndex> Ready();
  // Waits for the background build (started at once if it was waiting).
  void Wait();

  // While one of these lives, the background build waits: a search answered
  // from the file has both processors to itself.
  class Hold {
   public:
    explicit Hold(BackgroundIndex& index);
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    BackgroundIndex& index_;
  };
  // The index of this version, read through `db` (a connection to it) when
  // the background build gave none.
  std::shared_ptr<const ProductIndex> For(const SqliteDatabase& db, const std::string& table);

 private:
  // What the reading thread and the window share.
  struct Shared : ProductIndex::BuildControl {
    std::atomic<bool> cancel{false};
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    bool go = false;
    int holds = 0;
    void Go();
    bool Proceed() const override;
  };

  static std::shared_ptr<const ProductIndex> Build(const std::string& path,
                                                   const FileVersion& version, Shared& shared);

  std::shared_ptr<const ProductIndex> ready_;
  std::future<std::shared_ptr<const ProductIndex>> pending_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace product_db
