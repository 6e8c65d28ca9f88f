#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/utf8_path.h"

namespace test_support {

TempDir::TempDir() {
  std::random_device random;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = temporary / ("corvanta-test-" + std::to_string(random()));
    // create_directory is false for a folder that was already there.
    if (std::filesystem::create_directory(folder)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      path_ = base::Utf8String(folder);
      return;
    }
  }
  throw std::runtime_error("no new temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(base::Utf8Path(path_), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(base::Utf8Path(path_), ec);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(base::Utf8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  {
    std::ofstream out(base::Utf8Path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Dated a little in the past, as a file its program finished writing a
  // while ago: the import reads a source only once it has been still for a
  // few seconds, and the tests need not wait for that.
  std::filesystem::last_write_time(
      base::Utf8Path(path),
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(base::Utf8Path(folder))) {
    names.push_back(base::Utf8String(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
