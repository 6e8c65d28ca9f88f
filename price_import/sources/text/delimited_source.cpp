#include "price_import/sources/text/delimited_source.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "price_import/sources/source_file.h"
#include "price_import/sources/source_kind.h"
#include "price_import/sources/table_source.h"
#include "price_import/sources/text/delimited_reader.h"
#include "price_import/sources/text/text_encoding.h"
#include "price_import/sources/text/typed_prices.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// No line of a price list comes near this, nor a whole list near the other:
// reading stops there (and says so) instead of filling memory with /dev/zero
// or a file that is not a price list.
constexpr SourceLimits kTextLimits{std::size_t{1} << 30U, std::size_t{4} * 1024 * 1024};

// The delimiter of a text: given, or by the file's extension (.tsv, .tab),
// or the one of , ; tab | that the header holds most often outside quotes
// (a comma when it holds none; a tie goes to the earlier of those).
char DelimiterFor(const std::string& path, std::string_view text, char given) {
  if (given != 0) return given;
  const std::string lower = text::AsciiLower(path);
  if (lower.ends_with(".tsv") || lower.ends_with(".tab")) return '\t';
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

class DelimitedRows : public TableRows {
 public:
  DelimitedRows(const std::string& path, const SourceOptions& options)
      : text_(ToUtf8(ReadSource(path, kTextLimits), options.encoding, &encoding_)),
        delimiter_(DelimiterFor(path, text_, options.delimiter)),
        reader_(text_, delimiter_) {}

  bool Next(ReaderRecord& row) override {
    if (done_) return false;
    if (!reader_.Next(record_)) {
      // The text is let go at its end: a large list's memory is wanted for
      // comparing and writing what was read.
      done_ = true;
      text_ = std::string();
      return false;
    }
    row.number = static_cast<std::uint32_t>(record_.line);
    row.cells.resize(record_.fields.size());
    for (std::size_t i = 0; i < record_.fields.size(); ++i) {
      ReaderCell& cell = row.cells[i];
      cell.state = record_.fields[i].empty() ? ReaderCell::State::kNone : ReaderCell::State::kValue;
      cell.text.swap(record_.fields[i]);  // each keeps the other's room
    }
    return true;
  }

  double Progress() const override { return done_ ? 1.0 : reader_.Progress(); }

  std::string Description() const override {
    const std::string delimiter =
        delimiter_ == '\t' ? std::string("tab") : "'" + std::string(1, delimiter_) + "'";
    return "delimited text, " + encoding_ + ", " + delimiter + " between fields";
  }
  std::string Where(std::uint32_t row) const override { return "line " + std::to_string(row); }
  std::string Cell(std::uint32_t /*row*/, std::size_t column) const override {
    return "field " + std::to_string(column + 1);
  }
  bool FixedWidth() const override { return true; }

 private:
  std::string encoding_;  // as found or named
  std::string text_;
  char delimiter_;
  DelimitedReader reader_;  // over text_ until done_
  Record record_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenDelimitedSource(const std::string& path,
                                                     const SourceOptions& options) {
  return ReadTypedPrices(OpenTable(std::make_unique<DelimitedRows>(path, options), options),
                         options.decimal);
}

}  // namespace price_list
