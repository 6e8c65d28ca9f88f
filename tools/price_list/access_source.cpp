// Table Product of an Access file, through Debian's mdbtools library. The
// library is not safe on damaged files (seen: segmentation faults and memory
// growing without bound), so it runs in a child process with a memory limit,
// a CPU limit and no core dumps (reader_process.h).
// glib first: mdbtools.h would otherwise pull it in inside its extern "C".
#include <glib.h>
// clang-format off
#include <mdbtools.h>
// clang-format on

#include <algorithm>
#include <cstdint>

#include "text/text_fold.h"
#include "tools/price_list/price_list_source.h"
#include "tools/price_list/reader_process.h"
#include "tools/price_list/source_file.h"

namespace price_list {

namespace {

constexpr ReaderLimits kAccessReaderLimits{256ULL * 1024 * 1024, 120, MDB_BIND_SIZE};

// The child's work: our four columns of every row of table Product, each
// record's cells in the order of kColumnNames.
void ReadProductTable(const std::string& path, FrameWriter& out) {
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) throw SourceError("it is not an Access database");
  if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr) {
    throw SourceError("its list of tables cannot be read");
  }
  MdbCatalogEntry* product = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE &&
        text::EqualsIgnoringAsciiCase(entry->object_name, product_db::kProductTable)) {
      product = entry;
      break;
    }
  }
  if (product == nullptr) throw SourceError("it has no table Product");
  MdbTableDef* table = mdb_read_table(product);
  if (table == nullptr || mdb_read_columns(table) == nullptr) {
    throw SourceError("table Product cannot be read");
  }

  // Our four columns by name; other columns are not ours and are left out.
  int column_of[4] = {-1, -1, -1, -1};
  for (unsigned c = 0; c < table->num_cols; ++c) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
    for (int k = 0; k < 4; ++k) {
      if (text::EqualsIgnoringAsciiCase(column->name, kColumnNames[k].name)) {
        column_of[k] = static_cast<int>(c);
      }
    }
  }
  if (column_of[0] < 0) throw SourceError("table Product has no PartNumber column");

  std::vector<std::string> buffers(table->num_cols, std::string(MDB_BIND_SIZE, '\0'));
  std::vector<int> lengths(table->num_cols, 0);
  for (unsigned c = 0; c < table->num_cols; ++c) {
    mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
  }
  // The table's definition counts its rows: a damaged data page reads as
  // no rows (or fewer), which must not pass for a shorter price list.
  const std::uint32_t expected = table->num_rows;
  out.Total(expected);
  mdb_rewind_table(table);
  ReaderRecord record;
  record.cells.resize(4);
  std::uint32_t read = 0;
  while (mdb_fetch_row(table) != 0) {
    record.number = ++read;
    for (std::size_t k = 0; k < 4; ++k) {
      const int c = column_of[k];
      // mdbtools gives no value (NULL) as length 0.
      const bool present = c >= 0 && lengths[static_cast<std::size_t>(c)] > 0;
      record.cells[k].state = present ? ReaderCell::State::kValue : ReaderCell::State::kNone;
      record.cells[k].text =
          present ? std::string(buffers[static_cast<std::size_t>(c)].data(),
                                static_cast<std::size_t>(lengths[static_cast<std::size_t>(c)]))
                  : std::string();
    }
    out.Record(record);
  }
  if (read != expected) {
    throw SourceError("it is damaged: table Product says it holds " + std::to_string(expected) +
                      " rows, but " + std::to_string(read) +
                      " could be read (repair it with Compact and Repair in Access, or export "
                      "the table as CSV)");
  }
}

class AccessSource : public PriceListSource {
 public:
  explicit AccessSource(const std::string& path)
      : path_(path),
        before_(SourceFileNow(path)),
        reader_("an Access database", kAccessReaderLimits,
                [&path](FrameWriter& out) { ReadProductTable(path, out); }) {}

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
