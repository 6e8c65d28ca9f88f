// The window's creation of a missing price list: what it tells the user when
// the file cannot be made.
#include "search_window/create_products_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

class CreateProductsDb : public testing::Test {
 protected:
  toolkit::qt::QtPlatform platform{"/nowhere"};
  test_support::MessageBoxRecorder boxes;
  test_support::TempDir dir;
};

TEST_F(CreateProductsDb, AnythingAlreadyAtThePathIsLeftAloneAndReported) {
  test_support::WriteBytes(dir.File("zero.mdb"), "");
  test_support::WriteBytes(dir.File("text.mdb"), "my notes");
  ASSERT_EQ(symlink(dir.File("elsewhere.mdb").c_str(), dir.File("dangling.mdb").c_str()), 0);
  for (const char* name : {"zero.mdb", "text.mdb", "dangling.mdb"}) {
    boxes.shown.clear();
    const std::string before = test_support::ReadBytes(dir.File(name));
    EXPECT_FALSE(CreateProductsDB(dir.File(name))) << name;
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].prompt, "3204\r\n\r\nDatabase already exists.");
    EXPECT_EQ(boxes.shown[0].buttons, toolkit::kMsgBoxCritical);
    EXPECT_EQ(boxes.shown[0].title, "Corvanta Product Search");
    EXPECT_EQ(test_support::ReadBytes(dir.File(name)), before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.mdb"))) << "the link was followed";
  EXPECT_EQ(test_support::Listing(dir.Path()),
            (std::vector<std::string>{"dangling.mdb", "text.mdb", "zero.mdb"}));
}

TEST_F(CreateProductsDb, AFolderThatIsNotThereIsReported) {
  EXPECT_FALSE(CreateProductsDB(dir.File("no/such/Products.mdb")));
  ASSERT_EQ(boxes.shown.size(), 1U);
  EXPECT_TRUE(boxes.shown[0].prompt.starts_with("3044\r\n\r\n'")) << boxes.shown[0].prompt;
}

}  // namespace
