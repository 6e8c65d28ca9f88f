/*
 * Reads one table of an Access database out of a JetFile. The constructor joins the definition's
 * chained pages and parses the stated row count, usage-map pointer, column entries and names.
 * ForEachRow gets the table's pages from DataPages, walks each page's rows while following moved
 * ones, and has CutRow slice each row into per-column fields using the null mask, fixed offsets
 * and variable-offset table. The fields are views into the file's bytes, held in a vector that is
 * reused for each row. JetText turns stored text into UTF-8 for Jet 3 code pages and for UCS-2.
 */
#include "price_import/sources/access/jet_table.h"

#include <algorithm>
#include <utility>

#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"
#include "text/text_fold.h"
#include "text/windows_1252.h"

namespace price_list::access {

namespace {

constexpr std::uint8_t kFixedColumn = 0x01;       // in a column's flags
constexpr std::uint8_t kCalculatedColumn = 0xC0;  // in the flags after them (Jet 4, ACE)
constexpr std::size_t kContinuationHeader = 8;
constexpr std::size_t kOwnerAt = 4;  // a data page's table definition

unsigned char Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The definition's pages, chained from the first, as one run of bytes: the
// first page whole, each next one after its 8-byte header.
std::string DefinitionBytes(const JetFile& file, std::uint32_t first, const char* part) {
  std::string definition;
  // Indexed by page number, so a chain that comes back to a page is refused. Page bounds next
  // first, so seen[next] is in range.
  std::vector<bool> seen(file.PageCount(), false);
  for (std::uint32_t next = first; next != 0;) {
    const std::string_view page = file.Page(next, part);
    if (page[0] != kTableDefinitionPage || seen[next]) Unreadable(part);
    seen[next] = true;
    // The first page is kept whole so that JetLayout's definition offsets count from its start.
    definition.append(definition.empty() ? page : page.substr(kContinuationHeader));
    // Offset 4 of each definition page holds the next page's number; 0 ends the chain.
    next = Le32(page, 4);
  }
  return definition;
}

// A row's variable columns: where each begins, and where the last ends.
// Jet 4 keeps 2-byte offsets before the null mask; Jet 3 1-byte ones, with
// a table of the columns where another 256 bytes begin.
void VariableOffsets(const JetFile& file, std::string_view row, std::size_t mask_bytes,
                     std::size_t& table_start, std::vector<std::uint32_t>& offsets,
                     const char* part) {
  const std::size_t size = row.size();
  offsets.clear();
  if (file.Version() != JetVersion::kJet3) {
    if (size < mask_bytes + 2) Unreadable(part);
    // Jet 4 and ACE keep the count just before the mask and the offsets before it, each at a lower
    // address. For example, size 100, a 1-byte mask and count 2 put the count at 97, offsets at
    // 95, 93 and 91, and table_start at 91.
    const std::uint32_t count = Le16(row, size - mask_bytes - 2);
    const std::size_t table = 2 * (std::size_t{count} + 1);
    if (size < mask_bytes + 2 + table) Unreadable(part);
    table_start = size - mask_bytes - 2 - table;
    // There are count+1 entries, so column i spans offsets[i] to offsets[i+1], and the last entry
    // is where the last variable column ends.
    for (std::uint32_t i = 0; i <= count; ++i) {
      offsets.push_back(Le16(row, size - mask_bytes - 4 - 2 * std::size_t{i}));
    }
    return;
  }
  if (size < mask_bytes + 2) Unreadable(part);
  const std::uint32_t count = Byte(row, size - mask_bytes - 1);
  std::size_t jumps = (size - 1) / 256;
  // Checks that the row holds the mask, count byte, jump table and count+1 offsets before any of
  // them is read.
  if (size < mask_bytes + jumps + 2 + count + 1) Unreadable(part);
  const std::size_t last = size - mask_bytes - jumps - 2;  // the first offset's place
  // A row just over a multiple of 256 bytes may keep one jump it needs not.
  if ((last - count) / 256 < jumps) --jumps;
  std::size_t used = 0;
  for (std::uint32_t i = 0; i <= count; ++i) {
    while (used < jumps && i == Byte(row, size - mask_bytes - 2 - used)) ++used;
    offsets.push_back(static_cast<std::uint32_t>(Byte(row, last - i) + used * 256));
  }
  table_start = last - count;
}

}  // namespace

JetTable::JetTable(const JetFile& file, std::uint32_t definition, const std::string& name)
    : file_(file), definition_(definition), part_(name + "'s rows") {
  const std::string part = name + "'s definition";
  const std::string bytes = DefinitionBytes(file, definition, part.c_str());
  const JetLayout& layout = file.Layout();
  // Checked reads refuse any offset past the joined definition.
  stated_rows_ = CheckedLe32(bytes, layout.rows_at, part.c_str());
  const std::uint32_t columns = CheckedLe16(bytes, layout.columns_count_at, part.c_str());
  const std::uint64_t real_indexes = CheckedLe32(bytes, layout.real_indexes_at, part.c_str());
  usage_map_ = CheckedLe32(bytes, layout.usage_map_at, part.c_str());
  // Column entries follow the real-index entries. The sum is done in 64 bits so a huge index count
  // cannot wrap before the bound check.
  std::uint64_t at = layout.first_index_at + real_indexes * layout.real_index_size;
  // All entries are checked at once, so the loop below reads them without further bounds checks.
  if (at + std::uint64_t{columns} * layout.column_entry_size > bytes.size()) Unreadable(part);
  columns_.resize(columns);
  for (JetColumn& column : columns_) {
    const std::string_view entry = std::string_view(bytes).substr(at, layout.column_entry_size);
    column.type = static_cast<JetType>(Byte(entry, 0));
    column.number = Le16(entry, layout.column_number_at);
    column.variable = Le16(entry, layout.column_variable_at);
    column.fixed = (Byte(entry, layout.column_flags_at) & kFixedColumn) != 0;
    column.fixed_at = Le16(entry, layout.column_fixed_at);
    column.length = Le16(entry, layout.column_length_at);
    // Jet 3 entries carry no scale or second flag byte; their columns keep 0 and false.
    if (file.Version() != JetVersion::kJet3) {
      column.scale = Byte(entry, layout.column_scale_at + 1);
      column.calculated = (Byte(entry, layout.column_flags_at + 1) & kCalculatedColumn) != 0;
    }
    at += layout.column_entry_size;
  }
  // Names follow all the entries in the same order, each one a length and then its bytes.
  for (JetColumn& column : columns_) {
    std::size_t length = 0;
    if (layout.name_length_bytes == 1) {
      if (at >= bytes.size()) Unreadable(part);
      length = Byte(bytes, at);
    } else {
      length = CheckedLe16(bytes, at, part.c_str());
    }
    at += layout.name_length_bytes;
    if (at + length > bytes.size()) Unreadable(part);
    column.name = JetText(file, std::string_view(bytes).substr(at, length));
    at += length;
  }
  // Computed once: rows of a table with only fixed columns are cut without VariableOffsets.
  has_variable_ = std::any_of(columns_.begin(), columns_.end(),
                              [](const JetColumn& column) { return !column.fixed; });
}

std::vector<std::uint32_t> JetTable::DataPages() const {
  // The usage map: a row that says which pages are the table's, as a
  // bitmap from a first page (type 0), or as pages of bitmaps (type 1).
  const std::string_view map = file_.RowAt(RowPointer::From(usage_map_), part_.c_str());
  const std::uint32_t pages = file_.PageCount();
  std::vector<std::uint32_t> found;
  // Drops page numbers past the file. It keeps a page only if it is a data page whose owner field
  // names this table's definition page.
  auto add = [&](std::uint64_t page) {
    if (page >= pages) return;
    const std::string_view bytes = file_.Page(static_cast<std::uint32_t>(page), part_.c_str());
    // A map may keep pages the table has given up: only its data pages count.
    if (bytes[0] == kDataPage && Le32(bytes, kOwnerAt) == definition_) {
      found.push_back(static_cast<std::uint32_t>(page));
    }
  };
  // Type 0: for example, a first page of 100 with bit 3 of byte 5 set marks page 103.
  if (map.size() >= 5 && map[0] == 0) {
    const std::uint64_t first = Le32(map, 1);
    for (std::size_t bit = 0; bit < (map.size() - 5) * 8 && first + bit < pages; ++bit) {
      if ((Byte(map, 5 + bit / 8) >> (bit % 8)) & 1U) add(first + bit);
    }
  } else if (map.size() >= 1 && map[0] == 1) {
    // Type 1: each 4-byte entry names a bitmap page, whose bytes after a 4-byte header cover
    // per_page pages starting at k*per_page. With 4096-byte pages, per_page is 32736.
    const std::uint64_t per_page = (std::uint64_t{file_.Layout().page_size} - 4) * 8;
    for (std::size_t k = 0; k < (map.size() - 1) / 4 && k * per_page < pages; ++k) {
      const std::uint32_t bitmap_page = Le32(map, 1 + 4 * k);
      // A zero entry is skipped rather than passed to Page, which refuses page 0.
      if (bitmap_page == 0) continue;
      const std::string_view bitmap = file_.Page(bitmap_page, part_.c_str()).substr(4);
      for (std::size_t bit = 0; bit < per_page && k * per_page + bit < pages; ++bit) {
        if ((Byte(bitmap, bit / 8) >> (bit % 8)) & 1U) add(k * per_page + bit);
      }
    }
  } else {
    Unreadable(part_);
  }
  return found;
}

void JetTable::CutRow(std::string_view row, std::vector<JetField>& fields,
                      std::vector<std::uint32_t>& offsets) const {
  const JetLayout& layout = file_.Layout();
  const char* part = part_.c_str();
  if (row.size() < layout.row_count_bytes) Unreadable(part_);
  // This is the row's own column count, which can be lower than the table's.
  const std::uint32_t count = layout.row_count_bytes == 1 ? Byte(row, 0) : Le16(row, 0);
  // One bit per column, rounded up, so 10 columns take 2 bytes at the row's very end.
  const std::size_t mask_bytes = (std::size_t{count} + 7) / 8;
  if (row.size() < layout.row_count_bytes + mask_bytes) Unreadable(part_);
  const std::string_view mask = row.substr(row.size() - mask_bytes);
  // Column data must end before the mask, or before the offset table once VariableOffsets has run.
  std::size_t data_end = row.size() - mask_bytes;
  offsets.clear();
  if (has_variable_) VariableOffsets(file_, row, mask_bytes, data_end, offsets, part);
  // fields must already be columns_.size() long. Each slot is reset so that no earlier row's value
  // remains in it.
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    const JetColumn& column = columns_[k];
    JetField& field = fields[k];
    field = JetField{};
    // A column added after the row was written is not in it: no value.
    if (column.number >= count) continue;
    // Low bit first, so column 9 is bit 1 of mask byte 1.
    const bool bit = ((Byte(mask, column.number / 8) >> (column.number % 8)) & 1U) != 0;
    if (column.type == JetType::kBoolean) {  // the bit is the value
      field.present = true;
      field.yes = bit;
      continue;
    }
    if (!bit) continue;  // NULL
    std::size_t begin = 0;
    std::size_t end = 0;
    if (column.fixed) {
      // Fixed columns sit at their stated offset after the row's column count.
      begin = layout.row_count_bytes + column.fixed_at;
      end = begin + column.length;
    } else {
      // A variable column past the row's offset table has no value in this row.
      if (column.variable + 1 >= offsets.size()) continue;
      begin = offsets[column.variable];
      end = offsets[column.variable + 1];
      if (begin < layout.row_count_bytes) Unreadable(part_);
    }
    // Both kinds are checked against data_end, so no field reaches into the offset table or the
    // mask.
    if (begin > end || end > data_end) Unreadable(part_);
    field.present = true;
    field.bytes = row.substr(begin, end - begin);
  }
}

