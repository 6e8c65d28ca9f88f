#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_db/sqlite_db.h"
#include "tools/price_list/price_list_source.h"

// What an import changes in the price list it replaces, and whether the
// change looks like a mistake (last year's file, another supplier's, a price
// column not recognised) rather than a new price list.
namespace price_list {

// The guard's thresholds, against the list being replaced: an import that
// goes past one is refused unless told --accept-changes.
inline constexpr double kMaxRemovedShare = 0.5;       // of its parts removed
inline constexpr double kMaxSuspectPriceShare = 0.1;  // of the kept parts' prices
inline constexpr double kSuspectPriceFactor = 10;     // up or down by this much, or to 0.00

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

class ListChanges {
 public:
  // With `keep_texts` the new list's texts are kept as its parts are added
  // (a dry run, which writes them nowhere); otherwise Compare reads them
  // from where the import wrote them.
  explicit ListChanges(bool keep_texts = false) : keep_texts_(keep_texts) {}

  // A part of the new list, as it will be stored.
  void Add(const SourceRow& row);
  // Compares the new list with `old`, the one it replaces; call once, after
  // the last Add. `new_texts` reads the new list's texts unless they were kept.
  void Compare(CurrentList old, const TextsAt& new_texts = {});

  // The summary an import and a dry run print.
  std::string Summary() const;
  // Why the new list looks like a mistake, with examples, and what to do;
  // nullopt when it does not.
  std::optional<std::string> LooksWrong() const;
  // The same without the advice (--ask asks instead).
  std::optional<std::string> WhyItLooksWrong() const;
  // Every difference as CSV (UTF-8, a header row): part number, what
  // changed, old value, new value. Raises std::runtime_error on a write error.
  void WriteReport(const std::string& path) const;

 private:
  struct PriceChange {
    std::string part_number, old_price, new_price;
    double ratio;  // new / old
  };
  struct Difference {
    std::string part_number, what, old_value, new_value;
  };

  // The parts of one part number: their places in `old` and in `now`.
  void CompareGroup(const PartList& old, const std::vector<std::size_t>& olds, const PartList& now,
                    const std::vector<std::size_t>& news);
  // The parts of one hash of a part number (told apart by their texts).
  void CompareRun(const PartList& old, const std::vector<std::size_t>& olds, const PartList& now,
                  const std::vector<std::size_t>& news);

  bool keep_texts_;
  PartHashes new_;
  PartList new_texts_;  // with keep_texts_
  std::size_t old_size_ = 0;
  std::size_t added_ = 0, removed_ = 0, kept_ = 0, groups_ = 0;
  std::size_t up_ = 0, down_ = 0, descriptions_ = 0;
  std::size_t rewritten_ = 0;                  // prices stored with other text, the same number
  std::string rewritten_example_;              // "P-1 12,50 -> 12.50"
  std::vector<PriceChange> changes_;           // kept parts whose price changed
  std::vector<std::string> zeroed_;            // kept parts whose price became 0.00 or empty
  std::vector<PriceChange> factor_;            // changed by kSuspectPriceFactor or more
  std::vector<std::string> removed_examples_;  // the first few removed, by part number
  std::vector<Difference> differences_;
};

}  // namespace price_list
