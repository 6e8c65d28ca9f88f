// Copy when the memory it needs is not there: a message, the clipboard as it
// was, and the window goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "product_db/create_db.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

constexpr int kRows = 200000;

// The process's address space now, in bytes.
rlim_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Clicks Copy in a child process whose address space may grow by `room`
// bytes at most; the child's exit status tells what it saw: 0 the message and
// the clipboard as it was, 1 the text copied in full, anything else a fault.
int CopyWithRoom(test_support::WindowHarness& harness, rlim_t room) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{AddressSpace() + room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    harness.boxes.shown.clear();
    QTest::mouseClick(harness.Find("btnCopy"), Qt::LeftButton);
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (harness.boxes.shown.size() == 1 &&
        harness.boxes.shown[0].prompt.starts_with("Not enough memory to copy the 200000 "
                                                  "selected rows.") &&
        clipboard == "kept" && !harness.platform.Ended()) {
      _exit(0);
    }
    if (harness.boxes.shown.empty() && clipboard.count(QLatin1String("\r\n")) == kRows) _exit(1);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(CopyMemory, WithoutTheMemoryItNeedsCopySaysSoAndKeepsTheClipboard) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be used under AddressSanitizer";
#endif
  test_support::TempDir dir;
  product_db::CreateEmptyProductsFile(dir.File("Products.mdb"));
  ASSERT_EQ(test_support::RunSql(
                dir.File("Products.mdb"),
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(kRows) +
                    ") INSERT INTO Product (PartNumber, ListPrice, PartDescription) "
                    "SELECT printf('P-%07d', i), '12.50', printf('%.250c', 'x') FROM n"),
            "");
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());
  auto* box = harness.Find<QLineEdit>("txtPartNbr");
  QTest::keyClicks(box, "p");
  QTest::keyClick(box, Qt::Key_Return);
  auto* list = harness.Find<QTableView>("ListView1");
  ASSERT_EQ(list->model()->rowCount(), kRows);
  list->selectAll();
  QGuiApplication::clipboard()->setText("kept");

  // The text is about 55 MB: with 20 MB to spare it cannot be made; with
  // five times its size it can.
  const rlim_t text = kRows * 280ULL;
  EXPECT_EQ(CopyWithRoom(harness, 20ULL << 20U), 0);
  EXPECT_EQ(CopyWithRoom(harness, 5 * text), 1);
}

}  // namespace
