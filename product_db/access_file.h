#pragma once

#include <string>
#include <string_view>

// An Access database (Jet or ACE) where a price list is expected: the list of
// a shop's earlier program, which this engine does not open (error 3343) and
// the import converts.
namespace product_db {

// Whether a file's first bytes (19 or more) are an Access database's.
bool IsAccessSignature(std::string_view first_bytes);

// Whether the file at `path` is an Access database, by its first bytes;
// false when nothing readable is there.
bool IsAccessDatabase(const std::string& path);

}  // namespace product_db
