#include "tools/price_list/price_list_source.h"

namespace price_list {

// The import on Windows reads no Access file: the library the Linux import
// reads them with (mdbtools) is not built for Windows. Access, which every
// such file comes from, writes the formats it does read.
std::unique_ptr<PriceListSource> OpenAccessSource(const std::string& /*path*/) {
  throw SourceError(
      "it is an Access database, which corvanta-import cannot read on Windows. Open it in "
      "Microsoft Access, export table Product as an Excel workbook (.xlsx) or as a text file "
      "(.csv), and import that file instead");
}

}  // namespace price_list
