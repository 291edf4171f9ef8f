// The desktop start of the program: the Qt application object, the application object `LWBBase`, the
// forms, the event loop, and the order in which they end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lwb {

class DesktopDialogs;
namespace platform {
class UiServices;
}

// Runs the desktop program and returns its exit code. Without a display it says so on standard error
// and returns 1.
int RunDesktop(int argc, char** argv);

// The desktop program inside a running QApplication: `args` is the program path and the arguments.
// Starts the application object, makes the forms, shows the main window and, when `runLoop`, runs the
// event loop until the window has closed. Messages go through `ui`, choosers and modal dialogs through
// `dialogs`. Returns the exit code: 0, or 1 when start-up failed (after its message).
int RunDesktopProgram(platform::UiServices& ui, DesktopDialogs& dialogs, const std::vector<std::string>& args,
                      bool runLoop = true);

// Runs `body` and returns its result. An exception that escapes it is shown in a message box and
// gives 1: start-up that failed never ends as a success.
int RunGuarded(platform::UiServices& ui, const std::function<int()>& body);

// The one guard around every command: delivers one event (`deliver`, which returns whether it was
// handled). An exception that escapes the event's handler (memory that cannot be had, a failure no
// command expected) ends only that command: it is shown in a message box (and on standard error) and
// the program goes on with the study it had. No exception ever leaves an event handler.
bool DeliverGuarded(platform::UiServices* ui, const std::function<bool()>& deliver);

}  // namespace lwb
