/*
 * Takes one named stream out of a compound file. The constructor checks the header, then builds
 * the sector allocation table from the header's list of table sectors and any chain of extension
 * (DIFAT) sectors, then reads the directory stream. Stream finds a root entry by name and rebuilds
 * its bytes by following either the regular chain or the mini chain. The mini stream and its table
 * are read once, on the first request for a small stream, and kept in mini_ and mini_fat_. Any
 * offset or chain that leaves the file raises Unreadable.
 */
#include "price_import/sources/spreadsheet/compound_file.h"

#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return CheckedLe32(bytes, at, "compound file");
}

// Entry values above kMaxRegularSector are reserved markers, not sector numbers; kEndOfChain ends
// a chain.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

// Follows a chain of sectors through `table`, appending each sector's bytes;
// a chain longer than the table (a cycle) or leaving it is damage.
template <class Read>
std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, Read read) {
  std::string bytes;
  std::uint32_t s = start;
  // A chain visits each table entry at most once, so more steps than the table has entries means a
  // cycle. An index outside the table, which includes any reserved marker other than the end, is
  // also damage.
  for (std::size_t count = 0; s != kEndOfChain; ++count) {
    if (s >= table.size() || count > table.size()) Unreadable("sector chains");
    bytes.append(read(s));
    s = table[s];
  }
  return bytes;
}

}  // namespace

CompoundFile::CompoundFile(std::string_view file) : file_(file) {
  if (file.size() < 512 || file.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
    Unreadable("compound file header");
  }
  // The sector shift gives the sector size: 9 gives 512 bytes and 12 gives 4096.
  const std::uint32_t shift = Le16(file, 0x1E);
  if (shift != 9 && shift != 12) Unreadable("compound file header");
  sector_size_ = std::size_t{1} << shift;
  // A stream smaller than this cutoff is stored in the mini stream.
  mini_cutoff_ = U32(file, 0x38);
  // The FAT's sectors: 109 listed in the header, the rest in DIFAT sectors.
  std::vector<std::uint32_t> fat_sectors;
  const std::uint32_t fat_count = U32(file, 0x2C);
  // Bounding the count by the file's sector count stops a huge count from growing fat_sectors past
  // what the file could hold.
  if (fat_count > Sectors()) Unreadable("allocation table");
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
    fat_sectors.push_back(U32(file, 0x4C + 4 * i));
  }
  std::uint32_t difat = U32(file, 0x44);
  // Each extension sector lists table sectors in all but its last 4 bytes, which give the next
  // extension sector; with 512-byte sectors that is 127 entries and then the link at offset 508.
  // The guard stops a cycle.
  for (std::size_t guard = 0; fat_sectors.size() < fat_count; ++guard) {
    if (difat > kMaxRegularSector || guard > Sectors()) Unreadable("allocation table");
    const std::string_view sector = Sector(difat);
    for (std::size_t i = 0; i + 4 < sector_size_ && fat_sectors.size() < fat_count; i += 4) {
      fat_sectors.push_back(U32(sector, i));
    }
    difat = U32(sector, sector_size_ - 4);
  }
  for (const std::uint32_t s : fat_sectors) {
    if (s > kMaxRegularSector) Unreadable("allocation table");
    const std::string_view sector = Sector(s);
    // Each table sector adds sector_size_/4 entries, so fat_[s] is the sector that follows sector
    // s.
    for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(U32(sector, i));
  }
  directory_ = RegularStream(U32(file, 0x30));
}

std::string_view CompoundFile::Sector(std::uint32_t s) const {
  // The header fills the first sector-sized block, so sector s starts one block later: with
  // 512-byte sectors, sector 0 is at 512.
  const std::size_t at = (std::size_t{s} + 1) * sector_size_;
  if (at + sector_size_ > file_.size()) Unreadable("sectors");
  return file_.substr(at, sector_size_);
}

std::string CompoundFile::RegularStream(std::uint32_t start) const {
  return Chain(start, fat_, [this](std::uint32_t s) { return Sector(s); });
}

// A stream under the cutoff lives in 64-byte sectors inside the root entry's
// own stream, chained by the mini FAT.
std::string CompoundFile::MiniStream(std::uint32_t start) {
  // The root entry is the first directory entry, and its start sector at 0x74 is where the mini
  // stream's chain begins in the regular table; the mini table's own chain starts at header offset
  // 0x3C.
  if (!mini_read_) {
    if (directory_.size() < 128) Unreadable("directory");
    mini_ = RegularStream(U32(directory_, 0x74));
    const std::string table = RegularStream(U32(file_, 0x3C));
    for (std::size_t i = 0; i + 4 <= table.size(); i += 4) mini_fat_.push_back(U32(table, i));
    mini_read_ = true;
  }
  return Chain(start, mini_fat_, [this](std::uint32_t s) {
    // Mini sector s is the 64 bytes at s*64 inside the mini stream.
    const std::size_t at = std::size_t{s} * 64;
    if (at + 64 > mini_.size()) Unreadable("sectors");
    return std::string_view(mini_).substr(at, 64);
  });
}

std::optional<std::string> CompoundFile::Stream(std::string_view name) {
  for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
    const std::string_view entry = std::string_view(directory_).substr(at, 128);
    const std::uint32_t name_bytes = Le16(entry, 0x40);
    // An entry's name is UTF-16LE, and its length in bytes counts the terminator ("Workbook" is
    // 18). Type 2 is a stream, and the loop below matches ASCII case-sensitively.
    if (name_bytes != 2 * (name.size() + 1) || entry[0x42] != 2) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = entry[2 * i] == name[i] && entry[2 * i + 1] == 0;
    }
    if (!same) continue;
    const std::uint32_t start = Le32(entry, 0x74);
    const std::uint32_t size = Le32(entry, 0x78);
    // A chain ends on a whole sector, so it is cut to the recorded size; a chain shorter than that
    // size is damage.
    std::string stream = size < mini_cutoff_ ? MiniStream(start) : RegularStream(start);
    if (stream.size() < size) Unreadable("Workbook stream");
    stream.resize(size);
    return stream;
  }
  return std::nullopt;
}

}  // namespace price_list
