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
  for (const char* name : {"zero.mdb", "text.mdb"}) {
    boxes.shown.clear();
    const std::string before = test_support::ReadBytes(dir.File(name));
    EXPECT_FALSE(CreateProductsDB(dir.File(name))) << name;
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].prompt, "3204\r\n\r\nDatabase already exists.");
    EXPECT_EQ(boxes.shown[0].buttons, toolkit::kMsgBoxCritical);
    EXPECT_EQ(boxes.shown[0].title, "Corvanta Product Search");
    EXPECT_EQ(test_support::ReadBytes(dir.File(name)), before);
  }
  EXPECT_EQ(test_support::Listing(dir.Path()), (std::vector<std::string>{"text.mdb", "zero.mdb"}));
}

// The package's price list is a link to the shop's list: with that list
// gone, it is made where the link points; with its folder gone too, the box
// says where the link points and what to do (never "already exists").
TEST_F(CreateProductsDb, ALinkToAMissingListIsFollowedOrNamed) {
  ASSERT_EQ(symlink(dir.File("shop.mdb").c_str(), dir.File("linked.mdb").c_str()), 0);
  EXPECT_TRUE(CreateProductsDB(dir.File("linked.mdb")));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("linked.mdb")));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("shop.mdb")));

  ASSERT_EQ(symlink(dir.File("gone/Products.mdb").c_str(), dir.File("dangling.mdb").c_str()), 0);
  EXPECT_FALSE(CreateProductsDB(dir.File("dangling.mdb")));
  ASSERT_EQ(boxes.shown.size(), 1U);
  EXPECT_EQ(boxes.shown[0].prompt, "3024\r\n\r\nThe price list '" + dir.File("dangling.mdb") +
                                       "' is a link to '" + dir.File("gone/Products.mdb") +
                                       "', which is missing. Reinstall the package to make an "
                                       "empty price list there, or load a price list into it "
                                       "with corvanta-import.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
}

TEST_F(CreateProductsDb, AFolderThatIsNotThereIsReported) {
  EXPECT_FALSE(CreateProductsDB(dir.File("no/such/Products.mdb")));
  ASSERT_EQ(boxes.shown.size(), 1U);
  EXPECT_TRUE(boxes.shown[0].prompt.starts_with("3044\r\n\r\n'")) << boxes.shown[0].prompt;
}

}  // namespace
