#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The hash of part i's folded part number, and of its price and
  // description: parts are matched and told unchanged by these first, so
  // that comparing two lists reads their texts only where they differ.
  std::uint64_t KeyHash(std::size_t i) const { return hashes_[2 * i]; }
  std::uint64_t ContentHash(std::size_t i) const { return hashes_[2 * i + 1]; }

 private:
  std::string_view Field(std::size_t f) const {
    const std::size_t begin = f == 0 ? 0 : ends_[f - 1];
    return std::string_view(text_).substr(begin, ends_[f] - begin);
  }
  std::string text_;
  std::vector<std::uint32_t> ends_;    // where each field ends in text_
  std::vector<std::uint64_t> hashes_;  // key and content hash of each part
};

// The parts of the price list at `path`; nullopt when there is none to
// replace (no file, or no table Product in it).
std::optional<PartList> ReadCurrentList(const std::string& path);

class ListChanges {
 public:
  // A part of the new list, as it will be stored.
  void Add(const SourceRow& row);
  // Compares the new list with `old`, the one it replaces; call once, after
  // the last Add.
  void Compare(PartList old);

  // The summary an import and a dry run print.
  std::string Summary() const;
  // Why the new list looks like a mistake, with examples; nullopt when it
  // does not.
  std::optional<std::string> LooksWrong() const;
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

  void CompareGroup(const std::vector<std::size_t>& olds, const std::vector<std::size_t>& news);

  PartList old_;
  PartList new_;
  std::size_t added_ = 0, removed_ = 0, kept_ = 0, groups_ = 0;
  std::size_t up_ = 0, down_ = 0, descriptions_ = 0;
  std::vector<PriceChange> changes_;        // kept parts whose price changed
  std::vector<std::string> zeroed_;         // kept parts whose price became 0.00 or empty
  std::vector<PriceChange> factor_;         // changed by kSuspectPriceFactor or more
  std::vector<std::size_t> removed_parts_;  // in old_
  std::vector<Difference> differences_;
};

}  // namespace price_list
