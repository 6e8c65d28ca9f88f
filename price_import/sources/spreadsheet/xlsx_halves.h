#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"

// An .xlsx's shared texts and sheets, a large one read in two halves at
// once (xlsx_halves.cpp).
namespace price_list::xlsx {

// The texts of the shared-strings part `part`, its XML `xml`; a part of
// `halves_from` bytes or more is read in two halves at once where it can be
// cut so that the halves read as the whole does.
std::vector<std::string> ReadSharedStrings(std::string xml, const std::string& part,
                                           std::size_t halves_from);

// The rows of the sheet part `part`, its XML `xml`, handed to `visit` in
// order; a sheet of `halves_from` bytes or more is read in two halves at
// once where it can be cut between two rows.
void ReadSheet(std::string xml, const std::string& part, const std::vector<std::string>& shared,
               const std::vector<NumberFormat>& formats, bool date1904, const SheetVisitor& visit,
               std::size_t halves_from);

}  // namespace price_list::xlsx
