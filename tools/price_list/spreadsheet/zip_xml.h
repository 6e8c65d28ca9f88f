#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <orcus/sax_parser.hpp>
#include <string>
#include <string_view>
#include <vector>

// What the .xlsx and .ods readers share: a zip file's parts and their XML,
// both through liborcus.
namespace orcus {
class zip_archive;
class zip_archive_stream_blob;
}  // namespace orcus

namespace price_list {

class ZipParts {
 public:
  // Raises SourceError when `zip` is no zip file the reader can read.
  explicit ZipParts(std::string_view zip);
  ~ZipParts();
  ZipParts(const ZipParts&) = delete;
  ZipParts& operator=(const ZipParts&) = delete;

  bool Has(std::string_view name) const;
  // The part uncompressed; SourceError when it is missing or damaged, or
  // fails the checksum its zip directory gives for it (liborcus does not
  // check them: a flipped bit in a stored part would otherwise read as a
  // different value). It has room for ParseXml's guard after it.
  std::string Read(std::string_view name) const;

  struct Entry {
    std::uint32_t crc;
    std::uint32_t size;  // uncompressed
    std::uint32_t compressed_size;
    bool consistent;  // its local header agrees and it lies within the file
  };

 private:
  std::unique_ptr<orcus::zip_archive_stream_blob> stream_;
  std::unique_ptr<orcus::zip_archive> archive_;
  std::map<std::string, Entry, std::less<>> checksums_;  // by part name, from the directory
};

// A SAX handler's defaults, and the attributes of the element being opened
// (the parser gives them before start_element).
class XmlHandler {
 public:
  void doctype(const orcus::sax::doctype_declaration& /*unused*/) {}
  void start_declaration(std::string_view /*unused*/) {}
  void end_declaration(std::string_view /*unused*/) {}
  void start_element(const orcus::sax::parser_element& /*unused*/) { attributes_.clear(); }
  void end_element(const orcus::sax::parser_element& /*unused*/) {}
  void characters(std::string_view /*unused*/, bool /*unused*/) {}
  // A sheet's rows and cells carry many attributes no handler asks for:
  // each is kept as where it stands in the part, and made a string only
  // when asked for. A value the parser decoded (an entity in it) stands in
  // the parser's scratch buffer, so it is copied at once.
  void attribute(const orcus::sax::parser_attribute& a) {
    Attr& kept = attributes_.emplace_back(Attr{a.ns, a.name, a.value, {}, false});
    if (a.transient) {
      kept.text.assign(a.value);
      kept.made = true;
    }
  }

 protected:
  // The attribute `name` of the element being opened, with namespace prefix
  // `ns` ("" for any); nullptr when it has none. Derived handlers call
  // ClearAttributes at the end of their start_element.
  const std::string* Attribute(std::string_view name, std::string_view ns = {}) const {
    for (const Attr& a : attributes_) {
      if (a.name != name || (!ns.empty() && a.ns != ns)) continue;
      if (!a.made) {
        a.text.assign(a.value);
        a.made = true;
      }
      return &a.text;
    }
    return nullptr;
  }
  void ClearAttributes() { attributes_.clear(); }

 private:
  struct Attr {
    std::string_view ns, name, value;  // in the part's text
    mutable std::string text;          // the value, once asked for
    mutable bool made = false;
  };
  std::vector<Attr> attributes_;
};

// Runs liborcus's SAX parser over one part; malformed XML is a SourceError
// naming the part. Handlers see names without their namespace prefix.
template <class Handler>
void ParseXml(std::string xml, Handler& handler, std::string_view part);

void ThrowMalformed(std::string_view part, const char* why);

// Whether "<" followed by `mark` ('?', '!') stands in `xml` from `from` on:
// the marks are looked for, being rare in a part where '<' is everywhere.
bool HoldsTagStart(std::string_view xml, char mark, std::size_t from = 0);

// Where the document proper begins: past a byte-order mark and the XML
// declaration, which is checked here (liborcus 0.17 runs past the end of
// the text on a declaration whose quotes do not pair up). A processing
// instruction anywhere else is refused for the same reason: no spreadsheet
// program writes one in these parts.
std::size_t DocumentStart(std::string_view xml, std::string_view part);

// liborcus 0.17's SAX parser reads past the end of a text that ends inside
// a tag (it can step over the end and go on skipping blanks). It is given a
// copy followed by this: quotes to end any quoted value, and '<' where a
// name must start, so that it fails the parse within these bytes.
inline constexpr std::string_view kParserGuard =
    "<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"<'\"";

// Every '&' of a part must start one of XML's own entities or a character
// reference: liborcus drops the '&' of one it does not know ("X&e;X" would
// read as "Xe;X"), and spreadsheet parts define no others.
void CheckEntities(std::string_view xml, std::string_view part);

template <class Handler>
void ParseXml(std::string xml, Handler& handler, std::string_view part) {
  const std::size_t start = DocumentStart(xml, part);
  CheckEntities(std::string_view(xml).substr(start), part);
  const std::size_t size = xml.size();
  xml.append(kParserGuard);  // in the room ZipParts::Read leaves for it
  try {
    orcus::sax_parser<Handler> parser(xml.data() + start, size - start, handler);
    parser.parse();
  } catch (const orcus::parse_error& error) {
    ThrowMalformed(part, error.what());
  }
}

}  // namespace price_list
