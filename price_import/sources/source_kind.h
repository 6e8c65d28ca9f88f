#pragma once

#include <string>

// What a source file is, told once from its first bytes, and the one place
// that knows the formats' signatures.
namespace price_list {

enum class SourceKind {
  kText,     // CSV, TSV (and anything not below, a pipe or standard input too)
  kAccess,   // Jet 3, Jet 4 or ACE
  kZip,      // .xlsx or .ods (which of the two, its parts tell)
  kFlatOds,  // .fods: an OpenDocument spreadsheet written as one XML file
  kXls,      // a compound file: Excel 97-2003
};

// Raises SourceError for a file named as one of the binary formats (.mdb,
// .xlsx, .xls, ...) without its signature: damaged, or misnamed; read as
// text it would only give a puzzling message.
SourceKind DetectSourceKind(const std::string& path);

}  // namespace price_list
