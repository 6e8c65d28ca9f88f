#pragma once

#include <memory>
#include <string>

#include "price_import/sources/price_list_source.h"

namespace price_list {

// A text, a spreadsheet or an Access file, by the file's first bytes
// (source_kind.h). An Access file refuses the options that choose a table's
// columns or rows: its table is read by its column names.
std::unique_ptr<PriceListSource> OpenSource(const std::string& path,
                                            const SourceOptions& options = {});

}  // namespace price_list
