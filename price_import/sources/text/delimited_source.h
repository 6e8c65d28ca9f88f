#pragma once

#include <memory>
#include <string>

#include "price_import/sources/price_list_source.h"

namespace price_list {

// A CSV or TSV text (already read in full; "-" for standard input).
std::unique_ptr<PriceListSource> OpenDelimitedSource(const std::string& path,
                                                     const SourceOptions& options = {});

}  // namespace price_list
