// Another program holds the price list while the clerk searches.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <chrono>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

// Another program writing the price list: a child process that opens it,
// runs `sql`, tells the parent, and ends its transaction when told to.
class WriterProcess {
 public:
  // Two pipes link the processes: the child reports on `ready` whether its statements ran, and
  // reads its ending order from `go`. If either pipe cannot be made, the constructor returns with
  // `started_` false and `go_` at -1, so `End` does nothing.
  WriterProcess(const std::string& path, const std::string& sql) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    // The child opens the file on its own connection and reports 'y' only when both the open and
    // the statements succeed. Because `sql` holds no COMMIT, a `BEGIN EXCLUSIVE` in it keeps the
    // lock after `sqlite3_exec` returns.
    if (pid_ == 0) {
      sqlite3* writer = nullptr;
      char result =
          sqlite3_open(path.c_str(), &writer) == SQLITE_OK &&
                  sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
              ? 'y'
              : 'n';
      (void)!write(ready[1], &result, 1);
      // This blocks until the parent writes. If the parent closes the pipe without writing, `read`
      // returns nothing, `end` stays 0, and the transaction is rolled back.
      char end = 0;
      (void)!read(go[0], &end, 1);
      sqlite3_exec(writer, end == 'c' ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(writer);
      // `_exit` ends the forked copy of the test process without running its exit handlers or
      // flushing its stdio buffers.
      _exit(0);
    }
    // The parent closes the ends it does not use. If the child exits without reporting, the read
    // below then sees end-of-file instead of blocking.
    close(ready[1]);
    close(go[0]);
    char result = 0;
    // Waiting for the child's report means that on success the lock is already held when the
    // constructor returns.
    started_ = read(ready[0], &result, 1) == 1 && result == 'y';
    close(ready[0]);
    go_ = go[1];
  }
  // A writer the test never ended is rolled back. `End` clears `go_`, so a second call does
  // nothing.
  ~WriterProcess() { End('r'); }
  bool Started() const { return started_; }
  // 'c' commits, 'r' rolls back.
  void End(char how) {
    if (go_ < 0) return;
    (void)!write(go_, &how, 1);
    close(go_);
    go_ = -1;
    // Waiting for the child means its connection is closed and the lock released before the
    // caller's next step.
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool started_ = false;
};

TEST(FileInUse, AWriterHoldingTheFileGivesAClearMessageQuicklyAndTheSearchWorksAfterwards) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"),
                                  {{"AB-1", "1.00", "Hex nut"}, {"AB-2", "2.00", "Washer"}});
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());

  // The insert adds a third "AB" row, seen only after a commit. The exclusive lock stays in place
  // until `End`.
  WriterProcess writer(dir.File("Products.mdb"),
                       "BEGIN EXCLUSIVE; INSERT INTO Product (PartNumber) VALUES ('AB-3');");
  ASSERT_TRUE(writer.Started());

  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  auto* list = harness.Find<QTableView>("ListView1");
  harness.boxes.shown.clear();
  QTest::keyClicks(box, "ab");
  const auto started = std::chrono::steady_clock::now();
  QTest::keyClick(box, Qt::Key_Return);
  const auto waited = std::chrono::steady_clock::now() - started;
  // The search must give up quickly instead of waiting for the lock to clear.
  EXPECT_LT(waited, std::chrono::seconds(2));
  ASSERT_EQ(harness.boxes.shown.size(), 1U);
  EXPECT_EQ(harness.boxes.shown[0].prompt, "3045\r\n\r\nCould not use '" +
                                               dir.File("Products.mdb") +
                                               "'; file already in use by another program.");
  EXPECT_EQ(list->model()->rowCount(), 0);
  // The error must leave the program running.
  EXPECT_FALSE(harness.platform.Ended());

  writer.End('c');
  harness.boxes.shown.clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(harness.boxes.shown.empty());
  // Three rows: the two written at the start plus AB-3, committed by `End('c')`.
  EXPECT_EQ(list->model()->rowCount(), 3) << "the writer's committed row is seen";
}

}  // namespace
