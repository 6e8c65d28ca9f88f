// Table Product of an Access file, read from its pages by our own reader
// (access/). A damaged file is the reader's to refuse, and it runs in a
// child process with a memory and a CPU limit all the same (reader_process.h).
#include "price_import/sources/access/access_source.h"

#include <algorithm>
#include <cstdint>

#include "price_import/sandbox/reader_process.h"
#include "price_import/sources/access/access_database.h"
#include "price_import/sources/source_file.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// Access keeps a database under 2 GB; a price list is far smaller. The
// whole file is read into the child's memory.
constexpr SourceLimits kFileLimits{std::size_t{1} << 30U};
constexpr std::size_t kMaxValueBytes = std::size_t{1024} * 1024;
constexpr ReaderLimits kAccessReaderLimits{1536ULL * 1024 * 1024, 120, kMaxValueBytes};

}  // namespace

// The child's work: our four columns of every row of table Product, each
// record's cells in the order of kColumnNames.
void ReadAccessRecords(const std::string& path, FrameWriter& out) {
  const access::AccessDatabase database(ReadSource(path, kFileLimits));
  const access::JetTable table = database.Table(product_db::kProductTable);
  // Our four columns by name; other columns are not ours and are left out.
  std::vector<std::size_t> wanted;
  std::vector<int> place_of(4, -1);  // our column k's place in `wanted`
  const auto& columns = table.Columns();
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (text::EqualsIgnoringAsciiCase(columns[c].name, kColumnNames[k].name)) {
        place_of[k] = static_cast<int>(wanted.size());
        wanted.push_back(c);
        break;
      }
    }
  }
  if (place_of[0] < 0) throw SourceError("table Product has no PartNumber column");
  // The table's definition counts its rows: a damaged data page reads as
  // no rows (or fewer), which must not pass for a shorter price list.
  const std::uint32_t expected = table.StatedRows();
  out.Total(expected);
  ReaderRecord record;
  record.cells.resize(4);
  std::uint32_t read = 0;
  access::ForEachRowText(
      database.File(), table, wanted, kMaxValueBytes,
      [&](std::vector<std::optional<std::string>>& values) {
        record.number = ++read;
        for (std::size_t k = 0; k < 4; ++k) {
          ReaderCell& cell = record.cells[k];
          const bool present = place_of[k] >= 0 && values[static_cast<std::size_t>(place_of[k])];
          cell.state = present ? ReaderCell::State::kValue : ReaderCell::State::kNone;
          cell.text =
              present ? std::move(*values[static_cast<std::size_t>(place_of[k])]) : std::string();
        }
        out.Record(record);
      });
  if (read != expected) {
    throw SourceError("it is damaged: table Product says it holds " + std::to_string(expected) +
                      " rows, but " + std::to_string(read) +
                      " could be read (repair it with Compact and Repair in Access, or export "
                      "the table as CSV)");
  }
}

namespace {

class AccessSource : public PriceListSource {
 public:
  explicit AccessSource(const std::string& path)
      : path_(path),
        before_(SourceFileNow(path)),
        reader_(kAccessWhat, kAccessReaderLimits,
                [&path](FrameWriter& out) { ReadAccessRecords(path, out); }) {}

  bool Next(SourceRow& row) override {
    if (!reader_.Next(record_)) {
      CheckUnchangedSince(path_, before_);
      return false;
    }
    if (record_.cells.size() != 4) throw SourceError("cannot read this file: the reader failed");
    row = SourceRow{};
    ++records_;
    row.where = "record " + std::to_string(records_);
    for (std::size_t k = 0; k < row.values.size(); ++k) {
      if (record_.cells[k].state == ReaderCell::State::kValue) {
        row.values[k] = std::move(record_.cells[k].text);
      }
    }
    return true;
  }

  std::string Description() const override { return "an Access database, table Product"; }

  double Progress() const override {
    const std::uint32_t total = reader_.Total();
    return total == 0 ? 0.0 : std::min(1.0, static_cast<double>(records_) / total);
  }

 private:
  std::string path_;
  SourceFileState before_;  // taken before the reader starts
  ReaderProcess reader_;
  ReaderRecord record_;
  std::uint64_t records_ = 0;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenAccessSource(const std::string& path) {
  return std::make_unique<AccessSource>(path);
}

}  // namespace price_list
