// The one QApplication of the ui test program (offscreen platform unless one is chosen).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace lwb::testing {

inline QApplication& UiApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace lwb::testing
