#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fixture_db.h"

// The writer that stops is a forked child: its locks go with it, as a
// program's do when it is killed. (Linux only.)
namespace test_support {

void WriterThatStops(const std::string& path, StoppedWriterMode mode) {
  if (fork() == 0) {
    sqlite3* writer = nullptr;
    sqlite3_open(path.c_str(), &writer);
    if (mode == StoppedWriterMode::kWriteAheadLog) {
      sqlite3_exec(writer,
                   "PRAGMA journal_mode = WAL; INSERT INTO Product (PartNumber) VALUES ('W-1')",
                   nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(writer, "PRAGMA cache_size = 1; BEGIN", nullptr, nullptr, nullptr);
      for (int i = 0; i < 2000; ++i) {
        sqlite3_exec(
            writer,
            "INSERT INTO Product (PartNumber, PartDescription) VALUES ('X', hex(randomblob(60)))",
            nullptr, nullptr, nullptr);
      }
    }
    _exit(0);
  }
  wait(nullptr);
}

}  // namespace test_support
