#include <QApplication>

#include "search_window/frm_search.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_platform.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  toolkit::qt::ConfigureApplication(application);
  toolkit::qt::QtPlatform platform;
  toolkit::qt::QtForm form(frmSearch::Design());
  frmSearch window(form);
  return toolkit::qt::Run(form);
}
