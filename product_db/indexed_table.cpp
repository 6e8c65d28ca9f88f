/*
 * Compares part-number keys byte by byte with ASCII letters lowered. For the part and description
 * columns, it keeps a folded copy only of values that are not all ASCII. FoldedCopies holds one
 * flag per row and a sorted list of the rows that have a copy, so a row's copy is found by binary
 * search. Appending renumbers the other table's copied rows by this table's row count.
 */
#include "product_db/indexed_table.h"

#include <cstring>

#include "text/text_fold.h"

namespace product_db {

// Bytes compare as unsigned, so UTF-8 bytes (0x80 and up) sort after every ASCII byte. A key that
// is a prefix of another sorts first: "ab" against "AbC" gives -1.
int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(text::AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(text::AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Only `key` is lowered. `folded` is compared as given, so a capital letter in it never matches.
bool KeyStartsWith(std::string_view key, std::string_view folded) {
  if (key.size() < folded.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (text::AsciiLower(key[i]) != folded[i]) return false;
  }
  return true;
}

// Packs the bytes big-endian and lowers the whole word at once. For "Ab" from 0 the word holds
// 'A', 'b' and six zero bytes, and sorts before "Abc", whose third byte is above zero.
std::uint64_t KeyHead(std::string_view key, std::size_t from) {
  std::uint64_t bytes = 0;
  if (from < key.size()) {
    unsigned char eight[8] = {};
    std::memcpy(eight, key.data() + from, std::min<std::size_t>(8, key.size() - from));
    for (unsigned i = 0; i < 8; ++i) bytes = (bytes << 8U) | eight[i];
  }
  return text::AsciiLowerWord(bytes);
}

// Every row gets a flag, including rows with no value (false), so `kept` is indexed by row. `rows`
// stays sorted because rows arrive in increasing order.
void IndexedTable::FoldedCopies::Add(std::size_t row, std::optional<std::string_view> value) {
  const bool apart = value && !text::IsAscii(*value);
  kept.push_back(apart);
  if (!apart) return;
  rows.push_back(static_cast<std::uint32_t>(row));
  texts.Add(text::FoldCase(*value));
}

std::string_view IndexedTable::FoldedCopies::Of(std::size_t row) const {
  // Only called for a row whose flag is set, so the row is in `rows` and `at` points at it.
  const auto at = std::lower_bound(rows.begin(), rows.end(), row);
  return *texts.Get(static_cast<std::size_t>(at - rows.begin()));
}

void IndexedTable::FoldedCopies::Append(FoldedCopies&& other, std::size_t row_offset) {
  kept.insert(kept.end(), other.kept.begin(), other.kept.end());
  for (const std::uint32_t row : other.rows)
    rows.push_back(static_cast<std::uint32_t>(row_offset + row));
  texts.Append(std::move(other.texts));
  // Leaves `other` empty, since its texts have been moved away.
  other = FoldedCopies();
}

IndexedTable::IndexedTable(const Layout& layout)
    : layout_(layout), stored_width_(layout.width - (layout.description ? 1 : 0)) {}

void IndexedTable::PlanFor(std::size_t bytes) {
  cells_.PlanFor(bytes);
  if (layout_.description) descriptions_.PlanFor(bytes);
}

// The description goes to its own store. Every other column goes to cells_ in row order, which is
// the order Value's row * stored_width_ + Slot(column) expects.
void IndexedTable::Add(std::size_t column, std::optional<std::string_view> value) {
  if (column == layout_.part) folded_parts_.Add(rows_, value);
  if (column == layout_.description) {
    descriptions_.Add(value);
    folded_descriptions_.Add(rows_, value);
  } else {
    cells_.Add(value);
  }
}

void IndexedTable::Append(IndexedTable&& other) {
  cells_.Append(std::move(other.cells_));
  descriptions_.Append(std::move(other.descriptions_));
  // Uses rows_ from before the addition below, so the other table's row 0 becomes this table's old
  // row count.
  folded_parts_.Append(std::move(other.folded_parts_), rows_);
  folded_descriptions_.Append(std::move(other.folded_descriptions_), rows_);
  rows_ += other.rows_;
  other.rows_ = 0;
}

std::optional<std::string_view> IndexedTable::Folded(std::size_t row, std::size_t column,
                                                     std::string& scratch) const {
  const std::optional<std::string_view> value = Value(row, column);
  if (!value) return std::nullopt;
  const FoldedCopies* copies = column == layout_.part          ? &folded_parts_
                               : column == layout_.description ? &folded_descriptions_
                                                               : nullptr;
  // A copy is kept only for text that is not all ASCII, so the branch below lowers ASCII in place.
  // Columns other than the part and description are folded in full each time.
  if (copies != nullptr && copies->kept[row]) return copies->Of(row);
  if (copies != nullptr) {
    scratch.assign(*value);  // all ASCII: folded, it is its lowercase
    for (char& c : scratch) c = text::AsciiLower(c);
  } else {
    scratch = text::FoldCase(*value);
  }
  return std::string_view(scratch);
}

}  // namespace product_db
