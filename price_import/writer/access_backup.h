#pragma once

#include <optional>
#include <string>

namespace price_list {

// A list that is an Access database (a shop's list from its earlier
// program, converted by importing it into itself or by importing another
// file over it) is copied beside itself before it is replaced:
// "Products.mdb.access-backup", or "...-2" and on where that name is taken;
// an existing file is never overwritten. The copy's path; nullopt when the
// target is no Access database. Raises SourceError when no copy can be made:
// the list is then not replaced.
std::optional<std::string> KeepAccessList(const std::string& target);

// The copy's path KeepAccessList would make now (for a dry run); nullopt
// when the target is no Access database.
std::optional<std::string> AccessBackupName(const std::string& target);

}  // namespace price_list
