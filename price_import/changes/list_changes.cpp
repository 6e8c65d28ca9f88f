/*
 * Compares a new price list with the one it replaces. Add takes each incoming row into hashed
 * parts, and optionally keeps its texts. Compare then sorts the new parts by key and walks both
 * lists key by key. A key whose hashes match is counted as kept without reading any text; only the
 * remaining keys have their texts read. Those are compared part number by part number and recorded
 * as additions, removals, price and description changes, and suspect prices. Summary, LooksWrong
 * and WriteReport only read what Compare gathered, so they belong after the last Add and after
 * Compare.
 */
#include "price_import/changes/list_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>

#include "base/utf8_path.h"
#include "price_import/sources/price_text.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "product_db/sqlite_db.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// The number of examples shown per list. Removed part numbers are held to at most twice this many
// between trims.
constexpr std::size_t kExamples = 5;

// Every price as a number, also one an earlier import stored with a decimal
// comma ("1.231,92"): a list whose prices all went x100 is seen as such.
std::optional<double> Number(const std::string& price) {
  // Empty text is not a number. Texts PriceValue gives nothing for fall back to strtod, which must
  // consume the whole text and give a finite value: "12.5" gives 12.5, while "12.5 EUR" and "inf"
  // give nothing.
  if (price.empty()) return std::nullopt;
  if (const auto value = PriceValue(price)) return value;
  char* end = nullptr;
  const double value = std::strtod(price.c_str(), &end);
  if (end != price.c_str() + price.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Empty text counts as zero; text that is not a number, other than empty, does not.
bool IsZero(const std::string& price) {
  const auto value = Number(price);
  return price.empty() || (value && *value == 0);
}

// A ratio 1.25 prints "+25.0%", and 0.9 prints "-10.0%".
std::string Percent(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", (ratio - 1) * 100);
  return text;
}

std::string CsvField(const std::string& text) {
  // Text is quoted only when it holds a comma, a quote, a CR or an LF, and inner quotes are
  // doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Count(std::size_t n, const char* one, const char* many) {
  // Puts the singular word after 1 and the plural after anything else: "1 part", "0 parts", "3
  // parts".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {

bool SameFolded(std::string_view a, std::string_view b) {
  // When both texts are ASCII, a plain ASCII case comparison is enough; any other text is
  // case-folded in full before comparing.
  if (text::IsAscii(a) && text::IsAscii(b)) return text::EqualsIgnoringAsciiCase(a, b);
  return text::FoldCase(a) == text::FoldCase(b);
}

// Whether the parts of one key in the old list and in the new have the same
// contents, in any order (a part number listed several times).
bool SameContents(std::span<const PartHash> old, std::span<const PartHash> now) {
  // The counts must match, so a part number listed twice in the old list and once in the new is a
  // change. An empty old side never matches, so a key found only in the new list is always
  // compared by its texts.
  if (old.size() != now.size() || old.empty()) return false;
  if (old.size() == 1) return old.front().content == now.front().content;
  std::vector<std::uint64_t> before;
  std::vector<std::uint64_t> after;
  for (const PartHash& part : old) before.push_back(part.content);
  for (const PartHash& part : now) after.push_back(part.content);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  return before == after;
}

// Both lists' parts by key, side by side: a key whose parts in both lists
// have the same contents is a part kept unchanged, told from the hashes alone
// (for two different parts to pass, two 64-bit hashes would have to
// collide). Every other key's parts are gathered, to have their texts read.
struct KeyRuns {
  // kept counts keys judged unchanged from their hashes alone; groups counts those of them listed
  // more than once.
  std::size_t kept = 0, groups = 0;   // keys unchanged, of them listed more than once
  std::vector<std::uint32_t> old_at;  // the other keys' parts' positions, key by key
  std::vector<std::uint32_t> new_at;
  // Each pair is a run's start offsets into old_at and new_at. WalkByKey appends a closing pair,
  // so run r spans entry r to entry r + 1.
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // where each key's begin in them
};

// Both vectors must be sorted by key. The walk takes the smaller head key and then every entry
// with that key on both sides. Old keys [1,3,3] against new [1,2,3]: key 1 is judged on its
// contents; key 2 becomes a run with no old parts; key 3 becomes a run, since 2 rows against 1
// differ.
KeyRuns WalkByKey(const std::vector<PartHash>& a, const std::vector<PartHash>& b) {
  KeyRuns walked;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    // When the new side is used up, or the old head is smaller, the key comes from the old side;
    // otherwise it comes from the new side, which covers equal keys and an exhausted old side.
    const std::uint64_t key =
        j == b.size() || (i < a.size() && a[i].key < b[j].key) ? a[i].key : b[j].key;
    std::size_t i_end = i;
    std::size_t j_end = j;
    while (i_end < a.size() && a[i_end].key == key) ++i_end;
    while (j_end < b.size() && b[j_end].key == key) ++j_end;
    if (SameContents({a.data() + i, a.data() + i_end}, {b.data() + j, b.data() + j_end})) {
      ++walked.kept;
      if (i_end - i > 1) ++walked.groups;
    } else {
      walked.runs.emplace_back(walked.old_at.size(), walked.new_at.size());
      for (; i < i_end; ++i) walked.old_at.push_back(a[i].position);
      for (; j < j_end; ++j) walked.new_at.push_back(b[j].position);
    }
    i = i_end;
    j = j_end;
  }
  // The closing pair, so the last run has an end.
  walked.runs.emplace_back(walked.old_at.size(), walked.new_at.size());
  return walked;
}

}  // namespace

void ListChanges::Add(const SourceRow& row) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? std::string_view(*value) : std::string_view();
  };
  // A row without a price gets the default list price, and missing texts become empty, so every
  // row hashes the same way.
  const std::string_view price =
      row.ListPrice() ? std::string_view(*row.ListPrice()) : product_db::kDefaultListPrice;
  new_.Add(text(row.PartNumber()), price, text(row.Description()));
  // With keep_texts_, the new texts stay in memory and are never read back later.
  if (keep_texts_) new_texts_.Add(text(row.PartNumber()), price, text(row.Description()));
}

