#include "ui/DesktopStart.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/Version.h"
#include "ui/QtUiServices.h"

namespace lwb {

namespace {

// True when Qt has somewhere to show windows: a chosen platform plugin or an X11/Wayland display.
bool HaveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

int RunDesktop(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "Larkspur Workbook needs a display for its window (set DISPLAY or WAYLAND_DISPLAY); "
                 "batch runs work without one.\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Larkspur Workbook");
  QApplication::setOrganizationName("LarkspurWorkbook");
  QApplication::setApplicationVersion(version::kText);
  QtUiServices ui;
  // The main window is not built yet: the desktop program says so and ends.
  std::printf("Larkspur Workbook %s%s: the main window is not available in this version.\n", version::kText,
              version::kIsBeta ? " (pre-release)" : "");
  return 0;
}

}  // namespace lwb
