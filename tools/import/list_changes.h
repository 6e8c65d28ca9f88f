#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/import/price_list_source.h"

// What an import changes in the price list it replaces, and whether the
// change looks like a mistake (last year's file, another supplier's, a price
// column not recognised) rather than a new price list.
namespace price_list {

// The guard's thresholds, against the list being replaced: an import that
// goes past one is refused unless told --accept-changes.
inline constexpr double kMaxRemovedShare = 0.5;       // of its parts removed
inline constexpr double kMaxSuspectPriceShare = 0.1;  // of the kept parts' prices
inline constexpr double kSuspectPriceFactor = 10;     // up or down by this much, or to 0.00

struct ListedPart {
  std::string part_number;
  std::string price;  // as stored: "0.00" for none
  std::string description;
};

// The parts of the price list at `path`; nullopt when there is none to
// replace (no file, or no table Product in it).
std::optional<std::vector<ListedPart>> ReadCurrentList(const std::string& path);

class ListChanges {
 public:
  explicit ListChanges(std::vector<ListedPart> old);
  // A part of the new list, as it will be stored.
  void Add(const SourceRow& row);
  // Compares the two lists; call once, after the last Add.
  void Compare();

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

  std::vector<ListedPart> old_;
  std::vector<ListedPart> new_;
  std::size_t added_ = 0, removed_ = 0, kept_ = 0, groups_ = 0;
  std::size_t up_ = 0, down_ = 0, descriptions_ = 0;
  std::vector<PriceChange> changes_;  // kept parts whose price changed
  std::vector<std::string> zeroed_;   // kept parts whose price became 0.00 or empty
  std::vector<PriceChange> factor_;   // changed by kSuspectPriceFactor or more
  std::vector<std::string> removed_names_;
  std::vector<Difference> differences_;
};

}  // namespace price_list