void ListChanges::Compare(CurrentList old, const TextsAt& new_texts) {
  // The old list is taken by value, so Compare can release it once its texts are read.
  old_size_ = old.parts.Size();
  new_.SortByKey();
  KeyRuns walked = WalkByKey(old.parts.Parts(), new_.Parts());
  kept_ += walked.kept;
  groups_ += walked.groups;
  const std::vector<std::uint32_t>& old_at = walked.old_at;
  const std::vector<std::uint32_t>& new_at = walked.new_at;
  const auto& runs = walked.runs;
  // The texts, read in each list's order; a part's place among them is its
  // position's place among the positions read.
  const auto read = [](std::vector<std::uint32_t> positions, const TextsAt& texts) {
    std::sort(positions.begin(), positions.end());
    PartList parts = positions.empty() ? PartList() : texts(positions);
    return std::make_pair(std::move(positions), std::move(parts));
  };
  const auto [old_read, old_texts] = read(old_at, old.texts);
  old = {};  // the file is let go of
  std::vector<std::uint32_t> new_read;
  PartList fetched;
  if (!keep_texts_) std::tie(new_read, fetched) = read(new_at, new_texts);
  const PartList& now = keep_texts_ ? new_texts_ : fetched;
  const auto place = [](const std::vector<std::uint32_t>& read, std::uint32_t position) {
    return static_cast<std::size_t>(std::lower_bound(read.begin(), read.end(), position) -
                                    read.begin());
  };
  std::vector<std::size_t> olds;
  std::vector<std::size_t> news;
  // The closing pair is not a run of its own, so the loop stops one entry before the end.
  for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
    olds.clear();
    news.clear();
    for (std::size_t k = runs[r].first; k < runs[r + 1].first; ++k) {
      olds.push_back(place(old_read, old_at[k]));
    }
    for (std::size_t k = runs[r].second; k < runs[r + 1].second; ++k) {
      // With keep_texts_, the positions serve directly as indices into new_texts_.
      news.push_back(keep_texts_ ? new_at[k] : place(new_read, new_at[k]));
    }
    CompareRun(old_texts, olds, now, news);
  }
  // The stable sort keeps one part number's entries in the order they were recorded, such as a
  // price before a description.
  std::stable_sort(
      differences_.begin(), differences_.end(),
      [](const Difference& a, const Difference& b) { return a.part_number < b.part_number; });
  std::sort(removed_examples_.begin(), removed_examples_.end());
}

