/*
 * Checks three runtime helpers. Split on a single blank keeps every empty piece. Dir returns the
 * name of an existing regular file, reached directly or through a link, and "" for anything else.
 * Twips convert to pixels at fifteen to a pixel.
 */
#include "toolkit/runtime_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace {

using Pieces = std::vector<std::string>;

// n blanks always give n+1 pieces, so "   " gives four empty ones; only empty text gives none.
TEST(Split, EveryBlankSeparatesAndEmptyPiecesAreKept) {
  const struct {
    const char* text;
    Pieces pieces;
  } cases[] = {
      {"brass", {"brass"}},
      {"brass valve", {"brass", "valve"}},
      {"brass  valve", {"brass", "", "valve"}},
      {" brass", {"", "brass"}},
      {"brass ", {"brass", ""}},
      {" ", {"", ""}},
      {"   ", {"", "", "", ""}},
      {"a\tb", {"a\tb"}},  // only the blank separates
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toolkit::Split(c.text, " "), c.pieces) << '"' << c.text << '"';
}

TEST(Dir, FindsRegularFilesOnly) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir.File("Products.mdb"), "x");
  std::filesystem::create_directory(dir.File("folder.mdb"));
  // A link to a missing file is dangling, and Dir treats it like a missing file.
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("dangling.mdb").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("Products.mdb").c_str(), dir.File("link.mdb").c_str()), 0);

  EXPECT_EQ(toolkit::Dir(dir.File("Products.mdb")), "Products.mdb");
  // A link to a regular file is reported under the link's own name.
  EXPECT_EQ(toolkit::Dir(dir.File("link.mdb")), "link.mdb");
  EXPECT_EQ(toolkit::Dir(dir.File("missing.mdb")), "");
  EXPECT_EQ(toolkit::Dir(dir.File("folder.mdb")), "");
  EXPECT_EQ(toolkit::Dir(dir.File("dangling.mdb")), "");
  EXPECT_EQ(toolkit::Dir(""), "");
}

TEST(Twips, FifteenToAPixel) {
  EXPECT_EQ(toolkit::TwipsToPixels(9000), 600);
  EXPECT_EQ(toolkit::TwipsToPixels(6465), 431);
  // 9000 / 15 = 600 and 6465 / 15 = 431 exactly; 1000 / 15 = 66.67 rounds to 67; 569 × 15 = 8535.
  EXPECT_EQ(toolkit::TwipsToPixels(1000), 67);
  EXPECT_EQ(toolkit::PixelsToTwips(569), 8535);
}

}  // namespace
