// One worksheet of an Office Open XML workbook (.xlsx, .xlsm): the parts are
// found through the package's relationships, which may name them relatively
// ("worksheets/sheet1.xml", as spreadsheet programs write) or absolutely
// ("/xl/worksheets/sheet1.xml", as openpyxl and other libraries write), and
// text cells may be shared strings or inline strings.
#include <map>
#include <optional>

#include "base/two_halves.h"
#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "price_import/sources/spreadsheet/xlsx_halves.h"
#include "price_import/sources/spreadsheet/xlsx_handlers.h"
#include "price_import/sources/spreadsheet/zip_xml.h"

namespace price_list {

namespace {

using xlsx::ParseNumber;
using xlsx::parser_element;

// "xl/worksheets/sheet1.xml" for target "worksheets/sheet1.xml" of a part in
// "xl/"; an absolute target is taken from the package's root.
std::string ResolveTarget(std::string_view from_dir, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(from_dir) + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string resolved;
  for (const std::string& part : parts) resolved += (resolved.empty() ? "" : "/") + part;
  return resolved;
}

std::string DirectoryOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

struct Relationship {
  std::string id, type, target;  // target resolved to a part name
};

class RelationshipsHandler : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::string from_dir) : from_dir_(std::move(from_dir)) {}
  void start_element(const parser_element& e) {
    if (e.name == "Relationship") {
      const std::string* id = Attribute("Id");
      const std::string* type = Attribute("Type");
      const std::string* target = Attribute("Target");
      const std::string* mode = Attribute("TargetMode");
      if (id != nullptr && type != nullptr && target != nullptr &&
          (mode == nullptr || *mode != "External")) {
        found.push_back({*id, *type, ResolveTarget(from_dir_, *target)});
      }
    }
    ClearAttributes();
  }
  std::vector<Relationship> found;

 private:
  std::string from_dir_;
};

std::vector<Relationship> ReadRelationships(const ZipParts& zip, std::string_view part) {
  const std::string dir = DirectoryOf(part);
  const std::string name(part.substr(dir.size()));
  const std::string rels = dir + "_rels/" + name + ".rels";
  RelationshipsHandler handler(dir);
  if (zip.Has(rels)) ParseXml(zip.Read(rels), handler, rels);
  return std::move(handler.found);
}

const Relationship* OfType(const std::vector<Relationship>& all, std::string_view type_end) {
  for (const Relationship& r : all) {
    if (r.type.ends_with(type_end)) return &r;
  }
  return nullptr;
}

class WorkbookHandler : public XmlHandler {
 public:
  void start_element(const parser_element& e) {
    if (e.name == "sheet") {
      const std::string* name = Attribute("name");
      const std::string* id = Attribute("id", "r");
      if (name == nullptr || id == nullptr) Damaged("a sheet in its workbook has no name");
      names.push_back(*name);
      ids.push_back(*id);
    } else if (e.name == "workbookPr") {
      const std::string* system = Attribute("date1904");
      date1904 = system != nullptr && (*system == "1" || *system == "true");
    }
    ClearAttributes();
  }
  std::vector<std::string> names, ids;
  bool date1904 = false;
};

// Number formats by cell style (the s of a cell): the workbook's own codes
// by number, and the built-in ones.
class XlsxStylesHandler : public XmlHandler {
 public:
  void start_element(const parser_element& e) {
    if (e.name == "numFmt") {
      const std::string* id = Attribute("numFmtId");
      const std::string* code = Attribute("formatCode");
      const auto number = id != nullptr ? ParseNumber<int>(*id) : std::nullopt;
      if (number && code != nullptr) codes_[*number] = *code;
    } else if (e.name == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (e.name == "xf" && in_cell_xfs_) {
      const std::string* id = Attribute("numFmtId");
      format_ids_.push_back(id != nullptr ? ParseNumber<int>(*id).value_or(0) : 0);
    }
    ClearAttributes();
  }
  void end_element(const parser_element& e) {
    if (e.name == "cellXfs") in_cell_xfs_ = false;
  }
  std::vector<NumberFormat> Formats() const {
    std::vector<NumberFormat> formats;
    for (const int id : format_ids_) {
      const auto code = codes_.find(id);
      formats.push_back(code != codes_.end() ? ParseFormatCode(code->second) : BuiltinFormat(id));
    }
    return formats;
  }

 private:
  std::map<int, std::string> codes_;
  std::vector<int> format_ids_;
  bool in_cell_xfs_ = false;
};

}  // namespace

void ReadXlsxSheets(std::string_view zip_bytes, const SheetVisitor& visit,
                    std::size_t halves_from) {
  const ZipParts zip(zip_bytes);
  const std::vector<Relationship> package = ReadRelationships(zip, "");
  const Relationship* office = OfType(package, "/officeDocument");
  const std::string workbook_part = office != nullptr ? office->target : "xl/workbook.xml";
  // A binary workbook (.xlsb) keeps its parts as records, not XML.
  if (workbook_part.ends_with(".bin") || (!zip.Has(workbook_part) && zip.Has("xl/workbook.bin"))) {
    throw SourceError(
        "it is a binary workbook (.xlsb), which this program does not read: open it in the "
        "spreadsheet program, save it as an Excel workbook (.xlsx), and import that");
  }
  if (!zip.Has(workbook_part)) throw SourceError("it is a zip file but no .xlsx workbook");
  WorkbookHandler workbook;
  ParseXml(zip.Read(workbook_part), workbook, workbook_part);
  if (workbook.names.empty()) throw SourceError("it has no worksheet");
  const std::vector<Relationship> parts = ReadRelationships(zip, workbook_part);
  visit.names(workbook.names);

  std::optional<std::vector<NumberFormat>> formats;
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < workbook.names.size(); ++i) {
    const SheetAction action = visit.sheet(i);
    if (action == SheetAction::kStop) return;
    if (action == SheetAction::kSkip) continue;
    const Relationship* sheet = nullptr;
    for (const Relationship& r : parts) {
      if (r.id == workbook.ids[i]) sheet = &r;
    }
    if (sheet == nullptr || !sheet->type.ends_with("/worksheet")) {
      Damaged("sheet '" + workbook.names[i] + "' is not a worksheet it holds");
    }
    std::string sheet_text;
    if (formats) {
      sheet_text = zip.Read(sheet->target);
    } else {  // read once, for the first sheet that is read
      // Meanwhile that sheet is uncompressed and checked on a thread of its
      // own (through a zip reader of its own: one reads one part at a time):
      // the two are most of the work.
      base::BothAtOnce(
          [&] {
            XlsxStylesHandler styles;
            if (const Relationship* r = OfType(parts, "/styles")) {
              ParseXml(zip.Read(r->target), styles, r->target);
            }
            formats = styles.Formats();
            if (const Relationship* r = OfType(parts, "/sharedStrings")) {
              shared = xlsx::ReadSharedStrings(zip.Read(r->target), r->target, halves_from);
            }
          },
          [&] { sheet_text = ZipParts(zip_bytes).Read(sheet->target); });
    }
    xlsx::ReadSheet(std::move(sheet_text), sheet->target, shared, *formats, workbook.date1904,
                    visit, halves_from);
  }
}

}  // namespace price_list
