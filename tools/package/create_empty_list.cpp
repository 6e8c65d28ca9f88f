// create-empty-list PATH
//
// The empty price list a package installs beside the program, made with the
// program's own creation code; readable by every user.
#include <sys/stat.h>

#include <cstdio>

#include "base/runtime_error.h"
#include "product_db/create_db.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: create-empty-list PATH\n");
    return 2;
  }
  std::remove(argv[1]);
  try {
    product_db::CreateEmptyProductsFile(argv[1]);
  } catch (const base::RuntimeError& error) {
    std::fprintf(stderr, "%ld %s\n", error.Number(), error.Description().c_str());
    return 1;
  }
  return ::chmod(argv[1], 0644) == 0 ? 0 : 1;
}
