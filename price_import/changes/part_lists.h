#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_db/sqlite_db.h"

// The two lists an import compares, as they are read: the parts' texts kept
// together, and each part's hashes, by which most parts are found unchanged
// without their texts.
namespace price_list {

// The parts of a list as stored (a price "0.00" for none), their texts
// kept together: a million parts cost a few allocations, not millions.
class PartList {
 public:
  void Add(std::string_view part_number, std::string_view price, std::string_view description);
  std::size_t Size() const { return ends_.size() / 3; }
  std::string_view PartNumber(std::size_t i) const { return Field(3 * i); }
  std::string_view Price(std::size_t i) const { return Field(3 * i + 1); }
  std::string_view Description(std::size_t i) const { return Field(3 * i + 2); }

 private:
  std::string_view Field(std::size_t f) const {
    const std::size_t begin = f == 0 ? 0 : ends_[f - 1];
    return std::string_view(text_).substr(begin, ends_[f] - begin);
  }
  std::string text_;
  std::vector<std::uint32_t> ends_;  // where each field ends in text_
};

// What two lists are compared by first: each part's hash of its folded part
// number and of its price and description, and where it stands in its list.
// Only the parts these do not show unchanged have their texts read (a list
// of ten million parts is 0.7 GB of text, its hashes a third of that).
struct PartHash {
  std::uint64_t key;
  std::uint64_t content;
  std::uint32_t position;
};
class PartHashes {
 public:
  void Add(std::string_view part_number, std::string_view price, std::string_view description);
  std::size_t Size() const { return size_; }
  // Sorts the parts by key, each key's in their list's order.
  void SortByKey();
  // After SortByKey.
  const std::vector<PartHash>& Parts() const { return parts_; }

 private:
  // Added a block at a time (a vector grown by doubling would for a moment
  // hold a large list twice over), then put together for sorting.
  std::vector<std::vector<PartHash>> blocks_;
  std::vector<PartHash> parts_;
  std::size_t size_ = 0;
};

// The texts of the parts at `positions` (ascending) of a list, in that order.
using TextsAt = std::function<PartList(const std::vector<std::uint32_t>& positions)>;

// The parts at `positions` of table `table`, whose rows stand in the order
// of `rowids` (ascending; empty for 1, 2, 3...), from `db`.
PartList ReadParts(const product_db::SqliteDatabase& db, const std::string& table,
                   const std::vector<std::uint32_t>& positions,
                   const std::vector<std::int64_t>& rowids, std::size_t table_rows);

// The list being replaced: its parts' hashes, sorted by key, and where to
// read their texts (the file, held open until the comparison ends).
struct CurrentList {
  PartHashes parts;
  TextsAt texts;
};

// The list at `path`, or nullopt when there is none to replace (no file, or
// no table Product in it).
std::optional<CurrentList> ReadCurrentList(const std::string& path);

}  // namespace price_list
