/*
 * Compares the price list about to be replaced with the rows of a new one, and judges whether the
 * new one looks like a mistake. ReadCurrentList loads the old list's part numbers, prices and
 * descriptions. A ListChanges takes them and receives each new row through Add; one Compare then
 * fills its counts, examples and list of differences. Summary, LooksWrong and WriteReport only
 * read those results, so they follow Compare. Part numbers are matched after case folding, and one
 * listed more than once on either side is compared as a group.
 */
#include "tools/import/list_changes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "product_db/product_schema.h"
#include "product_db/sqlite_db.h"
#include "product_db/text_fold.h"

namespace price_list {

namespace {

constexpr std::size_t kExamples = 5;

// The whole text must be a finite number: "12.50" gives 12.5; "12,50", "inf" and "nan" give
// nullopt.
std::optional<double> Number(const std::string& price) {
  if (price.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(price.c_str(), &end);
  if (end != price.c_str() + price.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Empty text and any numeric zero ("0", "0.00") count as zero; text such as "n/a" does not.
bool IsZero(const std::string& price) {
  const auto value = Number(price);
  return price.empty() || (value && *value == 0);
}

// 1.25 gives "+25.0%", 0.8 gives "-20.0%".
std::string Percent(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", (ratio - 1) * 100);
  return text;
}

// Quotes only a field holding a comma, a quote or a line end, doubling its quotes: a"b becomes
// "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// A missing path or one that is not a regular file gives nullopt at once. A NULL column becomes
// "", so a NULL price compares as "" rather than "0.00".
std::optional<std::vector<ListedPart>> ReadCurrentList(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  try {
    const product_db::SqliteDatabase db = product_db::SqliteDatabase::OpenReadOnly(path);
    const std::string table = db.ResolveTable(std::string(product_db::kProductTable));
    product_db::SqliteStatement select =
        db.Prepare("SELECT PartNumber, ListPrice, PartDescription FROM \"" + table + "\"");
    std::vector<ListedPart> parts;
    while (select.Step()) {
      const auto text = [&](int column) {
        const auto value = select.ColumnText(column);
        return value ? std::string(*value) : std::string();
      };
      parts.push_back({text(0), text(1), text(2)});
    }
    return parts;
  } catch (const std::exception&) {
    return std::nullopt;  // nothing readable to compare with: a first import
  }
}

ListChanges::ListChanges(std::vector<ListedPart> old) : old_(std::move(old)) {}

// A missing price becomes the default list price and other missing values "", as the row will be
// stored.
void ListChanges::Add(const SourceRow& row) {
  new_.push_back({row.part_number.value_or(""),
                  row.list_price.value_or(std::string(product_db::kDefaultListPrice)),
                  row.description.value_or("")});
}

// The keys are sorted so that differences and examples come out in part-number order, not in the
// hash map's order.
void ListChanges::Compare() {
  // Part numbers meet as the window matches them: case folded.
  std::unordered_map<std::string, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>>
      by_part;
  for (std::size_t i = 0; i < old_.size(); ++i) {
    by_part[product_db::FoldCase(old_[i].part_number)].first.push_back(i);
  }
  for (std::size_t i = 0; i < new_.size(); ++i) {
    by_part[product_db::FoldCase(new_[i].part_number)].second.push_back(i);
  }
  std::vector<std::string> keys;
  keys.reserve(by_part.size());
  for (const auto& entry : by_part) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    const auto& [olds, news] = by_part[key];
    // Counted once as added, though each of its rows goes into the report.
    if (olds.empty()) {
      ++added_;
      for (const std::size_t i : news) {
        differences_.push_back({new_[i].part_number, "added", "", new_[i].price});
      }
      continue;
    }
    if (news.empty()) {
      ++removed_;
      if (removed_names_.size() < kExamples) removed_names_.push_back(old_[olds[0]].part_number);
      for (const std::size_t i : olds) {
        differences_.push_back({old_[i].part_number, "removed", old_[i].price, ""});
      }
      continue;
    }
    ++kept_;
    // Order does not matter: old rows (5.00, A) and (6.00, B) against new rows (6.00, B) and
    // (5.00, A) give no difference. A changed group is reported once, with its row counts, and
    // adds nothing to the price statistics.
    if (olds.size() > 1 || news.size() > 1) {
      // A part number listed several times is compared as a group.
      ++groups_;
      std::vector<std::string> before;
      std::vector<std::string> after;
      for (const std::size_t i : olds)
        before.push_back(old_[i].price + "\x1F" + old_[i].description);
      for (const std::size_t i : news)
        after.push_back(new_[i].price + "\x1F" + new_[i].description);
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      if (before != after) {
        differences_.push_back({new_[news[0]].part_number, "changed, as a group of rows",
                                std::to_string(olds.size()) + " rows",
                                std::to_string(news.size()) + " rows"});
      }
      continue;
    }
    const ListedPart& was = old_[olds[0]];
    const ListedPart& is = new_[news[0]];
    // Compared as text, so "5.0" to "5.00" is a change with ratio 1; the ratio is also 1 when
    // either price is not a number or the old one is zero.
    if (was.price != is.price) {
      const auto a = Number(was.price);
      const auto b = Number(is.price);
      const double ratio = a && b && *a != 0 ? *b / *a : 1;
      // Zeroing is tested first, so 10.00 to 0.00 is listed only as zeroed. Otherwise a ratio of
      // 10 or more, or of 0.1 or less, is suspect: 2.00 to 25.00 (12.5) is, 2.00 to 19.99 is not.
      if (IsZero(is.price) && !IsZero(was.price)) {
        zeroed_.push_back(is.part_number + " " + was.price + " -> " +
                          (is.price.empty() ? "(empty)" : is.price));
      } else if (a && b && *a != 0 &&
                 (ratio >= kSuspectPriceFactor || ratio <= 1 / kSuspectPriceFactor)) {
        factor_.push_back({is.part_number, was.price, is.price, ratio});
      }
      // Both prices must be numbers, so a change of text alone counts in neither direction.
      if (a && b && *b > *a) ++up_;
      if (a && b && *b < *a) ++down_;
      changes_.push_back({is.part_number, was.price, is.price, ratio});
      differences_.push_back({is.part_number, "price", was.price, is.price});
    }
    if (was.description != is.description) {
      ++descriptions_;
      differences_.push_back({is.part_number, "description", was.description, is.description});
    }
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
  // nth_element places the element at size/2, which for an even count is the upper middle one:
  // ratios 0.9, 1.1, 1.2 and 1.5 give 1.2, "+20.0%".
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
  std::vector<PriceChange> sorted;
  for (const PriceChange& c : changes_) {
    if (c.ratio != 1) sorted.push_back(c);
  }
  // Increases are taken from the front until a ratio below 1, decreases from the back until one
  // above 1: ratios 2, 1.5 and 0.5 give increases 2 and 1.5 and the decrease 0.5.
  std::sort(sorted.begin(), sorted.end(),
            [](const PriceChange& a, const PriceChange& b) { return a.ratio > b.ratio; });
  const auto list = [&](const char* title, auto begin, auto end, bool up) {
    std::string lines;
    std::size_t n = 0;
    for (auto it = begin; it != end && n < kExamples; ++it) {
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
  if (old_.empty()) return std::nullopt;              // a first import: nothing to guard
  const std::size_t parts_before = removed_ + kept_;  // its part numbers
  std::string why;
  // With 100 part numbers before, 51 removed is flagged and 50 is not.
  if (static_cast<double>(removed_) > kMaxRemovedShare * static_cast<double>(parts_before)) {
    why += "\n  " + std::to_string(removed_) + " of its " + std::to_string(parts_before) +
           " parts would be removed (more than half), e.g.";
    for (const std::string& name : removed_names_) why += " " + name;
  }
  const std::size_t suspect = zeroed_.size() + factor_.size();
  // With 40 kept, 5 suspect prices are flagged and 4 are not; groups count as kept but are never
  // suspect.
  if (kept_ > 0 &&
      static_cast<double>(suspect) > kMaxSuspectPriceShare * static_cast<double>(kept_)) {
    why += "\n  " + std::to_string(suspect) + " of the " + std::to_string(kept_) +
           " parts kept would have a price of 0.00 or none, or one ten times higher or lower "
           "(more than a tenth), e.g.";
    // Zeroed examples come first and share one budget of five with the factor examples.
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
  return "the new list looks like a mistake next to the one it would replace:" + why +
         "\nCheck that this is the right file and that its price column was recognised "
         "(--dry-run shows the columns). If the list is right, import it with --accept-changes.";
}

void ListChanges::WriteReport(const std::string& path) const {
  // Binary mode writes the \r\n line ends exactly. The stream is closed before the check, so a
  // failure while flushing the last bytes is also caught.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "PartNumber,Change,Old,New\r\n";
  for (const Difference& d : differences_) {
    out << CsvField(d.part_number) << "," << CsvField(d.what) << "," << CsvField(d.old_value) << ","
        << CsvField(d.new_value) << "\r\n";
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write the report " + path);
}

}  // namespace price_list
