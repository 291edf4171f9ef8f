/*
 * Fills the window's floating help panel with either the change-log view built from the change-log
 * file or the quality-meter help, then shows and raises that panel. Print sends the current text
 * and title to the desktop printer.
 */
#include "ui/HelpPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QTextEdit>

#include "ui/ChangeLog.h"
#include "ui/UpdateCheck.h"
#include "views/FrameDataOverview.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

HelpPanel::HelpPanel(FloatingPanel& panel, const HelpPanelControls& controls, std::string changeLogFile,
                     const WebAddresses& addresses)
    : panel_(panel), controls_(controls), changeLogFile_(std::move(changeLogFile)), addresses_(addresses) {}

void HelpPanel::ShowChangeLog(const std::string& sinceVersion) {
  // A call made while a fill is running returns at once. ChangeLogBusy is public, so callers can
  // test it too.
  if (ChangeLogBusy) return;
  ChangeLogBusy = true;
  // The file's lines are read afresh on every call, so a changed file shows on the next call.
  const changelog::View view =
      changelog::BuildView(changelog::ReadLines(changeLogFile_), sinceVersion, addresses_.Website);
  FillHelpPanel(controls_, view);
  panel_.SetCaption(QString::fromStdString(view.Caption));
  Show();
  ChangeLogBusy = false;
}

std::string HelpPanel::ChosenVersion() const { return controls_.Versions->currentText().toStdString(); }

void HelpPanel::ShowMeterHelp() {
  panel_.SetCaption(QStringLiteral("Help"));
  controls_.Title->setText(QStringLiteral("Quality meters"));
  controls_.Versions->hide();
  controls_.ChangesSince->hide();
  WriteMeterHelp(*controls_.Text);
  Show();
}

void HelpPanel::Print(DesktopDialogs& desktop) const {
  desktop.PrintText(*controls_.Text, controls_.Title->text());
}

void HelpPanel::Show() {
  panel_.show();
  panel_.raise();
}

}  // namespace lwb
