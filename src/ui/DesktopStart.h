// The desktop start of the program: the Qt application object, its names and the window services.
#pragma once

namespace lwb {

// Runs the desktop program and returns its exit code. Without a display it says so on standard error
// and returns 1.
int RunDesktop(int argc, char** argv);

}  // namespace lwb
