// A compound file (CFB) reader just large enough to find the Workbook
// stream, and a walk of its BIFF8 records for the formats of number cells.
// Every offset and chain is checked against the file: this reads untrusted
// bytes (and is fuzzed), in the import's limited child process.
#include "tools/import/spreadsheet/xls_formats.h"

#include <vector>

#include "tools/import/delimited_reader.h"
#include "tools/import/spreadsheet/sheet_reader.h"

namespace price_list {

namespace {

// Each structural fault in the compound file or its records ends the read through this
// SourceError.
[[noreturn]] void Damaged(const std::string& what) {
  throw SourceError("it is damaged: its " + what + " cannot be read");
}

// Unlike Le16, this checks bounds itself, so a record or sector that is too short stops the read
// instead of reading past its end.
std::uint32_t U16(std::string_view b, std::size_t at) {
  if (at + 2 > b.size()) Damaged("records");
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8U;
}

std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16U; }

// Chain values above kMaxRegularSector, kEndOfChain among them, are markers rather than sector
// numbers.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {
    // The file must hold at least a 512-byte header and begin with the compound-file signature.
    if (file.size() < 512 || file.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
      Damaged("compound file header");
    }
    // The header gives the sector size as a power of two. Only 512-byte and 4096-byte sectors are
    // accepted.
    const std::uint32_t shift = U16(file, 0x1E);
    if (shift != 9 && shift != 12) Damaged("compound file header");
    sector_size_ = std::size_t{1} << shift;
    mini_cutoff_ = U32(file, 0x38);
    // The FAT's sectors: 109 listed in the header, the rest in DIFAT sectors.
    std::vector<std::uint32_t> fat_sectors;
    // The header lists at most 109 FAT sector numbers itself. Any further ones are read from the
    // DIFAT chain below.
    const std::uint32_t fat_count = U32(file, 0x2C);
    for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(U32(file, 0x4C + 4 * i));
    }
    std::uint32_t difat = U32(file, 0x44);
    // guard counts the DIFAT sectors visited. A chain longer than the file has sectors must loop,
    // so it is refused.
    for (std::size_t guard = 0; fat_sectors.size() < fat_count; ++guard) {
      if (difat > kMaxRegularSector || guard > Sectors()) Damaged("allocation table");
      const std::string_view sector = Sector(difat);
      // The last 4 bytes of a DIFAT sector are not FAT entries: they hold the next DIFAT sector,
      // read after the loop.
      for (std::size_t i = 0; i + 4 < sector_size_ && fat_sectors.size() < fat_count; i += 4) {
        fat_sectors.push_back(U32(sector, i));
      }
      difat = U32(sector, sector_size_ - 4);
    }
    for (const std::uint32_t s : fat_sectors) {
      if (s > kMaxRegularSector) Damaged("allocation table");
      const std::string_view sector = Sector(s);
      // Each FAT sector adds sector_size_ / 4 entries, for example 128 entries for 512-byte
      // sectors. fat_[s] is the sector that follows s in its chain.
      for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(U32(sector, i));
    }
    // The directory is read as an ordinary FAT chain starting at the sector the header names. The
    // constructor thus needs fat_ complete before this line.
    directory_ = RegularStream(U32(file, 0x30));
  }

  // The stream named `name` (ASCII), or "" with `found` false.
  std::string Stream(std::string_view name, bool& found) {
    found = false;
    // Directory entries are 128 bytes each. A trailing partial entry is ignored.
    for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
      const std::string_view entry = std::string_view(directory_).substr(at, 128);
      const std::uint32_t name_bytes = U16(entry, 0x40);
      // Names are stored as UTF-16 with a terminator, so the byte count is 2 × (length + 1). For
      // "Workbook" that is 18.
      if (name_bytes != 2 * (name.size() + 1) || entry[0x42] != 2) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) {
        same = entry[2 * i] == name[i] && entry[2 * i + 1] == 0;
      }
      if (!same) continue;
      found = true;
      const std::uint32_t start = U32(entry, 0x74);
      const std::uint32_t size = U32(entry, 0x78);
      // Streams smaller than the header's cutoff, 4096 unless the file says otherwise, live in the
      // mini stream.
      std::string stream = size < mini_cutoff_ ? MiniStream(start) : RegularStream(start);
      if (stream.size() < size) Damaged("Workbook stream");
      // The chain returns whole sectors, so the result is trimmed to the entry's size. For
      // example, 1000 bytes in 512-byte sectors arrive as 1024 and are cut to 1000.
      stream.resize(size);
      return stream;
    }
    return {};
  }

 private:
  std::size_t Sectors() const { return file_.size() / sector_size_; }

  std::string_view Sector(std::uint32_t s) const {
    // Sector numbers count from the end of the header, which fills the first sector_size_ bytes.
    // Sector 0 therefore starts at offset 512 or 4096.
    const std::size_t at = (std::size_t{s} + 1) * sector_size_;
    if (at + sector_size_ > file_.size()) Damaged("sectors");
    return file_.substr(at, sector_size_);
  }

  template <class Read>
  std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, Read read) const {
    std::string bytes;
    std::uint32_t s = start;
    for (std::size_t count = 0; s != kEndOfChain; ++count) {
      // No valid chain is longer than its table, so a count past the table's size means the chain
      // loops.
      if (s >= table.size() || count > table.size()) Damaged("sector chains");
      bytes.append(read(s));
      s = table[s];
    }
    return bytes;
  }

  std::string RegularStream(std::uint32_t start) const {
    return Chain(start, fat_, [this](std::uint32_t s) { return Sector(s); });
  }

  // A stream under the cutoff lives in 64-byte sectors inside the root
  // entry's own stream, chained by the mini FAT.
  std::string MiniStream(std::uint32_t start) {
    // The mini stream and its table are loaded on first use and then reused for later mini
    // streams.
    if (mini_.empty() && mini_fat_.empty()) {
      if (directory_.size() < 128) Damaged("directory");
      // The mini sectors' data is the stream of the first directory entry, found through its start
      // sector.
      mini_ = RegularStream(U32(directory_, 0x74));
      const std::string table = RegularStream(U32(file_, 0x3C));
      for (std::size_t i = 0; i + 4 <= table.size(); i += 4) mini_fat_.push_back(U32(table, i));
    }
    return Chain(start, mini_fat_, [this](std::uint32_t s) {
      // Mini sector s is bytes 64·s to 64·s + 63 of mini_.
      const std::size_t at = std::size_t{s} * 64;
      if (at + 64 > mini_.size()) Damaged("sectors");
      return std::string_view(mini_).substr(at, 64);
    });
  }

  std::string_view file_;
  std::size_t sector_size_ = 512;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::string directory_;
  std::string mini_;
};

