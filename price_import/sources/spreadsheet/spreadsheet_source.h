#pragma once

#include <memory>
#include <string>

#include "price_import/sources/price_list_source.h"

namespace price_list {

class FrameWriter;

// The chosen sheet of a spreadsheet (.xlsx, .ods, .fods, .xls), read in a
// limited child process like an Access file; its header is found as a
// text's is.
std::unique_ptr<PriceListSource> OpenSpreadsheetSource(const std::string& path, SourceKind kind,
                                                       const SourceOptions& options);
// What the reader child does for a spreadsheet (reader_process.h): the
// chosen sheet's rows as records, each cell a value, a problem or nothing.
void ReadSheetRecords(const std::string& path, SourceKind kind, const SourceOptions& options,
                      FrameWriter& out);
// A spreadsheet, as the reader's messages name it.
inline constexpr const char* kSpreadsheetWhat = "a spreadsheet";

}  // namespace price_list
