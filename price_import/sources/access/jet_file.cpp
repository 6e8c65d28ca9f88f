/*
 * Opens an Access file held whole in memory and hands out its pages and rows as string_views into
 * those bytes, so the JetFile must outlive every view it returns. The constructor checks the
 * signature and version byte and picks the version's layout. It then unmasks a copy of the header
 * and refuses encrypted or password-protected files. After that, Page bounds each page number by
 * the page count, Row checks a row's offsets against its page, and RowAt follows moved rows for a
 * bounded number of hops.
 */
#include "price_import/sources/access/jet_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"

namespace price_list::access {

namespace {

// clang-format off
constexpr JetLayout kJet3{
    2048, 126, 20,
    0x08,
    12, 25, 31, 35, 43, 8,
    18, 1, 3, 0, 13, 14, 16, 1,
    1};
constexpr JetLayout kJet4{
    4096, 128, 40,
    0x0C,
    16, 45, 51, 55, 63, 12,
    25, 5, 7, 11, 15, 21, 23, 2,
    2};
// clang-format on

constexpr std::string_view kMagic{"\x00\x01\x00\x00", 4};
// The header offsets below count from the start of page 0. The masked span starts at kHeaderMaskAt
// and is header_mask_bytes long, so it covers the code page, encoding key, password and creation
// date for both layouts.
constexpr std::size_t kHeaderMaskAt = 0x18;
constexpr std::size_t kCodePageAt = 0x3C;
constexpr std::size_t kEncodingKeyAt = 0x3E;
constexpr std::size_t kPasswordAt = 0x42;
constexpr std::size_t kCreationDateAt = 0x72;  // Jet 4 and ACE mask the password with it
constexpr std::size_t kVersionAt = 0x14;
// A row's stored offset keeps its position in the low 13 bits (up to 8191, enough for a 4096-byte
// page), with the deleted and moved flags above them.
constexpr std::uint32_t kRowOffsetMask = 0x1FFF;
constexpr std::uint32_t kRowDeleted = 0x8000;
constexpr std::uint32_t kRowElsewhere = 0x4000;
// A row moved, then moved again: Access moves a row once; a few hops allow
// for more, a cycle ends here.
constexpr int kMostHops = 8;

// The file header's fixed mask: RC4's key stream for the key 0x6B39DAC7.
std::array<unsigned char, 128> HeaderMask() {
  // Key schedule: s starts as the identity permutation and is shuffled by the 4-byte key, which is
  // taken low byte first.
  std::array<unsigned char, 256> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i);
  constexpr std::array<unsigned char, 4> kKey{0xC7, 0xDA, 0x39, 0x6B};
  unsigned j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    j = (j + s[i] + kKey[i % kKey.size()]) & 0xFFU;
    std::swap(s[i], s[j]);
  }
  // Output phase: 128 bytes, enough for either layout's header_mask_bytes.
  std::array<unsigned char, 128> mask{};
  unsigned a = 0;
  unsigned b = 0;
  for (unsigned char& m : mask) {
    a = (a + 1) & 0xFFU;
    b = (b + s[a]) & 0xFFU;
    std::swap(s[a], s[b]);
    m = s[(s[a] + s[b]) & 0xFFU];
  }
  return mask;
}

// Throws for a file that is an Access database of a kind not read here, with advice to export
// instead. A file that is not an Access database at all gets a plain SourceError.
[[noreturn]] void NotReadable(const std::string& why) {
  throw SourceError(
      "it is " + why + ", which corvanta-import cannot read. Open it in Microsoft Access, " +
      "export table Product as an Excel workbook (.xlsx) or as a text file (.csv), and import "
      "that file instead");
}

// Reads the 15-byte signature after the magic, then the version byte. For example, "Standard Jet
// DB" with 1 gives kJet4, and "Standard ACE DB" with 3 gives kAce. A Jet signature with another
// version byte falls through to NotReadable. An ACE version outside 2..15 fails the else-if and
// reaches the "not an Access database" branch.
JetVersion VersionOf(std::string_view header) {
  const std::string_view signature = header.substr(4, 15);
  const auto version = static_cast<unsigned char>(header[kVersionAt]);
  if (signature == "Standard Jet DB") {
    if (version == 0) return JetVersion::kJet3;
    if (version == 1) return JetVersion::kJet4;
  } else if (signature == "Standard ACE DB" && version >= 2 && version < 0x10) {
    return JetVersion::kAce;
  } else {
    throw SourceError("it is not an Access database");
  }
  NotReadable("an Access database of a version it does not know (" + std::to_string(version) + ")");
}

}  // namespace

// Only Jet 3 has a layout of its own; Jet 4 and ACE both get kJet4.
const JetLayout& LayoutOf(JetVersion version) {
  return version == JetVersion::kJet3 ? kJet3 : kJet4;
}

