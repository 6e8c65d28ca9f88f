/*
 * Compares a newly imported price list with the one it replaces. PartList keeps each part's three
 * texts in one string, with their end offsets and two hashes per part. ReadCurrentList fills one
 * from the current database and ListChanges::Add fills the new one row by row. Compare sorts both
 * lists' parts by the hash of the folded part number, splits each run of one hash into groups of
 * one part number, and CompareGroup counts parts added, removed and changed. Summary, LooksWrong
 * and WriteReport then read those counts and lists, so they are called only after Compare.
 */
#include "tools/price_list/list_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "product_db/sqlite_db.h"
#include "text/text_fold.h"
#include "toolkit/utf8_path.h"

namespace price_list {

namespace {

// Each list of examples in Summary and LooksWrong shows at most this many.
constexpr std::size_t kExamples = 5;

// The whole text must parse: "12.5x" and "" give nullopt, and so do "inf" and "nan" because they
// are not finite.
std::optional<double> Number(const std::string& price) {
  if (price.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(price.c_str(), &end);
  if (end != price.c_str() + price.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// An empty price counts as zero, as do "0" and "0.00"; text that is not a number, such as "n/a",
// does not.
bool IsZero(const std::string& price) {
  const auto value = Number(price);
  return price.empty() || (value && *value == 0);
}

// A ratio of 1.25 gives "+25.0%" and 0.5 gives "-50.0%".
std::string Percent(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", (ratio - 1) * 100);
  return text;
}

// Quotes a field only if it holds a comma, quote, CR or LF, and doubles any quote inside it: a"b
// becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Count(1, "part", "parts") gives "1 part" and Count(3, ...) gives "3 parts".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {

// Part numbers meet as the window matches them: case folded. Most are
// ASCII, folded here byte by byte without a copy.
using text::IsAscii;

constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;  // FNV-1a, 64 bits

// A single FNV-1a step: XOR the byte in, then multiply by the 64-bit prime, wrapping modulo 2^64.
std::uint64_t Hash(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
}

// Part numbers that SameFolded calls equal must get the same hash, or Compare would put them in
// different runs and report them as one removal and one addition.
std::uint64_t FoldedHash(std::string_view part) {
  std::uint64_t hash = kFnvStart;
  if (IsAscii(part)) {
    for (const char c : part) hash = Hash(hash, text::AsciiLower(c));
  } else {
    for (const char c : text::FoldCase(part)) hash = Hash(hash, c);
  }
  return hash;
}

// Price and description, told apart by their lengths.
std::uint64_t HashOfContent(std::string_view price, std::string_view description) {
  // The length byte after each field separates ("1", "23") from ("12", "3"). Only a length's low
  // byte is hashed.
  std::uint64_t hash = kFnvStart;
  for (const char c : price) hash = Hash(hash, c);
  hash = Hash(hash, static_cast<char>(price.size()));
  for (const char c : description) hash = Hash(hash, c);
  return Hash(hash, static_cast<char>(description.size()));
}

// ASCII texts are compared byte by byte without allocating; only other text is folded into copies.
bool SameFolded(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return text::AsciiLower(x) == text::AsciiLower(y);
           });
  }
  return text::FoldCase(a) == text::FoldCase(b);
}

}  // namespace

// Each part adds three end offsets and two hashes, so Size is the number of ends divided by three.
// The size check keeps every offset within 32 bits.
void PartList::Add(std::string_view part_number, std::string_view price,
                   std::string_view description) {
  for (const std::string_view field : {part_number, price, description}) {
    text_.append(field);
    // (A list is far below 4 GiB of text: the import reads at most 1 GiB.)
    if (text_.size() > UINT32_MAX) throw std::length_error("more than 4 GiB of part texts");
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  hashes_.push_back(FoldedHash(part_number));
  hashes_.push_back(HashOfContent(price, description));
}

std::optional<PartList> ReadCurrentList(const std::string& path) {
  // A size of 0, meaning no file or an empty one, returns nullopt without opening the database.
  // Any exception later on also yields nullopt, so both count as a first import.
  if (product_db::platform::RegularFileSize(path) == 0) return std::nullopt;
  try {
    const product_db::SqliteDatabase db = product_db::SqliteDatabase::OpenReadOnly(path);
    const std::string table = db.ResolveTable(std::string(product_db::kProductTable));
    product_db::SqliteStatement select =
        db.Prepare("SELECT PartNumber, ListPrice, PartDescription FROM \"" + table + "\"");
    PartList parts;
    while (select.Step()) {
      // NULL columns read as empty texts.
      parts.Add(select.ColumnText(0).value_or(""), select.ColumnText(1).value_or(""),
                select.ColumnText(2).value_or(""));
    }
    return parts;
  } catch (const std::exception&) {
    return std::nullopt;  // nothing readable to compare with: a first import
  }
}

// A missing list price is recorded as the default that is stored, so the new list is compared as
// it will be written.
void ListChanges::Add(const SourceRow& row) {
  new_.Add(row.PartNumber().value_or(""),
           row.ListPrice() ? std::string_view(*row.ListPrice()) : product_db::kDefaultListPrice,
           row.Description().value_or(""));
}

// `old` is moved into old_; call this once, after the last Add.
void ListChanges::Compare(PartList old) {
  old_ = std::move(old);
  // Every part of both lists by the hash of its folded part number, sorted:
  // parts of one part number then stand together.
  struct Entry {
    std::uint64_t hash;
    std::uint64_t content;
    std::uint32_t index;
    bool is_new;
  };
  std::vector<Entry> entries;
  entries.reserve(old_.Size() + new_.Size());
  for (std::size_t i = 0; i < old_.Size(); ++i) {
    entries.push_back({old_.KeyHash(i), old_.ContentHash(i), static_cast<std::uint32_t>(i), false});
  }
  for (std::size_t i = 0; i < new_.Size(); ++i) {
    entries.push_back({new_.KeyHash(i), new_.ContentHash(i), static_cast<std::uint32_t>(i), true});
  }
  // By hash, then old before new, each in its list's order: a radix sort by
  // the hash, 16 bits a pass, keeps the order within equal hashes.
  std::vector<Entry> sorted(entries.size());
  // Least-significant-digit radix sort, four 16-bit passes. The counts are shifted up by one so
  // that after the prefix sum counts[d] is where digit d starts: the digits 3, 1, 3 give counts[1]
  // = 0 and counts[3] = 1. The sort is stable, so old entries, pushed first, stay ahead of new
  // ones within equal hashes.
  for (unsigned shift = 0; shift < 64; shift += 16) {
    std::vector<std::size_t> counts(65537, 0);
    for (const Entry& e : entries) ++counts[((e.hash >> shift) & 0xFFFFU) + 1];
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (const Entry& e : entries) sorted[counts[(e.hash >> shift) & 0xFFFFU]++] = e;
    // After four swaps, which is an even number, the sorted order is in entries.
    entries.swap(sorted);
  }
  const auto part_of = [this](const Entry& e) {
    return e.is_new ? new_.PartNumber(e.index) : old_.PartNumber(e.index);
  };
  std::vector<std::size_t> olds;
  std::vector<std::size_t> news;
  for (std::size_t at = 0; at < entries.size();) {
    std::size_t end = at;
    while (end < entries.size() && entries[end].hash == entries[at].hash) ++end;
    // Within a run of one hash, the part numbers that really are one (two
    // different ones sharing a hash are compared apart).
    // The common case, one part number in both lists unchanged, is told
    // from the hashes alone, without reading the texts: for two different
    // parts to pass, both 64-bit hashes would have to collide.
    if (end - at == 2 && !entries[at].is_new && entries[at + 1].is_new &&
        entries[at].content == entries[at + 1].content) {
      // An unchanged part taken by this fast path is counted as kept, and no difference is
      // recorded for it.
      ++kept_;
      at = end;
      continue;
    }
    // When every entry in the run folds equal to the first, the run is a single group. Otherwise
    // it is split into groups below.
    const bool one_part = std::all_of(
        entries.begin() + static_cast<long>(at) + 1, entries.begin() + static_cast<long>(end),
        [&](const Entry& e) { return SameFolded(part_of(entries[at]), part_of(e)); });
    if (one_part) {
      olds.clear();
      news.clear();
      for (std::size_t k = at; k < end; ++k) {
        (entries[k].is_new ? news : olds).push_back(entries[k].index);
      }
      CompareGroup(olds, news);
    } else {
      // taken marks entries already grouped. Each entry not yet taken starts a group of the later
      // entries that fold equal to it.
      std::vector<bool> taken(end - at, false);
      for (std::size_t first = at; first < end; ++first) {
        if (taken[first - at]) continue;
        olds.clear();
        news.clear();
        for (std::size_t k = first; k < end; ++k) {
          if (taken[k - at] || !SameFolded(part_of(entries[first]), part_of(entries[k]))) {
            continue;
          }
          taken[k - at] = true;
          (entries[k].is_new ? news : olds).push_back(entries[k].index);
        }
        CompareGroup(olds, news);
      }
    }
    at = end;
  }
  // Differences are ordered by the raw bytes of the part number, not by its folded form.
  std::sort(differences_.begin(), differences_.end(),
            [](const Difference& a, const Difference& b) { return a.part_number < b.part_number; });
}

void ListChanges::CompareGroup(const std::vector<std::size_t>& olds,
                               const std::vector<std::size_t>& news) {
  const auto text = [](std::string_view view) { return std::string(view); };
  // A part number only in the new list counts once in added_, but it gets a difference row for
  // each of its rows.
  if (olds.empty()) {
    ++added_;
    for (const std::size_t i : news) {
      differences_.push_back({text(new_.PartNumber(i)), "added", "", text(new_.Price(i))});
    }
    return;
  }
  if (news.empty()) {
    ++removed_;
    // Only the first old row is remembered, as the example name LooksWrong shows.
    removed_parts_.push_back(olds.front());
    for (const std::size_t i : olds) {
      differences_.push_back({text(old_.PartNumber(i)), "removed", text(old_.Price(i)), ""});
    }
    return;
  }
  ++kept_;
  // Duplicated part numbers are compared as multisets: both lists of (price, description) pairs
  // are sorted and then compared, so rows that are only reordered are no change. Such a group
  // counts once in kept_ and adds nothing to the price statistics.
  if (olds.size() > 1 || news.size() > 1) {
    // A part number listed several times is compared as a group.
    ++groups_;
    std::vector<std::pair<std::string_view, std::string_view>> before;
    std::vector<std::pair<std::string_view, std::string_view>> after;
    before.reserve(olds.size());
    after.reserve(news.size());
    for (const std::size_t i : olds) before.emplace_back(old_.Price(i), old_.Description(i));
    for (const std::size_t i : news) after.emplace_back(new_.Price(i), new_.Description(i));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) {
      differences_.push_back({text(new_.PartNumber(news.front())), "changed, as a group of rows",
                              std::to_string(olds.size()) + " rows",
                              std::to_string(news.size()) + " rows"});
    }
    return;
  }
  const std::size_t o = olds.front();
  const std::size_t n = news.front();
  const std::string_view was_price = old_.Price(o);
  const std::string_view is_price = new_.Price(n);
  // Prices are compared as text, so "12.5" against "12.50" counts as a price change, with a ratio
  // of 1.
  if (was_price == is_price && old_.Description(o) == new_.Description(n)) return;
  const std::string part = text(new_.PartNumber(n));
  if (was_price != is_price) {
    const auto a = Number(text(was_price));
    const auto b = Number(text(is_price));
    // The ratio is 1 when either price is not a number or the old one is 0. That keeps it out of
    // the median and the largest-change lists.
    const double ratio = a && b && *a != 0 ? *b / *a : 1;
    // A drop to zero goes to zeroed_ rather than factor_. 10 -> 100 (ratio 10) and 10 -> 1 (ratio
    // 0.1, equal to 1/10) both go to factor_.
    if (IsZero(text(is_price)) && !IsZero(text(was_price))) {
      zeroed_.push_back(part + " " + text(was_price) + " -> " +
                        (is_price.empty() ? "(empty)" : text(is_price)));
    } else if (a && b && *a != 0 &&
               (ratio >= kSuspectPriceFactor || ratio <= 1 / kSuspectPriceFactor)) {
      factor_.push_back({part, text(was_price), text(is_price), ratio});
    }
    // Up and down are counted only when both prices are numbers.
    if (a && b && *b > *a) ++up_;
    if (a && b && *b < *a) ++down_;
    changes_.push_back({part, text(was_price), text(is_price), ratio});
    differences_.push_back({part, "price", text(was_price), text(is_price)});
  }
  if (old_.Description(o) != new_.Description(n)) {
    ++descriptions_;
    differences_.push_back(
        {part, "description", text(old_.Description(o)), text(new_.Description(n))});
  }
}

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
    // Ratios of 1 are left out: changes that were not numeric, or were only changes of text.
    if (c.ratio != 1) ratios.push_back(c.ratio);
  }
  text += "Prices changed: " + std::to_string(changes_.size()) + " (" + std::to_string(up_) +
          " up, " + std::to_string(down_) + " down";
  if (!ratios.empty()) {
    // nth_element puts the upper median at size/2: {0.5, 1.2, 2} gives 1.2, and {0.5, 2} gives 2.
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2),
                     ratios.end());
    text += ", median change " + Percent(ratios[ratios.size() / 2]);
  }
  text += "); descriptions changed: " + std::to_string(descriptions_) + ".\n";
  std::vector<PriceChange> sorted;
  for (const PriceChange& c : changes_) {
    if (c.ratio != 1) sorted.push_back(c);
  }
  // Sorted in descending order, so increases come from the front and decreases are read from the
  // back through reverse iterators.
  std::sort(sorted.begin(), sorted.end(),
            [](const PriceChange& a, const PriceChange& b) { return a.ratio > b.ratio; });
  const auto list = [&](const char* title, auto begin, auto end, bool up) {
    std::string lines;
    std::size_t n = 0;
    for (auto it = begin; it != end && n < kExamples; ++it) {
      // Stops at the first entry on the wrong side of 1, so a short list of increases never runs
      // on into decreases.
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
  // This also covers an old table that was read but had no rows.
  if (old_.Size() == 0) return std::nullopt;          // a first import: nothing to guard
  // Counts part numbers, not rows, because removed_ and kept_ count groups.
  const std::size_t parts_before = removed_ + kept_;  // its part numbers
  std::string why;
  // With 10 part numbers before, 6 removed is refused (6 > 5) but 5 removed is not.
  if (static_cast<double>(removed_) > kMaxRemovedShare * static_cast<double>(parts_before)) {
    why += "\n  " + std::to_string(removed_) + " of its " + std::to_string(parts_before) +
           " parts would be removed (more than half), e.g.";
    std::vector<std::string> names;
    for (const std::size_t i : removed_parts_) names.emplace_back(old_.PartNumber(i));
    const std::size_t shown = std::min(names.size(), kExamples);
    // Shows the removed part numbers that come first in byte order.
    std::partial_sort(names.begin(), names.begin() + static_cast<long>(shown), names.end());
    for (std::size_t i = 0; i < shown; ++i) why += " " + names[i];
  }
  const std::size_t suspect = zeroed_.size() + factor_.size();
  // With 100 parts kept, 11 suspect prices are refused (11 > 10) but 10 are not.
  if (kept_ > 0 &&
      static_cast<double>(suspect) > kMaxSuspectPriceShare * static_cast<double>(kept_)) {
    why += "\n  " + std::to_string(suspect) + " of the " + std::to_string(kept_) +
           " parts kept would have a price of 0.00 or none, or one ten times higher or lower "
           "(more than a tenth), e.g.";
    std::size_t shown = 0;
    // Zeroed prices are shown first; price-factor examples fill whatever remains of the five.
    for (std::size_t i = 0; i < zeroed_.size() && shown < kExamples; ++i, ++shown) {
      why += "\n    " + zeroed_[i];
    }
    for (std::size_t i = 0; i < factor_.size() && shown < kExamples; ++i, ++shown) {
      why += "\n    " + factor_[i].part_number + " " + factor_[i].old_price + " -> " +
             factor_[i].new_price;
    }
  }
  if (why.empty()) return std::nullopt;
  return "the new list looks like a mistake next to the one it would replace:" + why +
         "\nCheck that this is the right file and that its price column was recognised "
         "(--dry-run shows the columns). If the list is right, import it with --accept-changes.";
}

void ListChanges::WriteReport(const std::string& path) const {
  // Binary mode writes the \r\n line ends unchanged on every platform.
  std::ofstream out(toolkit::Utf8Path(path), std::ios::binary | std::ios::trunc);
  out << "PartNumber,Change,Old,New\r\n";
  for (const Difference& d : differences_) {
    out << CsvField(d.part_number) << "," << CsvField(d.what) << "," << CsvField(d.old_value) << ","
        << CsvField(d.new_value) << "\r\n";
  }
  // Closing flushes the buffer, so a failed final write, or a file that could not be opened, shows
  // in the stream's state before the check.
  out.close();
  if (!out) throw std::runtime_error("cannot write the report " + path);
}

}  // namespace price_list
