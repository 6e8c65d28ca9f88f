#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/changes/part_lists.h"
#include "price_import/sources/price_list_source.h"

// What an import changes in the price list it replaces, and whether the
// change looks like a mistake (last year's file, another supplier's, a price
// column not recognised) rather than a new price list.
namespace price_list {

// The guard's thresholds, against the list being replaced: an import that
// goes past one is refused unless told --accept-changes.
inline constexpr double kMaxRemovedShare = 0.5;       // of its parts removed
inline constexpr double kMaxSuspectPriceShare = 0.1;  // of the kept parts' prices
inline constexpr double kSuspectPriceFactor = 10;     // up or down by this much, or to 0.00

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
  // One part kept: its price and description, old and new.
  void CompareKept(const PartList& old, std::size_t o, const PartList& now, std::size_t n);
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
