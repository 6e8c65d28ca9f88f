/*
 * Lists an Access database's user tables by reading the catalog table defined on page 2 and
 * keeping its rows of type 1 with no system flag set, each paired with the page its definition
 * starts on. Table looks a name up among these and builds a JetTable from that page. TableNames
 * and Table both read the whole catalog again on every call. ForEachRowText turns the wanted
 * columns of each row into text and passes them to a callback.
 */
#include "price_import/sources/access/access_database.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "price_import/sources/access/jet_values.h"
#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"
#include "text/text_fold.h"

namespace price_list::access {

namespace {

// The catalog, MSysObjects, is the table defined on page 2: a row for each
// object, a table's type 1, its Id's low 24 bits the page its definition
// begins on; system tables carry these flags.
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int32_t kLocalTable = 1;
constexpr std::uint32_t kSystemFlags = 0x80000002U;
constexpr std::size_t kCatalogTextBytes = std::size_t{64} * 1024;

// A catalog number as our reader writes it; nullopt for none.
std::optional<std::int64_t> Number(const std::optional<std::string>& text) {
  // from_chars must consume the whole text, so an empty or partly numeric value such as "12a"
  // gives nullopt and the row is skipped below.
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::size_t CatalogColumn(const JetTable& catalog, std::string_view name) {
  const auto& columns = catalog.Columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].name == name) return c;
  }
  // Reached only when no catalog column has exactly this name; the match here is case-sensitive.
  Unreadable("table list");
}

}  // namespace

AccessDatabase::AccessDatabase(std::string bytes) : file_(std::move(bytes)) {}

std::vector<AccessDatabase::Entry> AccessDatabase::UserTables() const {
  const JetTable catalog(file_, kCatalogPage, "table list");
  const std::vector<std::size_t> wanted = {
      CatalogColumn(catalog, "Name"), CatalogColumn(catalog, "Type"), CatalogColumn(catalog, "Id"),
      CatalogColumn(catalog, "Flags")};
  std::vector<Entry> tables;
  ForEachRowText(
      file_, catalog, wanted, kCatalogTextBytes,
      [&](std::vector<std::optional<std::string>>& values) {
        const auto id = Number(values[2]);
        // A missing or non-numeric Flags counts as 0, so the row stays a user table; a missing Id
        // or Name drops it instead.
        const auto flags = static_cast<std::uint32_t>(Number(values[3]).value_or(0));
        if (!values[0] || Number(values[1]) != kLocalTable || !id || (flags & kSystemFlags) != 0) {
          return;
        }
        // Only the low 24 bits give the page: an Id of 0x01000005 gives definition page 5.
        tables.push_back({std::move(*values[0]), static_cast<std::uint32_t>(*id) & 0x00FFFFFFU});
      });
  return tables;
}

std::vector<std::string> AccessDatabase::TableNames() const {
  std::vector<std::string> names;
  for (Entry& entry : UserTables()) names.push_back(std::move(entry.name));
  return names;
}

JetTable AccessDatabase::Table(std::string_view name) const {
  for (const Entry& entry : UserTables()) {
    // When two names differ only in case, the first in catalog order wins.
    if (text::EqualsIgnoringAsciiCase(entry.name, name)) {
      return JetTable(file_, entry.definition, "table " + entry.name);
    }
  }
  throw SourceError("it has no table " + std::string(name));
}

void ForEachRowText(const JetFile& file, const JetTable& table,
                    const std::vector<std::size_t>& wanted, std::size_t max_bytes,
                    const std::function<void(std::vector<std::optional<std::string>>&)>& row) {
  std::vector<std::optional<std::string>> values(wanted.size());
  table.ForEachRow([&](const std::vector<JetField>& fields) {
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      // Every slot is overwritten for each row, so a callback that moves a string out leaves
      // nothing stale for the next row.
      values[k] = FieldText(file, table.Columns()[wanted[k]], fields[wanted[k]], max_bytes);
    }
    row(values);
  });
}

}  // namespace price_list::access
