/*
 * Opens a zip package's parts through liborcus and adds checks it lacks. A map of each part's
 * CRC-32, sizes and header agreement is read straight from the central directory. Read consults it
 * before liborcus uncompresses a part, to refuse an inconsistent or oversized entry, and
 * afterwards, to refuse a checksum mismatch. The XML helpers ready a part for liborcus's SAX
 * parser: DocumentStart skips a byte-order mark and checks the declaration, HoldsTagStart finds
 * '<?' or '<!', CheckEntities admits only predefined entities and character references, and two
 * throwers turn failures into SourceError messages naming the part.
 */
#include "price_import/sources/spreadsheet/zip_xml.h"

#include <zlib.h>

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <vector>

#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"

namespace price_list {

namespace {

// No part of a workbook with a full sheet of prices comes near this.
constexpr std::uint32_t kMaxPartBytes = 768U << 20U;

// The CRC-32 of each part, from the zip's central directory (found through
// its end record, the last 22 bytes but for a comment of up to 64 KB).
std::map<std::string, ZipParts::Entry, std::less<>> Checksums(std::string_view zip) {
  std::map<std::string, ZipParts::Entry, std::less<>> sums;
  // A file shorter than the end record cannot hold one; the empty map then makes every Read fail
  // its checksum test, since Read requires an entry for the part.
  if (zip.size() < 22) return sums;
  std::size_t end = zip.size() - 22;
  // The end record may be followed by a comment of up to 65535 bytes, so the backward search stops
  // there: for a 100,000-byte file, at offset 34,443.
  const std::size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
  // Steps back one byte at a time looking for the end record's signature; if none is found down to
  // the lowest start, no checksums are known.
  while (Le32(zip, end) != 0x06054b50) {
    if (end == lowest) return sums;
    --end;
  }
  // The end record's count of directory entries and the directory's offset in the file.
  const std::size_t entries = Le16(zip, end + 10);
  std::size_t at = Le32(zip, end + 16);
  for (std::size_t i = 0; i < entries; ++i) {
    // Stops at the first record that runs past the file or lacks the directory-header signature;
    // parts after it get no entry and so fail in Read.
    if (at + 46 > zip.size() || Le32(zip, at) != 0x02014b50) break;
    const std::size_t name_size = Le16(zip, at + 28);
    // Each directory record is 46 fixed bytes followed by its name, extra field and comment; this
    // sum moves to the next record.
    const std::size_t skip = name_size + Le16(zip, at + 30) + Le16(zip, at + 32);
    if (at + 46 + name_size > zip.size()) break;
    // CRC, uncompressed size, then compressed size, in Entry's field order; consistent is set
    // again just below.
    ZipParts::Entry entry{Le32(zip, at + 16), Le32(zip, at + 24), Le32(zip, at + 20), true};
    // The part's own (local) header must say what the directory says,
    // unless its sizes follow its data (flag bit 3).
    const std::size_t local = Le32(zip, at + 42);
    const bool sizes_after = (Le16(zip, at + 8) & 8U) != 0;
    // The local header must have room for its 30 fixed bytes and carry the local-header signature;
    // its sizes must match the directory's unless bit 3 puts them after the data.
    entry.consistent = entry.compressed_size <= zip.size() && local + 30 <= zip.size() &&
                       Le32(zip, local) == 0x04034b50 &&
                       (sizes_after || (Le32(zip, local + 18) == entry.compressed_size &&
                                        Le32(zip, local + 22) == entry.size));
    // A duplicate name keeps the later record's entry.
    sums[std::string(zip.substr(at + 46, name_size))] = entry;
    at += 46 + skip;
  }
  return sums;
}

}  // namespace

// archive_ is built from stream_.get(), which needs stream_ declared and built first; Checksums
// reads the same bytes on its own.
ZipParts::ZipParts(std::string_view zip)
    : stream_(std::make_unique<orcus::zip_archive_stream_blob>(
          reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())),
      archive_(std::make_unique<orcus::zip_archive>(stream_.get())),
      checksums_(Checksums(zip)) {
  try {
    // Any exception while loading the directory becomes one SourceError, so callers see a single
    // kind of failure.
    archive_->load();
  } catch (const std::exception&) {
    throw SourceError("it is damaged: its zip directory cannot be read");
  }
}

ZipParts::~ZipParts() = default;

bool ZipParts::Has(std::string_view name) const {
  // A linear search over the directory for each call; only an exact name matches.
  for (std::size_t i = 0; i < archive_->get_file_entry_count(); ++i) {
    if (archive_->get_file_entry_name(i) == name) return true;
  }
  return false;
}

std::string ZipParts::Read(std::string_view name) const {
  // liborcus allocates what the directory says the part holds, before it
  // reads a byte: a damaged size must not ask for gigabytes.
  const auto listed = checksums_.find(name);
  // Both checks use the directory read by Checksums, before liborcus allocates anything; a part
  // absent from that map passes them and is refused after reading.
  if (listed != checksums_.end() && !listed->second.consistent) {
    throw SourceError("it is damaged: its part " + std::string(name) +
                      " is not where, or not as large as, its zip directory says");
  }
  // The message gives whole megabytes by shifting off 20 bits: a listed 900,000,000 bytes reads as
  // 858 MB.
  if (listed != checksums_.end() && listed->second.size > kMaxPartBytes) {
    throw SourceError("it is damaged or not a price list: its part " + std::string(name) +
                      " would be " + std::to_string(listed->second.size >> 20U) +
                      " MB, more than a sheet of a million rows");
  }
  std::vector<unsigned char> bytes;
  bool read = false;
  // A throwing read is handled like a failed one, and the message then tells a missing part from
  // an unreadable one.
  try {
    read = archive_->read_file_entry(name, bytes);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    throw SourceError("it is damaged: its part " + std::string(name) +
                      (Has(name) ? " cannot be read" : " is missing"));
  }
  const auto entry = checksums_.find(name);
  // (liborcus ends the buffer with a NUL of its own.)
  if (entry != checksums_.end() && bytes.size() == entry->second.size + std::size_t{1} &&
      bytes.back() == 0) {
    bytes.pop_back();
  }
  // zlib's crc32 seeded with 0 gives the CRC-32 the zip directory records.
  const auto actual =
      static_cast<std::uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  // A part with no directory entry also fails here, as does a size mismatch even when the CRC
  // agrees.
  if (entry == checksums_.end() || entry->second.size != bytes.size() ||
      entry->second.crc != actual) {
    throw SourceError("it is damaged: its part " + std::string(name) + " fails its checksum");
  }
  std::string text;
  // Reserving room for kParserGuard lets ParseXml append it without reallocating.
  text.reserve(bytes.size() + kParserGuard.size());
  text.assign(reinterpret_cast<const char*>(bytes.data()),
              bytes.size());  // one copy, not byte by byte
  return text;
}

bool IsOpenDocumentPackage(std::string_view zip) {
  const ZipParts parts(zip);
  return parts.Has("content.xml") && !parts.Has("[Content_Types].xml");
}

std::size_t DocumentStart(std::string_view xml, std::string_view part) {
  // Skips a UTF-8 byte-order mark, then blanks, to find a declaration.
  std::size_t at = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < xml.size() &&
         (xml[at] == ' ' || xml[at] == '\t' || xml[at] == '\r' || xml[at] == '\n')) {
    ++at;
  }
  std::size_t start = 0;
  // With no declaration the document is taken to begin at offset 0.
  if (xml.substr(at).starts_with("<?xml")) {
    // name="value" or name='value' pairs, then "?>".
    std::size_t p = at + 5;
    // Each round skips blanks, ends at '?>', or reads a name of ASCII letters, spaces or '=', and
    // a quoted value; for <?xml version="1.0"?> start ends just past '>'.
    while (true) {
      while (p < xml.size() &&
             (xml[p] == ' ' || xml[p] == '\t' || xml[p] == '\r' || xml[p] == '\n')) {
        ++p;
      }
      if (xml.substr(p).starts_with("?>")) break;
      while (p < xml.size() &&
             ((xml[p] >= 'a' && xml[p] <= 'z') || (xml[p] >= 'A' && xml[p] <= 'Z'))) {
        ++p;
      }
      while (p < xml.size() && (xml[p] == ' ' || xml[p] == '=')) ++p;
      if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\'')) {
        ThrowMalformed(part, "its XML declaration is malformed");
      }
      // The value must close with the same quote and hold no '<', '>' or '?', so an unpaired quote
      // is refused here before liborcus sees it.
      const std::size_t close = xml.find(xml[p], p + 1);
      if (close == std::string_view::npos ||
          xml.substr(p, close - p).find_first_of("<>?") != std::string_view::npos) {
        ThrowMalformed(part, "its XML declaration is malformed");
      }
      p = close + 1;
    }
    start = p + 2;
  }
  // Any later '<?' is refused as a processing instruction.
  if (HoldsTagStart(xml, '?', start)) ThrowMalformed(part, "it holds a processing instruction");
  return start;
}