// A run holds one key's parts and never has both sides empty, so `first` always exists. When every
// part number in the run folds to the same text, the run is one group. Otherwise it is split by
// folded part number, each group starting from the first part not yet taken, old side first. For
// example, old "AB-1" and "ab-2" against new "ab-1" give a kept group and a removed one.
void ListChanges::CompareRun(const PartList& old, const std::vector<std::size_t>& olds,
                             const PartList& now, const std::vector<std::size_t>& news) {
  // Within a run of one hash, the part numbers that really are one (two
  // different ones sharing a hash are compared apart).
  const std::string_view first =
      olds.empty() ? now.PartNumber(news.front()) : old.PartNumber(olds.front());
  const bool one_part =
      std::all_of(olds.begin(), olds.end(),
                  [&](std::size_t i) { return SameFolded(first, old.PartNumber(i)); }) &&
      std::all_of(news.begin(), news.end(),
                  [&](std::size_t i) { return SameFolded(first, now.PartNumber(i)); });
  if (one_part) {
    CompareGroup(old, olds, now, news);
    return;
  }
  std::vector<bool> old_taken(olds.size(), false);
  std::vector<bool> new_taken(news.size(), false);
  std::vector<std::size_t> some_olds;
  std::vector<std::size_t> some_news;
  for (;;) {
    // The first part not yet compared, and every other of its part number.
    const auto o = std::find(old_taken.begin(), old_taken.end(), false);
    const auto n = std::find(new_taken.begin(), new_taken.end(), false);
    // The loop ends only when every part on both sides has been placed in a group.
    if (o == old_taken.end() && n == new_taken.end()) return;
    const std::string_view part = o != old_taken.end()
                                      ? old.PartNumber(olds[o - old_taken.begin()])
                                      : now.PartNumber(news[n - new_taken.begin()]);
    some_olds.clear();
    some_news.clear();
    for (std::size_t k = 0; k < olds.size(); ++k) {
      if (old_taken[k] || !SameFolded(part, old.PartNumber(olds[k]))) continue;
      old_taken[k] = true;
      some_olds.push_back(olds[k]);
    }
    for (std::size_t k = 0; k < news.size(); ++k) {
      if (new_taken[k] || !SameFolded(part, now.PartNumber(news[k]))) continue;
      new_taken[k] = true;
      some_news.push_back(news[k]);
    }
    CompareGroup(old, some_olds, now, some_news);
  }
}

// Counts added, removed and kept once per part number, while the report gets a line per row. A
// removed part's example list is cut back to the five smallest part numbers once it passes ten;
// Compare sorts them later.
void ListChanges::CompareGroup(const PartList& old, const std::vector<std::size_t>& olds,
                               const PartList& now, const std::vector<std::size_t>& news) {
  const auto text = [](std::string_view view) { return std::string(view); };
  if (olds.empty()) {
    ++added_;
    for (const std::size_t i : news) {
      differences_.push_back({text(now.PartNumber(i)), "added", "", text(now.Price(i))});
    }
    return;
  }
  if (news.empty()) {
    ++removed_;
    // The guard names the first few by part number.
    removed_examples_.emplace_back(old.PartNumber(olds.front()));
    if (removed_examples_.size() > 2 * kExamples) {
      std::nth_element(removed_examples_.begin(),
                       removed_examples_.begin() + static_cast<long>(kExamples),
                       removed_examples_.end());
      removed_examples_.resize(kExamples);
    }
    for (const std::size_t i : olds) {
      differences_.push_back({text(old.PartNumber(i)), "removed", text(old.Price(i)), ""});
    }
    return;
  }
  ++kept_;
  // A repeated part number is compared as sorted (price, description) pairs. The result is at most
  // one report line, giving the row counts, and never a price line.
  if (olds.size() > 1 || news.size() > 1) {
    // A part number listed several times is compared as a group.
    ++groups_;
    std::vector<std::pair<std::string_view, std::string_view>> before;
    std::vector<std::pair<std::string_view, std::string_view>> after;
    before.reserve(olds.size());
    after.reserve(news.size());
    for (const std::size_t i : olds) before.emplace_back(old.Price(i), old.Description(i));
    for (const std::size_t i : news) after.emplace_back(now.Price(i), now.Description(i));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) {
      differences_.push_back({text(now.PartNumber(news.front())), "changed, as a group of rows",
                              std::to_string(olds.size()) + " rows",
                              std::to_string(news.size()) + " rows"});
    }
    return;
  }
  CompareKept(old, olds.front(), now, news.front());
}

