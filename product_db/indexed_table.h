#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_db/cell_store.h"
#include "product_db/record_snapshot.h"
#include "product_db/text_search.h"
#include "text/text_fold.h"

namespace product_db {

// Part numbers and descriptions are searched by their folded form. Most are
// all ASCII, and an ASCII text folds to its lowercase: those are kept only as
// stored and compared with their letters lowered. A text that is not all
// ASCII is kept folded as well. A key is either: compared with its letters
// lowered, both give the order of the folded texts (a folded text has no
// capital letters left to lower).

// -1, 0 or 1 as `a` sorts before, with or after `b`, their letters lowered.
int CompareKeys(std::string_view a, std::string_view b);
// Whether `key`, its letters lowered, starts with `folded`.
bool KeyStartsWith(std::string_view key, std::string_view folded);
// Eight bytes of `key` from `from`, letters lowered, as one number (the
// first the most significant; zeros past the end): numbers compare as the
// keys' bytes there do.
std::uint64_t KeyHead(std::string_view key, std::size_t from);

// Which part of a scan one thread does: each segment's cells split evenly
// into `count` runs, of which this is run `index`.
struct ScanPart {
  std::size_t index = 0;
  std::size_t count = 1;
};

// A table's values in the table's order, laid out for searching: the
// description column's values back to back in a buffer of their own (one
// scan finds a word in all of them), the other columns row by row in
// another, and the folded copies of the part numbers and descriptions that
// are not all ASCII.
class IndexedTable {
 public:
  struct Layout {
    std::size_t width = 0;  // columns
    std::size_t part = 0;
    std::optional<std::size_t> description;
  };

  IndexedTable() = default;
  explicit IndexedTable(const Layout& layout);
  // For a table of about `bytes` (see CellStore::PlanFor).
  void PlanFor(std::size_t bytes);
  // One row: each column's value in order, then EndRow.
  void Add(std::size_t column, std::optional<std::string_view> value);
  void EndRow() { ++rows_; }
  // Another table's rows after these (its buffers are taken as they are).
  void Append(IndexedTable&& other);

  const Layout& TableLayout() const { return layout_; }
  std::size_t Rows() const { return rows_; }
  std::optional<std::string_view> Value(std::size_t row, std::size_t column) const {
    if (column == layout_.description) return descriptions_.Get(row);
    return cells_.Get(row * stored_width_ + Slot(column));
  }
  // The row's part number as a key; nullopt when it has none.
  std::optional<std::string_view> PartKey(std::size_t row) const {
    if (folded_parts_.kept[row]) return folded_parts_.Of(row);
    return Value(row, layout_.part);
  }
  // Calls visit(row, key) with each row from `from` to `to` for which
  // wants(row), and its part number as a key (nullopt when it has none), in
  // order, until it returns false: read on from the row before, as a sort
  // reads every key.
  template <typename Wants, typename Visit>
  void WalkPartKeys(std::size_t from, std::size_t to, const Wants& wants, const Visit& visit) const;
  // The folded value of a cell, which `scratch` may be made to hold.
  std::optional<std::string_view> Folded(std::size_t row, std::size_t column,
                                         std::string& scratch) const;
  // Calls `hit` with each row whose folded description holds `needle` (a
  // folded text): first those kept only as stored, in order, then those
  // kept folded, in order; of `part` of the rows only. `hit` is given the
  // text searched and what it is: hit(row, text, TextForm::kAsStored or
  // TextForm::kFolded).
  template <typename Hit>
  void FindInDescriptions(std::string_view needle, ScanPart part, const Hit& hit) const;

 private:
  // The texts of some rows' column that folding changes, folded.
  struct FoldedCopies {
    std::vector<bool> kept;           // a row's is here
    std::vector<std::uint32_t> rows;  // those rows, in order
    CellStore texts;                  // their folded texts, in the same order
    void Add(std::size_t row, std::optional<std::string_view> value);
    std::string_view Of(std::size_t row) const;
    void Append(FoldedCopies&& other, std::size_t row_offset);
  };

