#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "product_db/indexed_table.h"

namespace product_db {

// The rows of `table` in ORDER BY PartNumber order: the rows without a part
// number first, in the table's order, then the others by key (indexed_table.h),
// equal keys in the table's order. nullopt when `proceed` (asked now and
// then, from either of two threads) says to stop.
//
// A list that is in order already is seen as such and left so. Otherwise the
// keys' first eight bytes sort the rows, sixteen ranges of them one after
// another (two at a time), so that what the sort needs beside the order
// itself is a byte a row and a sixteenth of the rows' eight-byte heads: at
// ten million parts, about 40 MB where heads for every row took 230 MB. The
// ranges are cut where a sample of the heads says a sixteenth of the rows
// ends; rows with equal heads are always in the same range, and are put in
// order by the rest of their keys.
std::optional<std::vector<std::uint32_t>> PartOrder(const IndexedTable& table,
                                                    const std::function<bool()>& proceed);

}  // namespace product_db
