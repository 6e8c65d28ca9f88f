#pragma once

#include <string>

// Creating the product database file when it is missing.
namespace product_db {

// Creates the file at `path` holding the empty table Product (the schema of
// product_schema.h), or raises the engine's error. Nothing is ever written at
// `path` unless the whole file is ready: it is built under a temporary name in
// the same folder and linked into place only if nothing (not even a dangling
// link) stands there by then. On failure the temporary file is removed.
void CreateEmptyProductsFile(const std::string& path);

}  // namespace product_db
