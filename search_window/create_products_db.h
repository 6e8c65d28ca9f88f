#pragma once

#include <string>

// The window's creation of a missing price list: the engine's creation, with
// its failure told in a message box.
// NOLINTBEGIN(readability-identifier-naming)

// Creates the file; on failure shows the error's number, two line breaks and
// its description in a critical message box and returns false.
bool CreateProductsDB(const std::string& path);

// NOLINTEND(readability-identifier-naming)
