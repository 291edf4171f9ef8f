// A Qt application for code that may run without one (batch runs, tests): fonts and painting need a
// QGuiApplication, the preview and the print dialog a QApplication.
#pragma once

namespace lwb::report {

// Creates a QApplication that lives until the process ends, unless one exists already. Without a
// display (no DISPLAY or WAYLAND_DISPLAY) and no QT_QPA_PLATFORM chosen, it uses the "offscreen"
// platform. Returns true when a display is available for windows (false on "offscreen" or "minimal").
bool EnsureApplication();

}  // namespace lwb::report
