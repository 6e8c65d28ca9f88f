#pragma once

#include <optional>
#include <string>

#include "price_import/sources/price_list_source.h"

// The rules every row of every source goes through before it is stored.
namespace price_list {

// Turns each run of line breaks (CR, LF, CR LF) inside a value into one
// blank: a description typed on two lines of a cell is one line of the list
// and of what Copy pastes. Returns how many values it changed.
int JoinLines(SourceRow& row);

// Removes blanks (spaces and tabs) around the part number and the price: a
// part number " AB-2001 " would never be found by a search for AB-200.
// Returns how many of the two values it changed.
int TrimBlanks(SourceRow& row);

// What is wrong with a row for the schema of table Product, naming the
// field: no part number, a control character, or a text longer than its
// column holds (counted in characters). nullopt for a good row.
std::optional<std::string> RowProblem(const SourceRow& row);

}  // namespace price_list