// An XLUnicodeString at `at` (its count `count_size` bytes wide) in UTF-8:
// Latin-1 or UTF-16 in the file (a surrogate half becomes '?').
std::string UnicodeString(std::string_view record, std::size_t at, std::size_t count_size) {
  // The count is 1 or 2 bytes wide and is followed by a flags byte, whose bit 0 says whether each
  // character takes 2 bytes or 1.
  if (at + count_size + 1 > record.size()) Damaged("records");
  const std::uint32_t count =
      count_size == 1 ? static_cast<unsigned char>(record[at]) : U16(record, at);
  const bool wide = (static_cast<unsigned char>(record[at + count_size]) & 1U) != 0;
  std::string text;
  std::size_t p = at + count_size + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (p + (wide ? 2 : 1) > record.size()) Damaged("records");
    const std::uint32_t c = wide ? U16(record, p) : static_cast<unsigned char>(record[p]);
    p += wide ? 2 : 1;
    AppendUtf16Unit(text, static_cast<std::uint16_t>(c));
  }
  return text;
}

struct BiffRecord {
  std::uint32_t type;
  std::string_view body;
};

// The record at `at`, moving `at` past it; false at the end of the stream.
bool NextRecord(std::string_view stream, std::size_t& at, BiffRecord& record) {
  // Fewer than 4 bytes left ends the walk quietly. A record whose body runs past the stream is
  // damage.
  if (at + 4 > stream.size()) return false;
  record.type = U16(stream, at);
  const std::uint32_t size = U16(stream, at + 2);
  if (at + 4 + size > stream.size()) Damaged("records");
  record.body = stream.substr(at + 4, size);
  at += 4 + size;
  return true;
}

constexpr std::uint32_t kBof = 0x0809;
constexpr std::uint32_t kEof = 0x000A;
constexpr std::uint32_t kFormat = 0x041E;
constexpr std::uint32_t kXf = 0x00E0;
constexpr std::uint32_t kDateMode = 0x0022;
constexpr std::uint32_t kBoundSheet = 0x0085;
constexpr std::uint32_t kNumber = 0x0203;
constexpr std::uint32_t kRk = 0x027E;
constexpr std::uint32_t kMulRk = 0x00BD;
constexpr std::uint32_t kFormula = 0x0006;