void JetTable::ForEachRow(const std::function<void(const std::vector<JetField>&)>& row) const {
  // The same vector is overwritten for each row, so the callback must copy anything it keeps.
  std::vector<JetField> fields(columns_.size());
  std::vector<std::uint32_t> offsets;  // each row's variable columns', reused
  const char* part = part_.c_str();
  for (const std::uint32_t number : DataPages()) {
    const std::string_view page = file_.Page(number, part);
    const std::uint32_t rows = file_.RowCount(page);
    for (std::uint32_t r = 0; r < rows; ++r) {
      const JetFile::Slot slot = file_.Row(page, r, part);
      // A moved row's new place is marked deleted, so it is read only through its original slot
      // and each row is given once.
      if (slot.deleted) continue;
      std::string_view bytes = slot.bytes;
      if (slot.elsewhere) {
        if (bytes.size() < 4) Unreadable(part_);
        // RowAt also follows any further moves from the new place.
        bytes = file_.RowAt(RowPointer::From(Le32(bytes, 0)), part);
      }
      CutRow(bytes, fields, offsets);
      row(fields);
    }
  }
}

std::string JetText(const JetFile& file, std::string_view bytes) {
  if (file.Version() == JetVersion::kJet3) {
    // ASCII reads the same in any code page. Other bytes need code page 1252 or an unset one (0);
    // any other code page refuses the file.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(bytes);
    if (file.CodePage() == 1252 || file.CodePage() == 0) return text::FromWindows1252(bytes);
    throw SourceError("its texts are in Windows code page " + std::to_string(file.CodePage()) +
                      ", which corvanta-import does not read. Open it in Microsoft Access, "
                      "export table Product as an Excel workbook (.xlsx), and import that file "
                      "instead");
  }
  // UCS-2, or, after FF FE, runs of 1-byte characters (Latin-1) and 2-byte
  // ones, each 00 byte switching from one to the other.
  std::u16string units;
  units.reserve(bytes.size());
  // Starts in 1-byte mode. For example, FF FE 41 42 00 followed by 2-byte units gives "A" and "B",
  // then little-endian units.
  if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < bytes.size();) {
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(Byte(bytes, i++));
      } else if (i + 1 < bytes.size()) {
        units.push_back(static_cast<char16_t>(Le16(bytes, i)));
        i += 2;
      } else {
        Unreadable("text");
      }
    }
  } else {
    if (bytes.size() % 2 != 0) Unreadable("text");
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(Le16(bytes, i)));
    }
  }
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    const bool high = c >= 0xD800 && c < 0xDC00;
    // A high surrogate followed by a low one becomes one code point. For example, D83D DE00 gives
    // 0x1F600.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10U) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // half a pair: no character
    }
    text::AppendUtf8(out, c);
  }
  return out;
}

}  // namespace price_list::access
