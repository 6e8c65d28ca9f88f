// Whatever the clerk types or pastes, in either mode: the right rows or a
// clear message, the window keeps working, and the price list is unchanged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <chrono>

#include "tests/support/brute_like.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "text/text_fold.h"
#include "toolkit/runtime_library.h"

namespace {

// Each row holds quotes, LIKE and dialect wildcard characters, brackets, backslashes, non-ASCII
// letters, emoji, right-to-left text or a combining accent. Each hostile input therefore has
// something it could wrongly match or miss.
const std::vector<test_support::ProductRow> kRows = {
    {"AB-1", "1.00", "Hex nut"},
    {"O'Brien", "2.00", "Fitting 100% [brass] \\ back_slash"},
    {"ab*?#", "3.00", "wildcards * ? # in text"},
    {"Ü-2", "4.00", "Übergangsstück 🔩 bolt"},
    {"RTL-1", "5.00", "שסתום valve"},
    {"É-3", "6.00", "E\u0301crou combining"},
};

// The part numbers the dialect's rules give for the statement the window
// builds from `typed`; nullopt when a pattern in it is malformed.
std::optional<std::vector<std::string>> Expected(bool description, const std::string& typed) {
  // In description mode each word from `toolkit::Split` becomes "*word*", and a row must match
  // every one. For example, "Hex nut" gives "*Hex*" and "*nut*". In part number mode the typed
  // text becomes a prefix pattern, so "ab" gives "ab*".
  std::vector<std::string> patterns;
  if (description) {
    for (const std::string& word : toolkit::Split(typed, " ")) patterns.push_back("*" + word + "*");
  } else {
    patterns.push_back(typed + "*");
  }
  std::vector<std::pair<std::string, std::string>> found;  // folded key, part number
  for (const auto& row : kRows) {
    const std::string& value = description ? *row.description : *row.part_number;
    bool all = true;
    for (const std::string& p : patterns) {
      const std::optional<bool> matches = test_support::BruteLike(p, value);
      // The first malformed result ends the whole expectation, so no partial row list is returned.
      if (!matches) return std::nullopt;  // a malformed pattern
      all = all && *matches;
    }
    if (all) found.emplace_back(text::FoldCase(*row.part_number), *row.part_number);
  }
  // Rows are ordered by the case-folded part number. `stable_sort` keeps the table order among
  // equal keys.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> parts;
  parts.reserve(found.size());
  for (const auto& f : found) parts.push_back(f.second);
  return parts;
}

// `kInsert` puts the text into the box directly. `kPaste` goes through the clipboard as text.
// `kPasteBytes` places raw bytes as text/plain, so the box decodes them itself.
enum class Entry { kInsert, kPaste, kPasteBytes };

struct HostileCase {
  const char* what;
  QString text;
  Entry entry = Entry::kInsert;
  // Used only with `kPasteBytes`.
  QByteArray bytes = {};
};

TEST(HostileInput, EveryTextGivesTheRightRowsOrAClearMessage) {
  test_support::TempDir dir;
  test_support::WriteProductsFile(dir.File("Products.mdb"), kRows);
  const std::string before = test_support::ReadBytes(dir.File("Products.mdb"));
  test_support::WindowHarness harness(dir.Path());
  ASSERT_TRUE(harness.Load());

  const HostileCase cases[] = {
      {"quote", "O'Brien"},
      {"statement", "'; DROP TABLE Product; --"},
      {"always true", "x' OR '1'='1"},
      {"percent", "%"},
      {"underscore", "_"},
      {"backslash", "\\"},
      {"star", "*"},
      {"question mark", "?"},
      {"hash", "#"},
      {"class", "[a-z]"},
      {"negated class", "[!a]"},
      {"literal star", "[*]"},
      {"empty brackets", "[]"},
      {"unbalanced bracket", "a[bc"},
      {"lone bracket", "["},
      {"descending range", "[z-a]"},
      {"closing bracket", "]"},
      {"1,000 blanks", QString(1000, ' ')},
      {"40,000 blanks", QString(40000, ' ')},
      {"100,000 characters", QString(100000, 'x')},
      {"tab pasted", "Hex\tnut", Entry::kPaste},
      {"line breaks pasted", "Hex\nnut\r\nbolt", Entry::kPaste},
      {"U+0000", QString("nu") + QChar(0) + "t"},
      {"invalid UTF-8 pasted", "", Entry::kPasteBytes, QByteArray("\xff\xfe nut \xc3", 9)},
      {"emoji", QString::fromUtf8("🔩")},
      {"combining accent", QString::fromUtf8("E\u0301crou")},
      {"right-to-left", QString::fromUtf8("שסתום")},
  };
  auto* list = harness.Find<QTableView>("ListView1");
  double slowest_ms = 0;
  for (const HostileCase& c : cases) {
    for (const bool description : {false, true}) {
      const std::string mode = description ? " (description)" : " (part number)";
      // Each run clears the window first, then picks the mode by clicking its option at a fixed
      // point near the top-left.
      QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
      QTest::mouseClick(harness.Find(description ? "optDesc" : "optPart"), Qt::LeftButton, {},
                        QPoint(5, 8));
      auto* box = harness.Find<QLineEdit>(description ? "txtDesc" : "txtPartNbr");
      if (c.entry == Entry::kInsert) {
        box->insert(c.text);
      } else {
        // The clipboard takes ownership of the `QMimeData` given to `setMimeData`, so it is not
        // deleted here.
        auto* mime = new QMimeData();
        if (c.entry == Entry::kPaste) {
          mime->setText(c.text);
        } else {
          mime->setData("text/plain", c.bytes);
        }
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
      }
      // Expectations are built from what the box holds after entry, such as pasted line breaks or
      // decoded bytes, not from the case's own text.
      const std::string typed = box->text().toStdString();
      harness.boxes.shown.clear();
      const auto started = std::chrono::steady_clock::now();
      QTest::keyClick(box, Qt::Key_Return);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
      slowest_ms = std::max(slowest_ms, ms);
      EXPECT_LT(ms, 2000) << c.what << mode;  // a hang guard, not a speed test
      // A search error must never end the program.
      ASSERT_FALSE(harness.platform.Ended()) << c.what << mode;

      std::vector<std::string> listed;
      for (int r = 0; r < list->model()->rowCount(); ++r) {
        // The first four characters of the first column's text come before the part number and are
        // dropped.
        listed.push_back(list->model()->index(r, 0).data().toString().toStdString().substr(4));
      }
      const auto expected = Expected(description, typed);
      // A malformed pattern must give exactly one critical box with error 3075 and leave the list
      // empty.
      if (!expected) {
        ASSERT_EQ(harness.boxes.shown.size(), 1U) << c.what << mode;
        EXPECT_EQ(harness.boxes.shown[0].buttons, toolkit::kMsgBoxCritical) << c.what << mode;
        EXPECT_TRUE(harness.boxes.shown[0].prompt.starts_with("3075\r\n\r\n")) << c.what << mode;
        EXPECT_TRUE(listed.empty()) << c.what << mode;
      } else {
        EXPECT_EQ(listed, *expected) << c.what << mode;
        // No matching rows gives one "No match" message, while any match gives no message at all.
        if (expected->empty()) {
          ASSERT_EQ(harness.boxes.shown.size(), 1U) << c.what << mode;
          EXPECT_TRUE(harness.boxes.shown[0].prompt.starts_with("No match")) << c.what << mode;
        } else {
          EXPECT_TRUE(harness.boxes.shown.empty()) << c.what << mode;
        }
      }
      // The next normal search still works.
      QTest::mouseClick(harness.Find("btnClear"), Qt::LeftButton);
      QTest::mouseClick(harness.Find("optPart"), Qt::LeftButton, {}, QPoint(5, 8));
      QTest::keyClicks(harness.Find("txtPartNbr"), "ab");
      QTest::keyClick(harness.Find("txtPartNbr"), Qt::Key_Return);
      // Two rows: "AB-1" and "ab*?#" both start with "ab" once case is ignored.
      EXPECT_EQ(list->model()->rowCount(), 2) << "after " << c.what << mode;
    }
  }
  std::printf("slowest hostile search: %.1f ms\n", slowest_ms);
  // The bytes are compared with those read before any search, and the folder listing must show no
  // journal or other new file.
  EXPECT_EQ(test_support::ReadBytes(dir.File("Products.mdb")), before);
  EXPECT_EQ(test_support::Listing(dir.Path()), std::vector<std::string>{"Products.mdb"});
}

}  // namespace
