#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An Access database as pages: Jet 3 (Access 97), Jet 4 (Access 2000-2003)
// and ACE (.accdb, Access 2007 and later). Everything the file says is
// untrusted: a page number past the file, an offset past its page, a chain
// of pages that comes back on itself is the file's damage (a SourceError),
// never a read out of bounds or a loop.
namespace price_list::access {

enum class JetVersion { kJet3, kJet4, kAce };

// Where each version keeps what the reader needs: the one table of these
// facts (jet_file.cpp). Offsets are from the start of their page, table
// definition or column entry.
struct JetLayout {
  std::uint32_t page_size;
  std::size_t header_mask_bytes;  // of the file header, from 0x18, masked
  std::size_t password_bytes;     // at 0x42
  // data pages: the row count, then an offset for each row
  std::size_t row_count_at;
  // a table definition
  std::size_t rows_at;
  std::size_t columns_count_at;
  std::size_t real_indexes_at;
  std::size_t usage_map_at;  // the pointer to the row that maps its pages
  std::size_t first_index_at;
  std::size_t real_index_size;
  // a column's entry in it
  std::size_t column_entry_size;
  std::size_t column_number_at;
  std::size_t column_variable_at;  // its place among the row's variable columns
  std::size_t column_scale_at;     // a decimal's precision, then its scale (Jet 4, ACE)
  std::size_t column_flags_at;
  std::size_t column_fixed_at;  // its offset among the row's fixed columns
  std::size_t column_length_at;
  std::size_t name_length_bytes;  // a column name's length: 1 byte (Jet 3), 2 (UCS-2)
  // a row: its column count's size (then, Jet 3, 1-byte variable offsets)
  std::size_t row_count_bytes;
};

const JetLayout& LayoutOf(JetVersion version);

// Page types, the first byte of a page.
inline constexpr char kDataPage = 0x01;
inline constexpr char kTableDefinitionPage = 0x02;

// A row's place: its page and its number on that page, as the file packs
// them into 32 bits (the number in the low byte).
struct RowPointer {
  std::uint32_t page = 0;
  std::uint32_t row = 0;
  static RowPointer From(std::uint32_t packed) { return {packed >> 8U, packed & 0xFFU}; }
};

class JetFile {
 public:
  // `bytes`: the whole file. Refuses a file that is not an Access database
  // or that it cannot read (encrypted, protected by a password).
  explicit JetFile(std::string bytes);

  JetVersion Version() const { return version_; }
  const JetLayout& Layout() const { return layout_; }
  // The Windows code page of Jet 3's texts.
  std::uint32_t CodePage() const { return code_page_; }
  std::uint32_t PageCount() const { return page_count_; }

  // Page `number`, whole; `part` names what was looked for when it is not
  // in the file ("table Product's definition").
  std::string_view Page(std::uint32_t number, const char* part) const;

  // A data page's rows.
  std::uint32_t RowCount(std::string_view page) const;
  struct Slot {
    std::string_view bytes;
    bool deleted = false;
    bool elsewhere = false;  // its 4 bytes point to where it was moved
  };
  // Row `row` of a data page; its bytes are checked to lie in the page.
  Slot Row(std::string_view page, std::uint32_t row, const char* part) const;
  // The row a pointer names, followed where it was moved: long values, the
  // map of a table's pages, rows moved to another page.
  std::string_view RowAt(RowPointer pointer, const char* part) const;

 private:
  std::string bytes_;
  JetVersion version_ = JetVersion::kJet4;
  JetLayout layout_{};
  std::uint32_t code_page_ = 0;
  std::uint32_t page_count_ = 0;
};

}  // namespace price_list::access
