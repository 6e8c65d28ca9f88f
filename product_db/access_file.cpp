/*
 * Recognises an Access (Jet or ACE) database by its first 19 bytes: IsAccessDatabase reads them
 * read-only from offset 0 and passes them to IsAccessSignature, which checks a four-byte prefix
 * and then a 15-byte engine name.
 */
#include "product_db/access_file.h"

#include <array>

#include "product_db/platform_file.h"

namespace product_db {

bool IsAccessSignature(std::string_view first_bytes) {
  // 00 01 00 00, then the engine's name.
  if (first_bytes.size() < 19 || first_bytes.substr(0, 4) != std::string_view("\0\1\0\0", 4)) {
    return false;
  }
  const std::string_view name = first_bytes.substr(4, 15);
  return name == "Standard Jet DB" || name == "Standard ACE DB";
}

bool IsAccessDatabase(const std::string& path) {
  const platform::ReadOnlyFile file(path);
  if (file.Failure() != platform::OpenFailure::kNone) return false;
  std::array<char, 19> head{};
  const long long got = file.ReadAt(head.data(), head.size(), 0);
  // A failed or short read, as from a file under 19 bytes, gives false.
  return got == static_cast<long long>(head.size()) &&
         IsAccessSignature(std::string_view(head.data(), head.size()));
}

}  // namespace product_db
