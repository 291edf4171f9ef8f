// The device panels as widgets: their texts, what filling them shows, the password options, the
// simulator's table editor and the password dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "ui/DeviceFrames.h"
#include "ui/DeviceTestSupport.h"
#include "ui/PasswordForm.h"
#include "ui/UiTestApp.h"
#include "widgets/DesktopDialogs.h"

namespace lwb {
namespace {

using lwb::testing::UiApp;
using lwb::testing::UnitStudy;

// The fill colour the frames set on a label, read from its palette's Window role.
QColor Background(const QLabel* label) {
  return label->palette().color(QPalette::Window);
}

TEST(DeviceFrames, NotConnectedAndGenericDeviceTexts) {
  UiApp();
  TFrameNotConnected nc;
  EXPECT_EQ(nc.Label1->text(),
            "Make sure you have a counter plugged in to your computer and click on the \"Auto-Detect\" button "
            "below, or choose your com port and click on \"Connect\".");
  // The time-out title already holds its text but starts hidden. The advanced button is both
  // hidden and disabled.
  EXPECT_EQ(nc.LabelTitle->text(), "Operator Timed Out");
  EXPECT_TRUE(nc.LabelTitle->isHidden());
  EXPECT_EQ(nc.ButtonScan->text(), "Auto-Detect");
  EXPECT_EQ(nc.ButtonConnect->text(), "Connect");
  EXPECT_TRUE(nc.ButtonAdvanced->isHidden());
  EXPECT_FALSE(nc.ButtonAdvanced->isEnabled());

  TFrameGenericDevice gd;
  EXPECT_EQ(gd.PanelNote->textFormat(), Qt::RichText);
  EXPECT_TRUE(gd.PanelNote->text().contains("firmware.   If your device has a firmware update  available  you"));
  // The panel note is rich text, but the unit ID is plain, so markup in an ID is shown literally,
  // as the next test checks.
  EXPECT_EQ(gd.FrameGenericUnitInfo1->StaticTextUnitID->textFormat(), Qt::PlainText);
  EXPECT_TRUE(gd.FrameGenericUnitInfo1->StaticTextUnitMode->isHidden());
  EXPECT_EQ(gd.FrameGenericUnitInfo1->LabelConnectionDateTime->text(), "Connection Dates/Times");
}

TEST(DeviceFrames, AutomaticCounterShowsFiguresChecksAndHints) {
  UiApp();
  TFrameAutomaticCounter frame;
  auto unit = UnitStudy(5);
  std::strcpy(unit->Header.UnitId, "<i>North</i>");
  unit->Status.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
  unit->Status.FlashPageSize = 528;
  unit->Status.FlashPageCount = 4096;
  // One page more than the unit has makes 4097/4096. That is just over 100% and is shown as
  // "101%", while the progress bar stays capped at 100. 528 × 4096 = 2,162,688 bytes, about 2.06
  // binary megabytes, shown as "2.1MB" for both used and total.
  unit->Status.FlashPagesUsed = 4097;
  unit->Status.StudyStartValid = 1;
  unit->Status.StudyStart = {0, 0, 0, 1, 1, 2011};
  unit->Status.ClockValid = 1;
  unit->Status.Clock = {0, 30, 24, 2, 1, 2026};
  // DecideDeviceInfo works out the figures, colours and hints, and Show only applies them to the
  // widgets.
  frame.Show(DecideDeviceInfo(*unit, {}));
  EXPECT_EQ(frame.StaticTextMemoryUsage->text(), "101%");
  EXPECT_EQ(Background(frame.StaticTextMemoryUsage), QColor(Qt::red));
  EXPECT_TRUE(frame.StaticTextMemoryUsage->toolTip().startsWith("The memory usage is out of the valid range!"));
  EXPECT_EQ(frame.ProgressBarMemoryUsage->value(), 100);
  EXPECT_EQ(frame.LabelMemoryUsageText->text(), "2.1MB of 2.1MB");
  EXPECT_FALSE(frame.StaticTextStartDate->isHidden());
  EXPECT_EQ(Background(frame.StaticTextStartDate), QColor(Qt::red));
  EXPECT_EQ(frame.StaticTextStartTime->text(), "00:00");
  const TFrameGenericUnitInfo* info = frame.FrameGenericUnitInfo1;
  EXPECT_EQ(info->StaticTextUnitID->text(), "<i>North</i>");
  EXPECT_EQ(info->StaticTextUnitModel->text(), "Dunlin 6300");
  EXPECT_EQ(Background(info->StaticTextUnitDate), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(info->StaticTextUnitDate->toolTip().isEmpty());
  EXPECT_EQ(Background(info->StaticTextUnitTime), QColor(Qt::red));
  EXPECT_TRUE(info->StaticTextUnitTime->toolTip().startsWith("This is not a valid time."));

  // A sound unit read next: silver, no hints; no start and no clock hide their lines.
  unit->Status.FlashPagesUsed = 0;
  unit->Status.StudyStartValid = 0;
  unit->Status.ClockValid = 0;
  frame.Show(DecideDeviceInfo(*unit, {}));
  EXPECT_EQ(frame.StaticTextMemoryUsage->text(), "0%");
  EXPECT_EQ(Background(frame.StaticTextMemoryUsage), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(frame.StaticTextMemoryUsage->toolTip().isEmpty());
  EXPECT_TRUE(frame.StaticTextStartDate->isHidden());
  EXPECT_TRUE(frame.LabelStartTime->isHidden());
  EXPECT_TRUE(info->StaticTextUnitDate->isHidden());
  EXPECT_TRUE(info->LabelUnitDateTime->isHidden());
}

TEST(DeviceFrames, ConfigurationPasswordOptionsFollowTheUsersChoiceOnly) {
  UiApp();
  TFrameAutomaticCounterConfiguration frame;
  // The frame is shown so that isVisible reflects the frame's own hiding. A widget that was never
  // shown is never visible.
  frame.show();
  EXPECT_FALSE(frame.AdvPanelPasswords->isVisible());
  EXPECT_FALSE(frame.EditDwell->isVisible());

  auto unit = UnitStudy(8);
  unit->Status.UnitDwell = 45;
  unit->PasswordsEnabled = 1;
  frame.ShowUnitOptions(DecideDeviceInfo(*unit, {}));
  EXPECT_TRUE(frame.AdvPanelPasswords->isVisible());
  EXPECT_TRUE(frame.EditDwell->isVisible());
  EXPECT_EQ(frame.EditDwell->text(), "45");
  EXPECT_EQ(frame.LabelPasswordStatus->text(), "Enabled");
  // Four options are offered, and the default leaves the passwords alone without showing the entry
  // panel.
  EXPECT_EQ(frame.ComboBoxPasswordOptions->count(), 4);
  EXPECT_EQ(frame.ComboBoxPasswordOptions->currentText(), "Leave passwords unchanged");
  EXPECT_FALSE(frame.LabelPasswordHelp->isVisible());
  EXPECT_FALSE(frame.AdvPanelPasswordEntry->isVisible());

  // Selecting from code changes nothing; the user's choice does.
  frame.ComboBoxPasswordOptions->setCurrentIndex(2);
  EXPECT_FALSE(frame.AdvPanelPasswordEntry->isVisible());
  emit frame.ComboBoxPasswordOptions->activated(2);
  EXPECT_EQ(frame.ChosenPasswordOption(), PasswordOption::ChangeAdmin);
  EXPECT_TRUE(frame.AdvPanelPasswordEntry->isVisible());
  EXPECT_FALSE(frame.EditWorkingPassword->isVisible());
  EXPECT_TRUE(frame.EditAdminPassword->isVisible());
  EXPECT_TRUE(frame.LabelPasswordHelp->text().startsWith("Enter you new admin password below."));
  frame.ComboBoxPasswordOptions->setCurrentIndex(1);
  emit frame.ComboBoxPasswordOptions->activated(1);
  EXPECT_TRUE(frame.EditWorkingPassword->isVisible());
  EXPECT_FALSE(frame.EditAdminPassword->isVisible());

  // A unit without passwords or dwell hides both again.
  frame.HideUnitOptions();
  frame.ShowUnitOptions(DecideDeviceInfo(*UnitStudy(2), {}));
  EXPECT_FALSE(frame.AdvPanelPasswords->isVisible());
  EXPECT_FALSE(frame.LabelDwellNotes->isVisible());
}

TEST(DeviceFrames, SimulatorTablesShowTheUnitsTables) {
  UiApp();
  TFrameHPGTables frame;
  // Column 0 of each grid holds the 1-based row number, so grid column c shows table index c - 1.
  // The pattern table's last two cells appear under "Veh #" and "Speed".
  EXPECT_EQ(frame.AdvStringGridPatterns->columnCount(), 33);
  EXPECT_EQ(frame.AdvStringGridVehicles->columnCount(), 12);
  EXPECT_EQ(frame.AdvStringGridPatterns->horizontalHeaderItem(31)->text(), "Veh #");
  EXPECT_EQ(frame.AdvStringGridPatterns->horizontalHeaderItem(32)->text(), "Speed");
  EXPECT_EQ(frame.AdvStringGridVehicles->horizontalHeaderItem(11)->text(), "Spacing 9");
  EXPECT_TRUE(frame.AdvStringGridVehicles->isHidden());
  EXPECT_TRUE(frame.BitmapButtonResetToDefaults->isHidden());

  auto unit = UnitStudy(6);
  for (int i = 0; i < DeviceData::kGeneratorPatterns; ++i)
    for (int j = 0; j < DeviceData::kGeneratorPatternSize; ++j) unit->GeneratorPatternTable[i][j] = i * 7 + j;
  for (int i = 0; i < DeviceData::kGeneratorVehicles; ++i)
    for (int j = 0; j < DeviceData::kGeneratorVehicleSize; ++j) unit->GeneratorVehicleTable[i][j] = 255 - i - j;
  frame.FillTables(*unit);
  // Row 15 shows "16" in column 0, and column 32 shows table[15][31] = 15 × 7 + 31 = 136. The
  // vehicles grid's column 11 shows table[39][10] = 255 − 39 − 10 = 206.
  EXPECT_EQ(frame.AdvStringGridPatterns->item(15, 0)->text(), "16");
  EXPECT_EQ(frame.AdvStringGridPatterns->item(15, 32)->text(), QString::number(15 * 7 + 31));
  EXPECT_EQ(frame.AdvStringGridVehicles->item(39, 11)->text(), QString::number(255 - 39 - 10));

}

TEST(PasswordForm, MaskedDefaultOkEscCancelsNormalCursor) {
  UiApp();
  TPasswordForm form;
  EXPECT_EQ(form.windowTitle(), "Password Required");
  EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.ButtonOK->isDefault());
  EXPECT_EQ(form.ButtonCancel->text(), "Cancel");

  // The wait cursor stands for a running unit command. The prompt must show an arrow while the
  // dialog is open and restore the wait cursor after it.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // a unit command is running
  QtDesktopDialogs dialogs;  // the real modal run
  QtPasswordPrompt prompt(dialogs, nullptr);
  Qt::CursorShape during = Qt::BlankCursor;
  QString note, label;
  // Ask blocks in the dialog's modal loop, so this zero-delay timer fires inside that loop and
  // finds the dialog as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TPasswordForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    during = QGuiApplication::overrideCursor()->shape();
    note = dialog->LabelPasswordNote->text();
    label = dialog->LabelPassword->text();
    QTest::keyClicks(dialog->EditPassword, "open sesame");
    // Return presses the default OK button, so Ask returns true with the typed text.
    QTest::keyClick(dialog->EditPassword, Qt::Key_Return);  // the default button
  });
  std::string text;
  EXPECT_TRUE(prompt.Ask("Enter it.", "Admin Password:", text));
  EXPECT_EQ(text, "open sesame");
  EXPECT_EQ(during, Qt::ArrowCursor);
  EXPECT_EQ(note, "Enter it.");
  EXPECT_EQ(label, "Admin Password:");
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TPasswordForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Escape rejects the dialog, so Ask returns false.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  text.clear();
  EXPECT_FALSE(prompt.Ask("Enter it.", "Password:", text));
  // After the one override pushed above is popped none remains, which shows each Ask undid its own
  // cursor change.
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lwb
