/*
 * Looks at the first bytes of a regular file to choose how the source is read. Standard input,
 * pipes and paths that cannot be stat'd are called text without being opened. Otherwise up to 4096
 * bytes are read and tested in order: the Access signature, a zip local header, the compound-file
 * signature, then an XML prolog naming office:document. Bytes matching none of these in a file
 * named with a binary format's extension raise SourceError instead of falling through to text.
 */
#include "price_import/sources/source_kind.h"

#include <string_view>

#include "price_import/sources/source_error.h"
#include "product_db/access_file.h"
#include "product_db/platform_file.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZipLocalHeader = "PK\x03\x04";

}  // namespace

SourceKind DetectSourceKind(const std::string& path) {
  // Only a regular file is looked at before it is read: the first bytes of a
  // pipe, once looked at, would be gone.
  product_db::platform::FileStat stat;
  if (path == "-" || !product_db::platform::PathStat(path, stat) || !stat.regular) {
    return SourceKind::kText;  // (reading it says what is wrong)
  }
  const product_db::platform::ReadOnlyFile file(path);
  if (file.Failure() != product_db::platform::OpenFailure::kNone) {
    throw SourceError("cannot open the file");
  }
  std::string head(4096, '\0');
  const long long got = file.ReadAt(head.data(), head.size(), 0);
  // A failed read (negative count) or a short file leaves a shorter or empty head, so every
  // starts_with test below simply fails.
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (product_db::IsAccessSignature(head)) return SourceKind::kAccess;
  if (head.starts_with(kZipLocalHeader)) return SourceKind::kZip;
  if (head.starts_with(kCompoundFile)) return SourceKind::kXls;
  // office:document may sit anywhere in the 4096 bytes read, not only right after the prolog.
  if (head.starts_with("<?xml") && head.find("office:document") != std::string::npos) {
    return SourceKind::kFlatOds;
  }
  // Lowered first, so "PRICES.XLSX" is caught like "prices.xlsx"; .csv and other names go on as
  // text.
  const std::string lower = text::AsciiLower(path);
  for (const char* extension : {".mdb", ".accdb", ".xlsx", ".xlsm", ".ods", ".fods", ".xls"}) {
    if (lower.ends_with(extension)) {
      throw SourceError(std::string("cannot read this file: it is damaged or not what its name (") +
                        extension + ") says: its first bytes are not those of such a file");
    }
  }
  return SourceKind::kText;
}

}  // namespace price_list
