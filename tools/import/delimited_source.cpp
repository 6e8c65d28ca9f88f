#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#include "product_db/text_fold.h"
#include "tools/import/column_names.h"
#include "tools/import/price_list_source.h"
#include "tools/import/text_encoding.h"

namespace price_list {

namespace {

std::string ReadAll(const std::string& path) {
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError("cannot open the file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// The delimiter of a text: given, or by the file's extension (.tsv, .tab),
// or the one of , ; tab | that the header holds most often outside quotes
// (a comma when it holds none; a tie goes to the earlier of those).
char DelimiterFor(const std::string& path, std::string_view text, char given) {
  if (given != 0) return given;
  const auto ends_with = [&](const char* suffix) {
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with(suffix);
  };
  if (ends_with(".tsv") || ends_with(".tab")) return '\t';
  const std::string_view first_line = text.substr(0, text.find('\n'));
  constexpr char kCandidates[] = {',', ';', '\t', '|'};
  std::size_t counts[std::size(kCandidates)] = {};
  bool quoted = false;
  for (const char c : first_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < std::size(kCandidates); ++i) counts[i] += c == kCandidates[i];
  }
  const std::size_t best =
      static_cast<std::size_t>(std::max_element(std::begin(counts), std::end(counts)) - counts);
  return counts[best] == 0 ? ',' : kCandidates[best];
}

class DelimitedSource : public PriceListSource {
 public:
  DelimitedSource(const std::string& path, const TextOptions& options)
      : text_(ToUtf8(ReadAll(path), options.encoding, &encoding_)),
        delimiter_(DelimiterFor(path, text_, options.delimiter)),
        reader_(text_, delimiter_) {
    Record header;
    if (!reader_.Next(header)) throw SourceError("the file is empty: it has no header row");
    columns_.assign(header.fields.size(), -1);
    std::vector<std::string>& names = names_;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      names.push_back(Trimmed(header.fields[i]));
      const std::optional<std::size_t> ours = ColumnFor(names.back(), options.columns);
      if (!ours) {
        ignored_.push_back(names.back());
        continue;
      }
      const auto same = std::find(columns_.begin(), columns_.end(), static_cast<int>(*ours));
      if (same != columns_.end()) {
        const std::string ours_name(kColumnNames[*ours].name);
        throw SourceError("line 1: columns '" +
                          names[static_cast<std::size_t>(same - columns_.begin())] + "' and '" +
                          names.back() + "' both give " + ours_name + "; say which with --column " +
                          ours_name + "=\"...\"");
      }
      columns_[i] = static_cast<int>(*ours);
    }
    if (std::find(columns_.begin(), columns_.end(), 0) == columns_.end()) {
      std::string have;
      for (const std::string& name : names) have += (have.empty() ? "'" : ", '") + name + "'";
      throw SourceError("line 1: no column gives the part number (the columns are " + have +
                        "); name it with --column PartNumber=\"...\"");
    }
  }

  std::vector<std::string> IgnoredColumns() const override { return ignored_; }

  std::string Description() const override {
    const std::string delimiter =
        delimiter_ == '\t' ? std::string("tab") : "'" + std::string(1, delimiter_) + "'";
    std::string text = "delimited text, " + encoding_ + ", " + delimiter + " between fields";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      text += "\n  column '" + names_[i] + "' ";
      text += columns_[i] < 0
                  ? std::string("left out")
                  : "-> " + std::string(kColumnNames[static_cast<std::size_t>(columns_[i])].name);
    }
    return text;
  }

  bool Next(SourceRow& row) override {
    Record record;
    if (!reader_.Next(record)) return false;
    if (record.fields.size() != columns_.size()) {
      throw SourceError("line " + std::to_string(record.line) + ": " +
                        std::to_string(record.fields.size()) + " fields where the header has " +
                        std::to_string(columns_.size()));
    }
    row = SourceRow{};
    row.where = "line " + std::to_string(record.line);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      std::string& value = record.fields[i];
      switch (columns_[i]) {
        case -1:
          break;  // a column none of ours takes
        case 0:
          row.part_number = std::move(value);
          break;
        case 1:
          row.d2i_reference = std::move(value);
          break;
        case 2:
          // An empty price is a missing one: it takes the column's default.
          if (!value.empty()) row.list_price = std::move(value);
          break;
        default:
          row.description = std::move(value);
      }
    }
    return true;
  }

  double Progress() const override { return reader_.Progress(); }

 private:
  std::string encoding_;  // as found or named
  std::string text_;
  char delimiter_;
  DelimitedReader reader_;
  std::vector<std::string> names_;  // the header's column names
  std::vector<int> columns_;        // source column -> index into kColumnNames, -1 for none
  std::vector<std::string> ignored_;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenDelimitedSource(const std::string& path,
                                                     const TextOptions& options) {
  return std::make_unique<DelimitedSource>(path, options);
}

std::unique_ptr<PriceListSource> OpenSource(const std::string& path, const TextOptions& options) {
  if (path != "-") {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError("cannot open the file");
    char head[20] = {};
    in.read(head, sizeof head);
    const std::string_view signature(head + 4, 15);
    if (signature == "Standard Jet DB" || signature == "Standard ACE DB") {
      return OpenAccessSource(path);
    }
  }
  return OpenDelimitedSource(path, options);
}

}  // namespace price_list
