// Creating the price list where it cannot be created: the creation message,
// and no half-made file left to be taken for a price list later. And a price
// list the user may not read.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "product_db/engine.h"
#include "search_window/create_products_db.h"
#include "tests/support/temp_dir.h"
#include "toolkit/platform.h"

namespace {

// CreateProductsDB in a child process, as `uid` when given; returns the
// message it showed ("" for none) and whether it succeeded.
std::pair<std::string, bool> CreateInChild(const std::string& path, std::optional<uid_t> uid) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (uid) {
      if (setgroups(0, nullptr) != 0 || setresgid(*uid, *uid, *uid) != 0 ||
          setresuid(*uid, *uid, *uid) != 0)
        _exit(99);
    }
    toolkit::SetMessageBoxHandler([&](const toolkit::MessageBoxRequest& request) {
      const std::string line = std::to_string(request.buttons) + "|" + request.prompt;
      if (write(fds[1], line.data(), line.size()) < 0) _exit(98);
      return toolkit::kMsgBoxAnswerOk;
    });
    _exit(CreateProductsDB(path) ? 0 : 1);
  }
  close(fds[1]);
  std::string shown;
  char buffer[1024];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the child did not end normally";
  EXPECT_NE(WEXITSTATUS(status), 99) << "could not drop privileges";
  return {shown, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

TEST(CreationFailures, AFolderTheUserMayNotWriteIn) {
  test_support::TempDir dir;
  std::optional<uid_t> user;
  if (geteuid() == 0) {
    user = 65534;  // nobody: root may write anywhere, so drop to a user that may not
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  } else {
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  }
  const auto [shown, created] = CreateInChild(dir.File("Products.mdb"), user);
  EXPECT_FALSE(created);
  EXPECT_EQ(shown, "16|3051\r\n\r\nThe database engine cannot create the file '" +
                       dir.File("Products.mdb") + "'. You need permission to write in its folder.");
  EXPECT_TRUE(test_support::Listing(dir.Path()).empty());
}

TEST(CreationFailures, AFileTheUserMayNotReadIsAnEngineError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a user that may not read";
  test_support::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_TRUE(CreateProductsDB(dir.File("Products.mdb")));
  ASSERT_EQ(chmod(dir.File("Products.mdb").c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
      _exit(99);
    try {
      product_db::DBEngine().OpenDatabase(dir.File("Products.mdb"), 4);
    } catch (const base::RuntimeError& error) {
      _exit(error.Number() == 3051 ? 0 : 2);
    }
    _exit(1);  // opened a file it may not read
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: it opened; 2: another error; 99: could not drop privileges";
}

TEST(CreationFailures, AFullDisk) {
  test_support::TempDir dir;
  const std::string disk = dir.File("disk");
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=12k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  const auto [shown, created] = CreateInChild(disk + "/Products.mdb", std::nullopt);
  EXPECT_FALSE(created);
  EXPECT_EQ(shown, "16|3026\r\n\r\nNot enough space on disk.");
  EXPECT_TRUE(test_support::Listing(disk).empty()) << "a half-made file was left";
  umount(disk.c_str());
}

}  // namespace