// Nothing is recorded when both price and description match byte for byte. The ratio is 1 unless
// both prices are numbers and the old one is not zero, so such changes add no percentage.
void ListChanges::CompareKept(const PartList& old, std::size_t o, const PartList& now,
                              std::size_t n) {
  const auto text = [](std::string_view view) { return std::string(view); };
  const std::string_view was_price = old.Price(o);
  const std::string_view is_price = now.Price(n);
  if (was_price == is_price && old.Description(o) == now.Description(n)) return;
  const std::string part = text(now.PartNumber(n));
  if (was_price != is_price) {
    const auto a = Number(text(was_price));
    const auto b = Number(text(is_price));
    const double ratio = a && b && *a != 0 ? *b / *a : 1;
    // Two texts for one number count as rewritten, and only the first of them is kept as an
    // example. A "price" line still goes into the report.
    if (a && b && *a == *b) {  // "12,50" stored as "12.50": the same price
      if (rewritten_++ == 0) {
        rewritten_example_ = part + " " + text(was_price) + " -> " + text(is_price);
      }
    } else {
      // A price that becomes zero or empty is noted as zeroed, and then it is not also judged by
      // its factor.
      if (IsZero(text(is_price)) && !IsZero(text(was_price))) {
        zeroed_.push_back(part + " " + text(was_price) + " -> " +
                          (is_price.empty() ? "(empty)" : text(is_price)));
      } else if (a && b && *a != 0 &&
                 (ratio >= kSuspectPriceFactor || ratio <= 1 / kSuspectPriceFactor)) {
        factor_.push_back({part, text(was_price), text(is_price), ratio});
      }
      if (a && b && *b > *a) ++up_;
      if (a && b && *b < *a) ++down_;
      changes_.push_back({part, text(was_price), text(is_price), ratio});
    }
    // Every differing price text reaches the report, rewritten ones included.
    differences_.push_back({part, "price", text(was_price), text(is_price)});
  }
  if (old.Description(o) != now.Description(n)) {
    ++descriptions_;
    differences_.push_back(
        {part, "description", text(old.Description(o)), text(now.Description(n))});
  }
}

// Prices whose ratio is 1 are left out of both the median and the largest moves. The median is the
// element at size/2, the upper middle for an even count: ratios [0.9, 1.1, 1.2, 1.5] give 1.2,
// shown as "+20.0%".
std::string ListChanges::Summary() const {
  std::string text = "Compared with the list it replaces: " + Count(added_, "part", "parts") +
                     " added, " + std::to_string(removed_) + " removed, " + std::to_string(kept_) +
                     " kept";
  if (groups_ > 0) {
    text += " (" + Count(groups_, "part number", "part numbers") +
            " listed more than once, compared as groups)";
  }
  text += ".\n";
  std::vector<double> ratios;
  for (const PriceChange& c : changes_) {
    if (c.ratio != 1) ratios.push_back(c.ratio);
  }
  text += "Prices changed: " + std::to_string(changes_.size()) + " (" + std::to_string(up_) +
          " up, " + std::to_string(down_) + " down";
  if (!ratios.empty()) {
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2),
                     ratios.end());
    text += ", median change " + Percent(ratios[ratios.size() / 2]);
  }
  text += "); descriptions changed: " + std::to_string(descriptions_) + ".\n";
  if (rewritten_ > 0) {
    text += "Prices written anew as the same numbers: " + std::to_string(rewritten_) + " (" +
            rewritten_example_ + ").\n";
  }
  std::vector<PriceChange> sorted;
  for (const PriceChange& c : changes_) {
    if (c.ratio != 1) sorted.push_back(c);
  }
  // With the changes sorted from the largest ratio down, increases are read from the front and
  // decreases from the back.
  std::sort(sorted.begin(), sorted.end(),
            [](const PriceChange& a, const PriceChange& b) { return a.ratio > b.ratio; });
  const auto list = [&](const char* title, auto begin, auto end, bool up) {
    std::string lines;
    std::size_t n = 0;
    for (auto it = begin; it != end && n < kExamples; ++it) {
      // The first ratio on the wrong side of 1 ends the list; at most five lines are printed per
      // direction.
      if ((it->ratio > 1) != up) break;
      lines += "  " + it->part_number + ": " + it->old_price + " -> " + it->new_price + " (" +
               Percent(it->ratio) + ")\n";
      ++n;
    }
    if (!lines.empty()) text += std::string(title) + "\n" + lines;
  };
  list("Largest increases:", sorted.begin(), sorted.end(), true);
  list("Largest decreases:", sorted.rbegin(), sorted.rend(), false);
  if (!zeroed_.empty()) {
    text += "Prices that became 0.00 or empty: " + std::to_string(zeroed_.size()) + "\n";
    for (std::size_t i = 0; i < zeroed_.size() && i < kExamples; ++i) {
      text += "  " + zeroed_[i] + "\n";
    }
  }
  return text;
}