JetFile::JetFile(std::string bytes) : bytes_(std::move(bytes)) {
  // The smaller page size is the minimum, so VersionOf's reads at offsets below 0x14+1 stay in
  // range before the version is known.
  if (bytes_.size() < kJet3.page_size || bytes_.substr(0, 4) != kMagic) {
    throw SourceError("it is not an Access database");
  }
  version_ = VersionOf(bytes_);
  layout_ = LayoutOf(version_);
  // Counts whole pages only, so a trailing partial page is dropped. The cap is the largest page
  // number a packed RowPointer's 24 bits can name.
  page_count_ = static_cast<std::uint32_t>(
      std::min<std::size_t>(bytes_.size() / layout_.page_size, 0xFFFFFFU));
  // Page never hands out page 0, the header, so a file of fewer than three pages is refused before
  // any page is read.
  if (page_count_ < 3) Unreadable("table list");

  // Unmasks a copy, so bytes_ keeps the file as stored.
  std::string header = bytes_.substr(0, layout_.page_size);
  const auto mask = HeaderMask();
  for (std::size_t i = 0; i < layout_.header_mask_bytes; ++i) {
    header[kHeaderMaskAt + i] = static_cast<char>(header[kHeaderMaskAt + i] ^ mask[i]);
  }
  code_page_ = Le16(header, kCodePageAt);
  // The encoding key lies inside the masked span, so it is read only after unmasking.
  if (Le32(header, kEncodingKeyAt) != 0) NotReadable("an encrypted Access database");
  std::string password = header.substr(kPasswordAt, layout_.password_bytes);
  if (version_ != JetVersion::kJet3) {
    // The date's whole days, as 4 bytes, mask the password once more.
    double created = 0;
    const std::uint64_t bits = Le64(header, kCreationDateAt);
    static_assert(sizeof created == sizeof bits);
    std::memcpy(&created, &bits, sizeof created);
    // A NaN fails both comparisons, so a NaN or out-of-range date gives 0 days and the int32 cast
    // stays defined. For example, 45000.75 truncates to 45000, whose four bytes, low first, are
    // XORed into password bytes 0 to 3, then 4 to 7, and so on.
    const bool representable = created > -2147483648.0 && created < 2147483648.0;
    const auto days =
        static_cast<std::uint32_t>(representable ? static_cast<std::int32_t>(created) : 0);
    for (std::size_t i = 0; i < password.size(); ++i) {
      password[i] = static_cast<char>(password[i] ^ static_cast<char>(days >> (8U * (i % 4))));
    }
  }
  // Any byte still nonzero after both masks refuses the file.
  if (password.find_first_not_of('\0') != std::string::npos) {
    NotReadable("an Access database protected by a password");
  }
}

// Valid numbers run from 1 to page_count_-1. Since page_count_ counts whole pages, the view is
// always a full page_size long.
std::string_view JetFile::Page(std::uint32_t number, const char* part) const {
  if (number == 0 || number >= page_count_) Unreadable(part);
  return std::string_view(bytes_).substr(std::size_t{number} * layout_.page_size,
                                         layout_.page_size);
}

std::uint32_t JetFile::RowCount(std::string_view page) const {
  return Le16(page, layout_.row_count_at);
}

JetFile::Slot JetFile::Row(std::string_view page, std::uint32_t row, const char* part) const {
  const std::size_t offsets = layout_.row_count_at + 2;
  const std::uint32_t count = RowCount(page);
  // The whole offset table must fit in the page before any entry in it is read.
  if (row >= count || offsets + 2 * std::size_t{count} > page.size()) Unreadable(part);
  const std::uint32_t start = Le16(page, offsets + 2 * std::size_t{row});
  Slot slot;
  slot.deleted = (start & kRowDeleted) != 0;
  slot.elsewhere = (start & kRowElsewhere) != 0;
  // Rows fill the page from its end: each ends where the one before begins.
  const std::size_t end =
      row == 0 ? page.size() : Le16(page, offsets + 2 * std::size_t{row - 1}) & kRowOffsetMask;
  // The flag bits are stripped from both ends. For example, row 1 at 0x0F00 and row 2 stored as
  // 0x4E80 gives row 2 the bytes 0x0E80..0x0EFF with elsewhere set.
  const std::size_t begin = start & kRowOffsetMask;
  // A begin inside the offset table or past its end is damage, unless the row is deleted. A
  // deleted row's offsets are not relied on, and its slot comes back with empty bytes.
  if (begin < offsets + 2 * std::size_t{count} || begin > end || end > page.size()) {
    if (slot.deleted) return slot;  // a deleted row's place is not read
    Unreadable(part);
  }
  slot.bytes = page.substr(begin, end - begin);
  return slot;
}

std::string_view JetFile::RowAt(RowPointer pointer, const char* part) const {
  // A chain still moved after kMostHops hops falls out of the loop into Unreadable.
  for (int hop = 0; hop < kMostHops; ++hop) {
    const std::string_view page = Page(pointer.page, part);
    if (page[0] != kDataPage) Unreadable(part);
    // A moved row's new place is marked deleted on its page, so that the
    // page's own rows do not give it twice: reached by its pointer, it is
    // read all the same.
    const Slot slot = Row(page, pointer.row, part);
    if (!slot.elsewhere) {
      // An empty deleted slot is one whose offsets Row found out of range, so it has nothing to
      // read.
      if (slot.bytes.empty() && slot.deleted) Unreadable(part);
      return slot.bytes;
    }
    // A moved row's first 4 bytes are a packed RowPointer, which becomes the next hop.
    if (slot.bytes.size() < 4) Unreadable(part);
    pointer = RowPointer::From(Le32(slot.bytes, 0));
  }
  Unreadable(part);
}

}  // namespace price_list::access
