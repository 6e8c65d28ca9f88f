// The Access reader on any bytes: it never crashes, never loops and ends
// either normally or with a SourceError. Every table of the file is read,
// every column of every row, as text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "price_import/sources/access/access_database.h"
#include "price_import/sources/source_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const price_list::access::AccessDatabase database(
        std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& name : database.TableNames()) {
      const auto table = database.Table(name);
      std::vector<std::size_t> all;
      for (std::size_t c = 0; c < table.Columns().size(); ++c) all.push_back(c);
      std::size_t rows = 0;
      price_list::access::ForEachRowText(database.File(), table, all, std::size_t{1} << 20U,
                                         [&](std::vector<std::optional<std::string>>& values) {
                                           // A row is at least a byte of a page: no more rows than
                                           // bytes.
                                           if (values.size() != all.size() || ++rows > size)
                                             std::abort();
                                         });
    }
  } catch (const price_list::SourceError&) {
  }
  return 0;
}
