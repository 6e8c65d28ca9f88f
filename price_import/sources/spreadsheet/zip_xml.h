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

// liborcus's SAX parser calls its handler's methods by these names.
// NOLINTBEGIN(readability-identifier-naming)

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

// A part that ends before its document does: the file was cut short (an
// interrupted download or copy). liborcus takes a text that stops between
// two tags for a whole document, so the elements still open are counted.
[[noreturn]] void ThrowCutShort(std::string_view part, std::string_view open_element,
                                std::size_t size);

// Passes every event on to `Handler`, keeping the elements still open.
template <class Handler>
class OpenElements {
 public:
  explicit OpenElements(Handler& handler) : handler_(handler) {}
  void doctype(const orcus::sax::doctype_declaration& d) { handler_.doctype(d); }
  void start_declaration(std::string_view name) { handler_.start_declaration(name); }
  void end_declaration(std::string_view name) { handler_.end_declaration(name); }
  void start_element(const orcus::sax::parser_element& element) {
    open_.push_back(element.name);
    seen_root_ = true;
    handler_.start_element(element);
  }
  void end_element(const orcus::sax::parser_element& element) {
    if (!open_.empty()) open_.pop_back();
    handler_.end_element(element);
  }
  void characters(std::string_view value, bool transient) { handler_.characters(value, transient); }
  void attribute(const orcus::sax::parser_attribute& a) { handler_.attribute(a); }

  // The innermost element not closed ("" when the document closed).
  std::string_view Innermost() const { return open_.empty() ? std::string_view() : open_.back(); }
  bool Closed() const { return seen_root_ && open_.empty(); }

 private:
  Handler& handler_;
  std::vector<std::string_view> open_;  // names in the part's text
  bool seen_root_ = false;
};

// NOLINTEND(readability-identifier-naming)

template <class Handler>
void ParseXml(std::string xml, Handler& handler, std::string_view part) {
  const std::size_t start = DocumentStart(xml, part);
  CheckEntities(std::string_view(xml).substr(start), part);
  const std::size_t size = xml.size();
  xml.append(kParserGuard);  // in the room ZipParts::Read leaves for it
  OpenElements<Handler> watched(handler);
  try {
    orcus::sax_parser<OpenElements<Handler>> parser(xml.data() + start, size - start, watched);
    parser.parse();
  } catch (const orcus::parse_error& error) {
    ThrowMalformed(part, error.what());
  }
  if (!watched.Closed()) ThrowCutShort(part, watched.Innermost(), size);
}

}  // namespace price_list
