// The main of every test program: a QApplication on the offscreen platform
// (unless a test run chose a real display) configured as the program's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "toolkit/qt/qt_platform.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  toolkit::qt::ConfigureApplication(application);
  return RUN_ALL_TESTS();
}
