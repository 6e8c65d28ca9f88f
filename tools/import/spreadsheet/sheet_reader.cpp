/*
 * Shared helpers for the spreadsheet readers. ZipParts opens a zip archive through orcus and hands
 * out its parts by name, turning the library's exceptions into a SourceError that says which part
 * is damaged or missing. ChooseSheet picks the index of the worksheet to read, CellName spells a
 * cell's letter-and-row name, and ThrowMalformed raises the SourceError for a part that is not
 * well-formed XML.
 */
#include "tools/import/spreadsheet/sheet_reader.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <vector>

#include "product_db/product_schema.h"
#include "product_db/text_fold.h"
#include "tools/import/delimited_reader.h"
#include "tools/import/spreadsheet/zip_xml.h"

namespace price_list {

// The archive is built on stream_.get(), so stream_ must already be constructed when archive_ is.
ZipParts::ZipParts(std::string_view zip)
    : stream_(std::make_unique<orcus::zip_archive_stream_blob>(
          reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())),
      archive_(std::make_unique<orcus::zip_archive>(stream_.get())) {
  try {
    // Any failure while reading the zip directory becomes a SourceError, so a damaged file is
    // reported as the file's fault rather than escaping as a library exception.
    archive_->load();
  } catch (const std::exception&) {
    throw SourceError("it is damaged: its zip directory cannot be read");
  }
}

ZipParts::~ZipParts() = default;

bool ZipParts::Has(std::string_view name) const {
  for (std::size_t i = 0; i < archive_->get_file_entry_count(); ++i) {
    if (archive_->get_file_entry_name(i) == name) return true;
  }
  return false;
}

std::string ZipParts::Read(std::string_view name) const {
  std::vector<unsigned char> bytes;
  bool read = false;
  try {
    // A thrown exception and a false return are treated alike. The error then checks Has to tell a
    // part that is absent from one that is present but unreadable.
    read = archive_->read_file_entry(name, bytes);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    throw SourceError("it is damaged: its part " + std::string(name) +
                      (Has(name) ? " cannot be read" : " is missing"));
  }
  return std::string(bytes.begin(), bytes.end());
}

void ThrowMalformed(std::string_view part, const char* why) {
  throw SourceError("it is damaged: its part " + std::string(part) + " is not well-formed XML (" +
                    why + ")");
}

std::size_t ChooseSheet(const std::vector<std::string>& names, const std::string& wanted) {
  if (names.empty()) throw SourceError("it has no worksheet");
  // With no --sheet given, the Product table's name is matched ignoring ASCII case. A name the
  // user gave must match exactly.
  const std::string& target = wanted.empty() ? std::string(product_db::kProductTable) : wanted;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (wanted.empty() ? product_db::EqualsIgnoringAsciiCase(names[i], target)
                       : names[i] == target) {
      return i;
    }
  }
  // Without a requested name and without a sheet called Product, the first sheet is used. Only a
  // requested name that is missing is an error.
  if (wanted.empty()) return 0;
  std::string have;
  for (const std::string& name : names) have += (have.empty() ? "'" : ", '") + name + "'";
  throw SourceError("it has no sheet named '" + wanted + "' (its sheets are " + have +
                    "); name one of them with --sheet");
}

std::string CellName(std::uint32_t column, std::uint32_t row) {
  std::string letters;
  // This is bijective base 26. For column 27, c starts at 28 and gives 'B', then c = 27 / 26 = 1
  // gives 'A', so the name is "AB". The row number is appended unchanged.
  for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row);
}

}  // namespace price_list