// Columns fit in 16 bits, so row and column pack into one map key. Row 3, column 2 gives 3 · 65536
// + 2 = 196610.
std::uint64_t Key(std::uint32_t row, std::uint32_t column) {
  return (std::uint64_t{row} << 16U) | column;
}

}  // namespace

XlsFormats::XlsFormats(std::string_view file, const std::string& sheet) {
  CompoundFile compound(file);
  bool found = false;
  // The constructor's steps depend on each other: the compound file yields the Workbook stream,
  // its globals give the formats, XFs and the chosen sheet's offset, and only then are that
  // sheet's cells walked.
  const std::string stream = compound.Stream("Workbook", found);
  if (!found) {
    throw SourceError(
        "it is a workbook older than Excel 97 (its number formats cannot be read): save it as "
        ".xlsx and import that");
  }
  // This is set by ReadGlobals to the stream offset where the chosen sheet's records begin.
  std::uint32_t sheet_at = 0;
  ReadGlobals(stream, sheet, sheet_at);
  ReadSheet(stream, sheet_at);
}

void XlsFormats::ReadGlobals(std::string_view stream, const std::string& sheet,
                             std::uint32_t& sheet_at) {
  std::size_t at = 0;
  BiffRecord record{};
  if (!NextRecord(stream, at, record) || record.type != kBof) Damaged("workbook records");
  bool sheet_found = false;
  while (NextRecord(stream, at, record) && record.type != kEof) {
    if (record.type == kFormat) {
      // The map is keyed by format index, so a later kFormat record with the same index replaces
      // the earlier code.
      codes_[U16(record.body, 0)] = UnicodeString(record.body, 2, 2);
    } else if (record.type == kXf) {
      // XF records are kept in file order, so a cell's XF index is a position in this vector.
      xf_formats_.push_back(static_cast<std::uint16_t>(U16(record.body, 2)));
    } else if (record.type == kDateMode) {
      date1904_ = U16(record.body, 0) == 1;
    } else if (record.type == kBoundSheet && !sheet_found) {
      if (UnicodeString(record.body, 6, 1) == sheet) {
        sheet_at = U32(record.body, 0);
        sheet_found = true;
      }
    }
  }
  if (!sheet_found) Damaged("list of sheets");
}

void XlsFormats::ReadSheet(std::string_view stream, std::uint32_t at_offset) {
  std::size_t at = at_offset;
  BiffRecord record{};
  if (!NextRecord(stream, at, record) || record.type != kBof) Damaged("sheet records");
  while (NextRecord(stream, at, record) && record.type != kEof) {
    const std::string_view b = record.body;
    // These three record types begin with row, column and XF index at offsets 0, 2 and 4.
    if (record.type == kNumber || record.type == kRk || record.type == kFormula) {
      cell_xf_[Key(U16(b, 0), U16(b, 2))] = static_cast<std::uint16_t>(U16(b, 4));
    } else if (record.type == kMulRk) {
      if (b.size() < 6) Damaged("sheet records");
      const std::uint32_t row = U16(b, 0);
      const std::uint32_t first = U16(b, 2);
      // The cells start after the 4-byte row and first-column header and are 6 bytes each. The
      // last 2 bytes are not part of any cell. An 18-byte body thus holds (18 − 6) / 6 = 2 cells.
      const std::size_t cells = (b.size() - 6) / 6;
      for (std::size_t i = 0; i < cells; ++i) {
        cell_xf_[Key(row, first + static_cast<std::uint32_t>(i))] =
            static_cast<std::uint16_t>(U16(b, 4 + 6 * i));
      }
    }
  }
}

NumberFormat XlsFormats::Of(std::uint32_t row, std::uint32_t column) const {
  const auto cell = cell_xf_.find(Key(row, column));
  // A cell never seen, or whose XF index has no XF record, gets a default NumberFormat.
  if (cell == cell_xf_.end() || cell->second >= xf_formats_.size()) return {};
  const std::uint16_t format = xf_formats_[cell->second];
  const auto code = codes_.find(format);
  // A code defined in the file's kFormat records is parsed. Otherwise the index is looked up as a
  // built-in format.
  return code != codes_.end() ? ParseFormatCode(code->second) : BuiltinFormat(format);
}

}  // namespace price_list
