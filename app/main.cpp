#include <QApplication>
#include <cstring>
#include <iostream>

#include "search_window/frm_search.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_platform.h"

namespace {

constexpr const char* kUsage =
    "usage: corvanta-search [--help | --version]\n"
    "Opens the parts price-list lookup on Products.mdb beside the program.\n"
    "Load a supplier's price list into it with corvanta-import (see\n"
    "corvanta-import --help and man corvanta-search for the keys and the\n"
    "pattern characters a search takes).\n";

// The command line a terminal user expects, answered before any window:
// --help and --version on standard output, anything else an error.
int Arguments(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "corvanta-search " CORVANTA_VERSION "\n";
      return 0;
    }
    // Qt's own options (-platform, -style, ...) are left to Qt.
    if (std::strncmp(argv[i], "--", 2) == 0) {
      std::cerr << "corvanta-search: unknown option " << argv[i] << "\n" << kUsage;
      return 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int done = Arguments(argc, argv); done >= 0) return done;
  QApplication application(argc, argv);
  toolkit::qt::ConfigureApplication(application);
  toolkit::qt::QtPlatform platform;
  toolkit::qt::QtForm form(frmSearch::Design());
  frmSearch window(form);
  return toolkit::qt::Run(form);
}
