#pragma once

#include <memory>

#include "price_import/sources/price_list_source.h"

// The prices of a text source (a CSV) are typed, as a person reads them in
// the supplier's language: "1.231,92" in Germany, "1,231.92" in the US.
// They are read as numbers (price_text.h) with the decimal separator the
// file uses, given (--decimal) or told by its prices, and stored as a
// spreadsheet's are, "1231.92": the same list as a CSV and as a workbook
// gives the same rows.
namespace price_list {

// `source` with its prices so read. Until a price tells the separator,
// rows whose prices could be read either way ("1.234") wait; a list where
// none tells is refused, asking which it is. A price written with the other
// separator than the rest makes its row bad; a price that is no number
// ("on request") is kept as it is.
std::unique_ptr<PriceListSource> ReadTypedPrices(std::unique_ptr<PriceListSource> source,
                                                 char decimal);

}  // namespace price_list