  std::size_t Slot(std::size_t column) const {  // its place among cells_'s columns
    return layout_.description && column > *layout_.description ? column - 1 : column;
  }

  Layout layout_;
  std::size_t stored_width_ = 0;  // the columns in cells_: all but the description
  std::size_t rows_ = 0;
  CellStore cells_;
  CellStore descriptions_;
  FoldedCopies folded_parts_;
  FoldedCopies folded_descriptions_;
};

// How a description searched is kept: as stored, then all ASCII (searched
// ignoring ASCII case), or folded.
enum class TextForm { kAsStored, kFolded };

// Whether `text`, kept as `form` says, holds the folded text `literal`.
inline bool Holds(std::string_view text, TextForm form, std::string_view literal) {
  if (form == TextForm::kFolded) return FindText(text, literal) != std::string_view::npos;
  // A literal that is not all ASCII is in no ASCII text.
  return text::IsAscii(literal) &&
         FindTextIgnoringAsciiCase(text, literal) != std::string_view::npos;
}

// Calls `hit` with each cell of `cells` (of `part` of them) in which `find`
// finds `needle`, and the cell's text, once a cell, in order. Each
// segment's texts are searched as one: a place that runs over a cell's end
// is passed by.
template <typename Find, typename Hit>
void ScanCells(const CellStore& cells, std::string_view needle, const Find& find, const Hit& hit,
               ScanPart part);

template <typename Find, typename Hit>
void ScanCells(const CellStore& cells, std::string_view needle, const Find& find, const Hit& hit,
               ScanPart part) {
  for (const CellStore::Segment& segment : cells.Segments()) {
    const std::size_t first_cell = segment.Size() * part.index / part.count;
    const std::size_t end_cell = segment.Size() * (part.index + 1) / part.count;
    if (first_cell == end_cell) continue;
    const std::string_view text = std::string_view(segment.text).substr(0, segment.Begin(end_cell));
    std::size_t from = segment.Begin(first_cell);
    std::size_t cell = first_cell;
    while (true) {
      const std::size_t at = find(text, needle, from);
      if (at == std::string_view::npos) break;
      const CellStore::Segment::Place place = segment.CellAt(at, cell);
      cell = place.cell;
      if (at + needle.size() <= place.end) {
        hit(segment.first + cell, text.substr(place.begin, place.end - place.begin));
        from = place.end;  // one hit is enough for a cell
        ++cell;
      } else {
        from = at + 1;  // ran over the end of the cell
      }
    }
  }
}

template <typename Wants, typename Visit>
void IndexedTable::WalkPartKeys(std::size_t from, std::size_t to, const Wants& wants,
                                const Visit& visit) const {
  std::size_t row = from - 1;  // the row of the cell at hand: each is asked about once, in order
  cells_.Walk(
      from * stored_width_ + Slot(layout_.part), to * stored_width_, stored_width_,
      [&](std::size_t /*cell*/) { return wants(++row); },
      [&](std::size_t /*cell*/, std::optional<std::string_view> value) {
        if (folded_parts_.kept[row]) value = folded_parts_.Of(row);
        return visit(row, value);
      });
}

template <typename Hit>
void IndexedTable::FindInDescriptions(std::string_view needle, ScanPart part,
                                      const Hit& hit) const {
  // A needle that is not all ASCII is in no ASCII description.
  if (text::IsAscii(needle)) {
    const auto find = [](std::string_view text, std::string_view literal, std::size_t from) {
      return FindTextIgnoringAsciiCase(text, literal, from);
    };
    ScanCells(
        descriptions_, needle, find,
        [&](std::size_t row, std::string_view text) {
          if (!folded_descriptions_.kept[row]) hit(row, text, TextForm::kAsStored);
        },
        part);
  }
  ScanCells(
      folded_descriptions_.texts, needle, FindText,
      [&](std::size_t i, std::string_view text) {
        hit(std::size_t{folded_descriptions_.rows[i]}, text, TextForm::kFolded);
      },
      part);
}

}  // namespace product_db
