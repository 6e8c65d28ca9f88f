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
// rows are sorted by their keys' first sixteen bytes, read as the rows are
// walked in order (a key read on its own costs a few cache misses), eight
// ranges of keys one after another, each half of the table's rows of a range
// on a thread of its own, then merged: what the sort needs beside the order
// itself is a byte a row and the first bytes of an eighth of the rows, at
// ten million parts about 40 MB where heads for every row took 230 MB. The
// ranges are cut where a sample of the keys' first eight bytes says an
// eighth of the rows ends; rows with equal first bytes are always in the
// same range. The few keys still equal after sixteen bytes are put in order
// by the rest.
std::optional<std::vector<std::uint32_t>> PartOrder(const IndexedTable& table,
                                                    const std::function<bool()>& proceed);

}  // namespace product_db
