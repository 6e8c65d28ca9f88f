/*
 * Wraps the engine's file creation. A base::RuntimeError becomes a critical message box and a
 * false result, and any other exception passes through to the caller.
 */
#include "search_window/create_products_db.h"

#include "base/runtime_error.h"
#include "product_db/create_db.h"
#include "toolkit/platform.h"

// NOLINTBEGIN(readability-identifier-naming)
bool CreateProductsDB(const std::string& path) {
  try {
    product_db::CreateEmptyProductsFile(path);
    return true;
  } catch (const base::RuntimeError& error) {
    toolkit::MsgBox(std::to_string(error.Number()) + "\r\n\r\n" + error.Description(),
                    toolkit::kMsgBoxCritical);
    return false;
  }
}
// NOLINTEND(readability-identifier-naming)
