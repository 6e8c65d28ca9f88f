// The import in a folder other users can write (a shared folder without the
// sticky bit), and with targets that are not plain files. Another user's
// process races links and renames onto every name the import uses; no file
// outside the import's own may change owner or mode, and the price list is
// the import's or the old one, never another's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/catalog/demo_catalog.h"

namespace {

using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ToolRun;
using test_support::WriteBytes;

ToolRun Import(const std::string& source, const std::string& into) {
  return RunCommand(test_support::ImportCommand() + " " + source + " --into " + into +
                    " --accept-changes");
}

// Another user (nobody) trying, for `seconds`, to turn the import's files
// into links to `secret`, or to move them and put its own in their place.
pid_t StartAttacker(const std::string& folder, const std::string& secret, int seconds) {
  const std::string script =
      "import os, sys, time\n"
      "folder, secret, end = sys.argv[1], sys.argv[2], time.time() + float(sys.argv[3])\n"
      "while time.time() < end:\n"
      "    for name in os.listdir(folder):\n"
      "        if '.import' not in name or name.endswith('.moved'): continue\n"
      "        path = os.path.join(folder, name)\n"
      "        for attempt in (lambda: os.symlink(secret, os.path.join(path, 'Products.mdb')),\n"
      "                        lambda: os.rename(path, path + '.moved'),\n"
      "                        lambda: os.symlink(secret, path),\n"
      "                        lambda: os.mkdir(path, 0o777)):\n"
      "            try: attempt()\n"
      "            except OSError: pass\n";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
          "/usr/bin/python3", "-c", script.c_str(), folder.c_str(), secret.c_str(),
          std::to_string(seconds).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(SharedFolder, AnotherUserRacingLinksGainsNothing) {
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "links and other users' races are Linux's";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to import as root and attack as nobody";
  test_support::TempDir dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);  // writable by all, no sticky bit
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string secret = dir.File("secret");
  WriteBytes(secret, "root's own");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string source = dir.File("list.csv");
  {
    std::ofstream csv(source, std::ios::binary);
    demo_catalog::WriteCsv(csv, 30000);
  }
  const std::string target = shared + "/Products.mdb";
  test_support::WriteProductsFile(target, {{"OLD-1", "1.00", "The old list"}});
  const pid_t attacker = StartAttacker(shared, secret, 60);
  int imported = 0;
  for (int i = 0; i < 6; ++i) {
    const ToolRun run = Import(source, target);
    if (run.status == 0) ++imported;
    EXPECT_TRUE(run.status == 0 || run.output.find("Nothing was imported") != std::string::npos)
        << run.output;
    struct stat list {};
    ASSERT_EQ(lstat(target.c_str(), &list), 0);
    EXPECT_TRUE(S_ISREG(list.st_mode)) << "the price list is a file of its own";
    EXPECT_EQ(list.st_uid, 0U) << "and the import's";
  }
  kill(attacker, SIGKILL);
  waitpid(attacker, nullptr, 0);
  struct stat s {};
  ASSERT_EQ(stat(secret.c_str(), &s), 0);
  EXPECT_EQ(s.st_uid, 0U);
  EXPECT_EQ(s.st_mode & 07777, 0600U);
  EXPECT_EQ(ReadBytes(secret), "root's own");
  EXPECT_GT(imported, 0) << "the attack should not stop every import";
  EXPECT_EQ(test_support::QueryText(target, "SELECT count(*) FROM Product"), "30000");
}

TEST(SharedFolder, ALinkIsFollowedAndWhatIsNoFileIsRefused) {
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "links and other users' races are Linux's";
  test_support::TempDir dir;
  const std::string source = dir.File("list.csv");
  WriteBytes(source, "Part No,Price,Description\nN-1,1.00,New\n");
  // A link: the file it points to is replaced, the link stays a link.
  const std::string real = dir.File("real.mdb");
  test_support::WriteProductsFile(real, {{"OLD-1", "1.00", "The old list"}});
  const std::string link = dir.File("Products.mdb");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ToolRun run = Import(source, link);
  ASSERT_EQ(run.status, 0) << run.output;
  struct stat s {};
  ASSERT_EQ(lstat(link.c_str(), &s), 0);
  EXPECT_TRUE(S_ISLNK(s.st_mode));
  EXPECT_EQ(test_support::ProductRows(real), "N-1|<none>|1.00|New");
  // A pipe, a folder and (as root) a device are no price list.
  const std::string fifo = dir.File("pipe.mdb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.File("folder.mdb");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::vector<std::string> targets = {fifo, folder};
  const std::string device = dir.File("null.mdb");
  if (geteuid() == 0 && mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    targets.push_back(device);
  }
  for (const std::string& target : targets) {
    run = Import(source, target);
    EXPECT_EQ(run.status, 1) << target << "\n" << run.output;
    EXPECT_NE(run.output.find("is not a regular file"), std::string::npos) << run.output;
    struct stat after {};
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_FALSE(S_ISREG(after.st_mode)) << target << " was replaced";
  }
}

}  // namespace
