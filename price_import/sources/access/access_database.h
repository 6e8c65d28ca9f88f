#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sources/access/jet_file.h"
#include "price_import/sources/access/jet_table.h"

// An Access database's tables by name, read from its own pages (Jet 3, Jet 4
// and ACE): our reader on every system, run in the import's reader child.
namespace price_list::access {

class AccessDatabase {
 public:
  // `bytes`: the whole file. Raises SourceError for a file that is no
  // Access database or one it cannot read, saying why.
  explicit AccessDatabase(std::string bytes);

  // The user table called `name` (in any case); SourceError "it has no
  // table <name>" where there is none.
  JetTable Table(std::string_view name) const;
  // The names of its user tables, in the catalog's order.
  std::vector<std::string> TableNames() const;

  const JetFile& File() const { return file_; }

 private:
  struct Entry {
    std::string name;
    std::uint32_t definition;
  };
  std::vector<Entry> UserTables() const;

  JetFile file_;
};

// Each row of `table`: the values of its columns `wanted` (places in
// Columns()), nullopt for none; a long value over `max_bytes` is refused.
void ForEachRowText(const JetFile& file, const JetTable& table,
                    const std::vector<std::size_t>& wanted, std::size_t max_bytes,
                    const std::function<void(std::vector<std::optional<std::string>>&)>& row);

}  // namespace price_list::access
