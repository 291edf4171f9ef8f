// The data overview, statistics and preferences frames in the main window: the router's preferences
// OK and Cancel, the overview's Close and meter help, the update button and the statistics refresh.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "fixtures/Screenshots.h"
#include "study/DeviceData.h"
#include "ui/MainWindowRig.h"
#include "views/FrameDataOverview.h"
#include "views/FrameDebug.h"
#include "views/FramePreferences.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

using testing::MainWindowRig;

void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  edit->del();
  QTest::keyClicks(edit, text);
}

TEST(MainFormViews, PreferencesSaveReachesTheProgramOnlyWhenAccepted) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  ASSERT_EQ(f.FramePreferences1->objectName(), "FramePreferences1");
  rig.ui.messages.clear();  // the first show's questions

  // A refusal keeps the screen open and changes nothing.
  EXPECT_TRUE(f.Preferences1->isEnabled());
  EXPECT_TRUE(f.ButtonPreferences->isEnabled());
  f.ButtonPreferences->click();
  ASSERT_TRUE(f.PanelPreferences->isVisible());
  Type(f.FramePreferences1->EditDwell, "0");
  f.FramePreferences1->ButtonSave->click();
  EXPECT_TRUE(f.PanelPreferences->isVisible());
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_NE(rig.ui.messages[0].text.find("Default Dwell Time"), std::string::npos);
  EXPECT_DOUBLE_EQ(rig.base->preferences.ProcessingDefaults.DwellA, 0.055);

  // Cancel drops the edits.
  Type(f.FramePreferences1->EditDwell, "40");
  f.FramePreferences1->ButtonCancel->click();
  EXPECT_FALSE(f.PanelPreferences->isVisible());
  EXPECT_DOUBLE_EQ(rig.base->preferences.ProcessingDefaults.DwellA, 0.055);

  // Shown again, the screen reads the store afresh; Save applies the edits.
  f.ButtonPreferencesClick();
  EXPECT_EQ(f.FramePreferences1->EditDwell->text(), "55");
  Type(f.FramePreferences1->EditDwell, "40");
  Type(f.FramePreferences1->EditDefaultUnitPassword, "Heron");
  f.FramePreferences1->ButtonSave->click();
  EXPECT_FALSE(f.PanelPreferences->isVisible());
  EXPECT_DOUBLE_EQ(rig.base->preferences.ProcessingDefaults.DwellA, 0.040);
  EXPECT_EQ(rig.base->preferences.DefaultUnitPassword, "Heron");
}

TEST(MainFormViews, TheUpdateButtonRunsTheWindowsUpdateCommand) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  QSignalSpy checks(f.CheckForUpdate1, &QAction::triggered);
  f.CheckForUpdate1->setEnabled(true);  // as the update check enables it
  f.ButtonPreferencesClick();
  f.FramePreferences1->ButtonUpdateCheck->click();
  EXPECT_EQ(checks.count(), 1);
}

TEST(MainFormViews, OverviewCloseAndMeterHelp) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  f.ShowPanelFrame(f.FrameDataOverview1);
  ASSERT_TRUE(f.PanelDataDetail->isVisible());

  f.FrameDataOverview1->BitmapButtonDataQualityHelp->click();
  EXPECT_TRUE(f.AdvPanelHelp->isVisible());
  EXPECT_EQ(f.AdvPanelHelp->Caption(), "Help");
  EXPECT_EQ(f.LabelHelpTitle->text(), "Quality meters");
  EXPECT_FALSE(f.ComboBoxChangeLogVersions->isVisible());
  EXPECT_FALSE(f.LabelHelpChangesSince->isVisible());
  EXPECT_TRUE(f.RichEditHelpText->isReadOnly());
  EXPECT_TRUE(f.RichEditHelpText->toPlainText().startsWith("'Data Quality' Meter"));

  f.FrameDataOverview1->ButtonClose->click();
  EXPECT_FALSE(f.PanelDataDetail->isVisible());
  EXPECT_EQ(rig.savePrompts, 1);
}

TEST(MainFormViews, StatisticsFollowTheCurrentStudy) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  f.FrameDebug1->StaticTextATimestamps->setText("old");
  rig.base->currentStudy = nullptr;
  f.FrameDebug1ShowStudyStatistics();
  EXPECT_EQ(f.FrameDebug1->StaticTextATimestamps->text(), "");
  EXPECT_EQ(f.FrameDebug1->Study(), nullptr);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// The preferences and the meter help as they sit in the window, for a look by eye.
TEST(MainFormViews, Screenshots) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  const QString dir = testing::ScreenshotFolder();
  f.ButtonPreferencesClick();
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(dir + "/window-preferences.png"));
  f.FramePreferences1->ButtonCancel->click();
  // A study of a few empty days: every figure 0.
  DeviceData& study = rig.base->fileStudy;
  study.AllocateRawMemory(64);
  study.Layout.SetHoseCount(2);
  study.Layout.BuildPreset(kLayoutClassification, 2, 2, 0);
  study.Layout.SetHoseSpacing(true, 100);
  study.SpeedBinSettings.SetDefaults();
  ASSERT_EQ(f.FrameDataOverview1->ShowStudyOverview(&study, &rig.base->preferences.QualityMeters), 0);
  f.ShowPanelFrame(f.FrameDataOverview1);
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(dir + "/window-overview.png"));
  f.FrameDataOverview1->BitmapButtonDataQualityHelp->click();
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(dir + "/window-meter-help.png"));
}

}  // namespace
}  // namespace lwb