bool HoldsTagStart(std::string_view xml, char mark, std::size_t from) {
  // The search starts at from + 1, so at is at least 1 and at - 1 stays in range.
  for (std::size_t at = xml.find(mark, from + 1); at != std::string_view::npos;
       at = xml.find(mark, at + 1)) {
    if (xml[at - 1] == '<') return true;
  }
  return false;
}

void CheckEntities(std::string_view xml, std::string_view part) {
  // Each '&' needs a ';' within 12 characters, and the name between must be a predefined entity or
  // a decimal or hex reference: &#x20AC; passes, &nbsp; does not.
  for (std::size_t at = xml.find('&'); at != std::string_view::npos; at = xml.find('&', at + 1)) {
    const std::size_t end = xml.find(';', at);
    if (end == std::string_view::npos || end - at > 12) {
      ThrowMalformed(part, "an '&' starts no entity");
    }
    const std::string_view name = xml.substr(at + 1, end - at - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
      continue;
    }
    const bool hex = name.starts_with("#x") || name.starts_with("#X");
    // '#x' drops two characters and '#' one, so '&#;' and '&#x;' leave no digits and are refused.
    const std::string_view digits = name.substr(name.starts_with('#') ? (hex ? 2 : 1) : 0);
    const bool reference = name.starts_with('#') && !digits.empty() &&
                           digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                        : "0123456789") == std::string_view::npos;
    if (!reference) ThrowMalformed(part, "it refers to an entity it does not define");
  }
}

void ThrowCutShort(std::string_view part, std::string_view open_element, std::size_t size) {
  // A flat file's one document is named as such; a zip's parts by name.
  const std::string what =
      part == "the document" ? std::string(part) : "its part " + std::string(part);
  throw SourceError("it is cut short: " + what + " ends after " + std::to_string(size) + " bytes" +
                    (open_element.empty() ? std::string(" with no document in it")
                                          : " inside <" + std::string(open_element) + ">") +
                    ", before its document does. The download or copy did not finish: get the "
                    "file again");
}

void ThrowMalformed(std::string_view part, const char* why) {
  throw SourceError("it is damaged: its part " + std::string(part) + " is not well-formed XML (" +
                    why + ")");
}

}  // namespace price_list