std::optional<std::string> ListChanges::LooksWrong() const {
  const std::optional<std::string> why = WhyItLooksWrong();
  if (!why) return std::nullopt;
  // The reason is followed by what to check and how to import anyway.
  return *why +
         "\nCheck that this is the right file and that its price column was recognised "
         "(--dry-run shows the columns). If the list is right, import it with --accept-changes.";
}

std::optional<std::string> ListChanges::WhyItLooksWrong() const {
  if (old_size_ == 0) return std::nullopt;            // a first import: nothing to guard
  // The count is of part numbers, since a group counts once. With 600 removed and 400 kept, 600 is
  // weighed against kMaxRemovedShare of 1000.
  const std::size_t parts_before = removed_ + kept_;  // its part numbers
  std::string why;
  if (static_cast<double>(removed_) > kMaxRemovedShare * static_cast<double>(parts_before)) {
    why += "\n  " + std::to_string(removed_) + " of its " + std::to_string(parts_before) +
           " parts would be removed (more than half), e.g.";
    for (std::size_t i = 0; i < removed_examples_.size() && i < kExamples; ++i) {
      why += " " + removed_examples_[i];
    }
  }
  const std::size_t suspect = zeroed_.size() + factor_.size();
  // The kept_ > 0 test leaves a list in which nothing was kept out of this test. Zeroed prices are
  // shown before factor changes, five examples in all.
  if (kept_ > 0 &&
      static_cast<double>(suspect) > kMaxSuspectPriceShare * static_cast<double>(kept_)) {
    why += "\n  " + std::to_string(suspect) + " of the " + std::to_string(kept_) +
           " parts kept would have a price of 0.00 or none, or one ten times higher or lower "
           "(more than a tenth), e.g.";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < zeroed_.size() && shown < kExamples; ++i, ++shown) {
      why += "\n    " + zeroed_[i];
    }
    for (std::size_t i = 0; i < factor_.size() && shown < kExamples; ++i, ++shown) {
      why += "\n    " + factor_[i].part_number + " " + factor_[i].old_price + " -> " +
             factor_[i].new_price;
    }
  }
  if (why.empty()) return std::nullopt;
  return "the new list looks like a mistake next to the one it would replace:" + why;
}

void ListChanges::WriteReport(const std::string& path) const {
  // Any existing report is truncated. Lines end in CRLF, and every field goes through CsvField.
  std::ofstream out(base::Utf8Path(path), std::ios::binary | std::ios::trunc);
  out << "PartNumber,Change,Old,New\r\n";
  for (const Difference& d : differences_) {
    out << CsvField(d.part_number) << "," << CsvField(d.what) << "," << CsvField(d.old_value) << ","
        << CsvField(d.new_value) << "\r\n";
  }
  out.close();
  // A file that could not be opened or written leaves the stream failed, and the error names the
  // path.
  if (!out) throw std::runtime_error("cannot write the report " + path);
}

}  // namespace price_list
