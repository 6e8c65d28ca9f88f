#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A compound file (the container of an Excel 97-2003 workbook) read just far
// enough to take one stream out of it. Every offset and chain is checked
// against the file: this reads untrusted bytes, in the import's limited
// child process, and a damaged file is a SourceError.
namespace price_list {

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file);

  // The stream named `name` (ASCII) in the root storage; nullopt when there
  // is none.
  std::optional<std::string> Stream(std::string_view name);

 private:
  std::size_t Sectors() const { return file_.size() / sector_size_; }
  std::string_view Sector(std::uint32_t s) const;
  std::string RegularStream(std::uint32_t start) const;
  std::string MiniStream(std::uint32_t start);

  std::string_view file_;
  std::size_t sector_size_ = 512;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::string directory_;
  std::string mini_;
  bool mini_read_ = false;
};

}  // namespace price_list
