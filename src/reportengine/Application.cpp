#include "reportengine/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>

namespace lwb::report {

bool EnsureApplication() {
  if (!QCoreApplication::instance()) {
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!display && std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "larkspur-workbook";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
    (void)app;
  }
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace lwb::report

// Leak checking (sanitizer builds): the font configuration library keeps a few blocks of its own to
// the end of the process once fonts are used; they are not ours to free. Every program that uses
// the report engine's fonts goes through EnsureApplication or links this file with it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
