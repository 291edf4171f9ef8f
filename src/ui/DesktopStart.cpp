#include "ui/DesktopStart.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <new>

#include "device/LWBBase.h"
#include "export/Exports.h"
#include "platform/Version.h"
#include "ui/CallQueuePump.h"
#include "ui/DesktopForms.h"
#include "ui/MainForm.h"
#include "ui/ProgramIcon.h"
#include "ui/QtUiServices.h"
#include "widgets/DesktopDialogs.h"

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

// The program's application object: every event reaches its handler through DeliverGuarded.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  void SetUi(platform::UiServices* ui) { ui_ = ui; }
  bool notify(QObject* receiver, QEvent* event) override {
    return DeliverGuarded(ui_, [&] { return QApplication::notify(receiver, event); });
  }

 private:
  platform::UiServices* ui_ = nullptr;
};

}  // namespace

bool DeliverGuarded(platform::UiServices* ui, const std::function<bool()>& deliver) {
  std::string reason;
  try {
    return deliver();
  } catch (const std::bad_alloc&) {
    reason = "There is not enough memory for it.";
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "An unexpected error stopped it.";
  }
  const std::string message = "The last command could not be finished.\n\n" + reason +
                              "\n\nThe program goes on with the data it had before the command.";
  std::fprintf(stderr, "larkspur-workbook: %s\n", reason.c_str());
  // A failure while the message itself is shown is only written to standard error.
  static bool showing = false;
  if (ui && !showing) {
    showing = true;
    try {
      ui->ShowMessage(message, "Larkspur Workbook", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    } catch (...) {
    }
    showing = false;
  }
  return false;
}

int RunGuarded(platform::UiServices& ui, const std::function<int()>& body) {
  std::string message;
  try {
    return body();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "An unexpected error stopped the program.";
  }
  if (message.empty()) message = "An unexpected error stopped the program.";
  std::fprintf(stderr, "larkspur-workbook: %s\n", message.c_str());
  ui.ShowMessage(message, "Larkspur Workbook", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  return 1;
}

int RunDesktopProgram(platform::UiServices& ui, DesktopDialogs& dialogs, const std::vector<std::string>& args,
                      bool runLoop) {
  // Random values drawn later (new scheme IDs) differ between runs.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Declared before the application object, so that on every way out the application object (which
  // stops a running connection and may still report to the window) ends first, then the forms.
  std::unique_ptr<DesktopForms> forms;
  auto base = std::make_unique<LWBBase>(&ui);
  // Watches the application object's call queue: declared after it, so that it stops first.
  std::unique_ptr<CallQueuePump> pump;
  auto* qtUi = dynamic_cast<QtUiServices*>(&ui);
  struct PumpReset {
    QtUiServices* ui;
    ~PumpReset() {
      if (ui) ui->SetExtraPump(nullptr);
    }
  } pumpReset{qtUi};
  if (qtUi) qtUi->SetExtraPump([&base] {
      if (base) base->Queue().Drain();
    });
  if (base->Startup(version::kText, version::kIsBeta, args) != kStartupOk) {
    if (!base->StartupError().empty()) std::fprintf(stderr, "larkspur-workbook: %s\n", base->StartupError().c_str());
    return 1;
  }
  base->SetExports(std::make_unique<Exports>());
  pump = std::make_unique<CallQueuePump>(base->Queue());
  forms = std::make_unique<DesktopForms>(*base, ui, dialogs);
  if (qtUi) qtUi->SetParent(forms->MainForm.get());
  auto* qtDialogs = dynamic_cast<QtDesktopDialogs*>(&dialogs);
  if (qtDialogs) qtDialogs->SetParent(forms->MainForm.get());
  forms->MainForm->show();
  if (runLoop) QApplication::exec();
  pump.reset();
  base.reset();
  if (qtUi) qtUi->SetParent(nullptr);
  if (qtDialogs) qtDialogs->SetParent(nullptr);
  return 0;
}

int RunDesktop(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "Larkspur Workbook needs a display for its window (set DISPLAY or WAYLAND_DISPLAY); "
                 "batch runs work without one.\n");
    return 1;
  }
  GuardedApplication app(argc, argv);
  QApplication::setApplicationName("Larkspur Workbook");
  QApplication::setOrganizationName("LarkspurWorkbook");
  QApplication::setApplicationVersion(version::kText);
  QApplication::setDesktopFileName("larkspur-workbook");
  QApplication::setWindowIcon(ProgramIcon());
  QtUiServices ui;
  QtDesktopDialogs dialogs;
  app.SetUi(&ui);
  const std::vector<std::string> args(argv, argv + argc);
  const int code = RunGuarded(ui, [&] { return RunDesktopProgram(ui, dialogs, args); });
  app.SetUi(nullptr);
  return code;
}

}  // namespace lwb
