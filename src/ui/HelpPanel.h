// The help panel's topic: the change log (complete or since a version) and the quality-meter help in
// the window's floating help panel. The window owns one; its handlers call it.
#pragma once

#include <QString>
#include <string>

#include "ui/ChangeLogView.h"

namespace lwb {

class DesktopDialogs;
class FloatingPanel;
struct WebAddresses;

class HelpPanel {
 public:
  // `controls.Panel` is `panel`. `changeLogFile` is the program's "change_log.txt"; the closing line of
  // the change log names `addresses.Website` as it stands when the log is shown.
  HelpPanel(FloatingPanel& panel, const HelpPanelControls& controls, std::string changeLogFile,
            const WebAddresses& addresses);

  // Fills the panel with the change log since `sinceVersion` (empty or "All versions": the complete
  // log) and brings it to the front. While one fill runs, another does nothing.
  void ShowChangeLog(const std::string& sinceVersion);
  // The version chosen in the versions combo.
  std::string ChosenVersion() const;
  // The quality meters' help in the panel, without the versions combo.
  void ShowMeterHelp();
  // Prints the text under its title on the default printer, without a dialog.
  void Print(DesktopDialogs& desktop) const;

  // Set while the change log is being filled: the re-entry guard of ShowChangeLog.
  bool ChangeLogBusy = false;

 private:
  void Show();

  FloatingPanel& panel_;
  HelpPanelControls controls_;
  std::string changeLogFile_;
  const WebAddresses& addresses_;
};

}  // namespace lwb
