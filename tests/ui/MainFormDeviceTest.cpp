// The counter connection in the main window against the counter simulator: connecting, the panel of
// each model, downloads, unit commands, passwords, firmware, live view, time-outs and the busy rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

#include "device/CommThread.h"
#include "device/FirmwareList.h"
#include "fixtures/Screenshots.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"
#include "ui/DeviceFrames.h"
#include "ui/DeviceWindowRig.h"
#include "ui/SmallFrames.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;
using testing::DeviceWindowRig;

// Label text as std::string, for comparisons and failure messages.
std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

TEST(MainFormDevice, EachModelShowsItsPanelButtonsAndFrames) {
  // args go to the simulator. model is the prefix expected in the unit-model text. panel is the
  // object name of the frame shown in PanelCommunications. The four flags are the expected
  // visibility of Download, Reset, Configure and Live.
  struct Case {
    std::vector<std::string> args;
    const char* model;
    const char* panel;
    bool download, reset, configure, live;
    const char* settings;  // the frame Configure Unit opens, "" none
  } cases[] = {
      {{"--model", "CURLEWMARK"}, "CURLEWMARK-", "FrameTurningMovementCounter1", false, true, false, false, ""},
      {{"--model", "QV1"}, "Whimbrel", "FrameAutomaticCounter1", true, true, true, true,
       "FrameAutomaticCounterConfiguration1"},
      {{}, "Dunlin 6300", "FrameAutomaticCounter1", true, true, true, true, "FrameAutomaticCounterConfiguration1"},
      {{"--model", "HP Generator 8"}, "Hose Pulse Generator 8", "FrameGenericDevice1", false, false, true, false,
       "FrameHPGTables1"},
      {{"--model", "GW2"}, "Godwit II", "FrameGenericDevice1", false, false, false, false, ""},
      {{"--model", "DL6102", "--dwell", "30"}, "Dunlin 6102", "FrameAutomaticCounter1", true, true, true, true,
       "FrameAutomaticCounterConfiguration1"},
  };
  for (const Case& c : cases) {
    // args[1] is the value after the first option, e.g. "QV1". The default unit has no args and is
    // traced as "default".
    SCOPED_TRACE(c.panel + std::string(" ") + (c.args.empty() ? "default" : c.args[1]));
    DeviceWindowRig rig(c.args);
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    // The model's frame is looked up by object name among PanelCommunications' children.
    QWidget* panel = f.PanelCommunications->findChild<QWidget*>(c.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(f.FrameNotConnected1->isHidden());
    EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Disconnect");
    EXPECT_TRUE(f.Disconnect1->isEnabled());
    EXPECT_FALSE(f.ScanForUnit1->isEnabled());
    EXPECT_EQ(f.StatusText(0).toStdString(), rig.sims[0]->Device() + " Opened");
    // The four button states are compared as one tuple, so a failure prints all four together,
    // e.g. (false, true, false, false) for the turning-movement unit.
    EXPECT_EQ(std::make_tuple(!f.ButtonDownloadData->isHidden(), !f.ButtonResetUnit->isHidden(),
                              !f.ButtonUnitSettings->isHidden(), !f.ButtonShowLive->isHidden()),
              std::make_tuple(c.download, c.reset, c.configure, c.live));
    // The menu actions must be enabled exactly where the matching buttons are shown.
    EXPECT_EQ(std::make_tuple(f.DownloadData1->isEnabled(), f.ResetUnit1->isEnabled(), f.ConfigureUnit1->isEnabled(),
                              f.ShowLive1->isEnabled()),
              std::make_tuple(c.download, c.reset, c.configure, c.live));
    // A model with no settings frame gives a null UnitSettingsFrame, compared as "".
    EXPECT_EQ(f.UnitSettingsFrame() ? f.UnitSettingsFrame()->objectName().toStdString() : "", c.settings);
    if (c.model) {
      auto* info = panel->findChild<TFrameGenericUnitInfo*>();
      ASSERT_NE(info, nullptr);
      // rfind(x, 0) == 0 is a prefix test. "CURLEWMARK-" matches a model text that goes on past
      // the dash.
      EXPECT_EQ(Text(info->StaticTextUnitModel).rfind(c.model, 0), 0u) << Text(info->StaticTextUnitModel);
      EXPECT_EQ(Text(info->StaticTextUnitSerialNumber), "SIM0000001");
      EXPECT_EQ(Text(info->StaticTextUnitID), "SIMULATED UNIT");
    }
    if (std::string(c.settings) == "FrameHPGTables1") {
      // The simulator's tables are read into the grids before its panel opens.
      f.ButtonUnitSettings->click();
      EXPECT_TRUE(f.PanelDeviceConfiguration->isVisible());
      EXPECT_FALSE(f.FrameHPGTables1->isHidden());
      ASSERT_NE(f.FrameHPGTables1->AdvStringGridPatterns->item(15, 0), nullptr);
      EXPECT_EQ(f.FrameHPGTables1->AdvStringGridPatterns->item(15, 0)->text(), "16");
      EXPECT_NE(f.FrameHPGTables1->AdvStringGridVehicles->item(39, 1), nullptr);
    }
    // Disconnect: back to the not-connected look.
    f.FrameNotConnected1->ButtonConnect->click();
    EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Connect");
    // The thread is gone as soon as the click returns, but the not-connected frame may show only
    // later, hence the wait below.
    EXPECT_EQ(rig.base->CommThread(), nullptr);
    EXPECT_TRUE(rig.Until([&] { return !f.FrameNotConnected1->isHidden(); }));
    EXPECT_TRUE(f.ButtonDownloadData->isHidden());
    EXPECT_FALSE(f.Disconnect1->isEnabled());
    EXPECT_TRUE(f.ScanForUnit1->isEnabled());
  }
}

// The turning-movement panel shows the unit as the automatic counter's does; a model the program does
// not handle shows its own frame with the identity it could read.
TEST(MainFormDevice, TurningMovementAndUnknownUnitsShowWhatWasRead) {
  {
    // The simulator's clock is fixed, so the unit's date can be checked exactly. 2026-03-04 shows
    // month first as "03/04/2026".
    DeviceWindowRig rig({"--model", "CURLEWMARK", "--clock", "2026-03-04 10:20:00"});
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    TFrameTurningMovementCounter& tm = *f.FrameTurningMovementCounter1;
    ASSERT_TRUE(tm.isVisible());
    const TFrameGenericUnitInfo& info = *tm.FrameGenericUnitInfo1;
    EXPECT_EQ(Text(info.StaticTextUnitVersion), "V1.10");
    EXPECT_EQ(Text(info.StaticTextUnitDate), "03/04/2026");
    // Only the hour is checked, since the unit's time runs on after the clock was set.
    EXPECT_EQ(Text(info.StaticTextUnitTime).substr(0, 3), "10:");
    EXPECT_FALSE(Text(info.StaticTextPCDate).empty());
    EXPECT_TRUE(tm.StaticTextStartTime->isVisible());
    // Five characters, as in "10:20".
    EXPECT_EQ(Text(tm.StaticTextStartTime).size(), 5u);
    EXPECT_FALSE(Text(tm.StaticTextStartDate).empty());
    EXPECT_TRUE(QString::fromStdString(Text(tm.StaticTextMemoryUsage)).endsWith('%'));
    EXPECT_NE(Text(tm.LabelMemoryUsageText).find(" of "), std::string::npos);
    EXPECT_GT(tm.ProgressBarMemoryUsage->value(), 0);
    // An empty tooltip on the memory usage is expected when the reading is plausible.
    EXPECT_TRUE(tm.StaticTextMemoryUsage->toolTip().isEmpty());  // plausible
    QApplication::processEvents();
    const QString dir = testing::ScreenshotFolder();
    EXPECT_TRUE(f.PanelCommunications->grab().save(dir + "/turning-movement-panel.png"));
  }
  // Two model codes the program does not handle; each must land on the unknown-device frame.
  for (const char* reported : {"ZZ9", "SK70"}) {
    SCOPED_TRACE(reported);
    DeviceWindowRig rig({"--report-model", reported});
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(f.FrameUnknownDevice1->isVisible());
    EXPECT_TRUE(f.FrameUnknownDevice1->PanelUnknown->isVisible());
    EXPECT_TRUE(f.FrameAutomaticCounter1->isHidden());
    const TFrameGenericUnitInfo& info = *f.FrameUnknownDevice1->FrameGenericUnitInfo1;
    EXPECT_EQ(Text(info.StaticTextUnitSerialNumber), "SIM0000001");
    EXPECT_EQ(Text(info.StaticTextUnitID), "SIMULATED UNIT");
    // The PC date is shown month first, and compared with today's date on this machine.
    EXPECT_EQ(Text(info.StaticTextPCDate), QDate::currentDate().toString("MM/dd/yyyy").toStdString());
    for (QWidget* b : {static_cast<QWidget*>(f.ButtonDownloadData), static_cast<QWidget*>(f.ButtonResetUnit)})
      EXPECT_TRUE(b->isHidden());
    // A disconnect leaves no unit frame behind.
    f.Disconnect1->trigger();
    EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->isVisible(); }));
    EXPECT_TRUE(f.FrameUnknownDevice1->isHidden());
  }
}

TEST(MainFormDevice, AutoDetectFindsTheUnitAndRunsOneScanAtATime) {
  // Two simulated units on two ports. The first uses the default model, the second QV1.
  DeviceWindowRig rig(DeviceWindowRig::Units{{{"--memory", "none"}, {"--model", "QV1", "--memory", "none"}}});
  TMainForm& f = *rig.form;
  bool nestedRan = false, busyDuring = false, buttonDuring = true;
  // Run from the event loop that the scan click keeps turning, so the lambda sees the window
  // during the scan. The initial false/true values make the checks fail unless it ran.
  QTimer::singleShot(0, &f, [&] {
    busyDuring = f.ScanBusy() && f.DeviceBusy();
    buttonDuring = f.FrameNotConnected1->ButtonScan->isEnabled();
    f.FrameNotConnected1ButtonScanClick();  // a second press while the first scan runs
    nestedRan = true;
  });
  f.FrameNotConnected1->ButtonScan->click();
  // The nested press returned instead of starting a second scan, and the busy flags were up while
  // the first scan ran.
  EXPECT_TRUE(nestedRan);
  EXPECT_TRUE(busyDuring);
  EXPECT_FALSE(buttonDuring);
  EXPECT_FALSE(f.ScanBusy());
  ASSERT_NE(rig.base->CommThread(), nullptr);
  // The scan stops at the first port with an answer, 1001, and does not move on to 1002.
  EXPECT_EQ(rig.base->CommThread()->PortNumber(), 1001);  // the first port that answers
  EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Disconnect");
  EXPECT_TRUE(rig.Until([&] { return !f.FrameAutomaticCounter1->isHidden(); }));
  f.Disconnect1->trigger();
  EXPECT_EQ(rig.base->CommThread(), nullptr);

  // Connect To...: the second port's item connects there.
  ASSERT_EQ(f.Connect1->actions().size(), 2);
  f.Connect1->actions().at(1)->trigger();
  ASSERT_NE(rig.base->CommThread(), nullptr);
  EXPECT_EQ(rig.base->CommThread()->PortNumber(), 1002);
  EXPECT_EQ(f.FrameNotConnected1->ComboBoxComPort->currentIndex(), 1);
  EXPECT_TRUE(rig.Until([&] { return f.StatusText(1) == "Device Info Read Successfully"; }));
  EXPECT_TRUE(f.FrameAutomaticCounterLiveView1->isHidden() || !f.PanelLiveData->isVisible());
}

TEST(MainFormDevice, AutoDetectWithoutUnitSaysSo) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none", "--fault", "no-reply"});
  rig.form->FrameNotConnected1->ButtonScan->click();
  EXPECT_EQ(rig.form->StatusText(1), "All ports scanned, no device detected.");
  EXPECT_EQ(rig.form->FrameNotConnected1->ButtonConnect->text(), "Connect");
  EXPECT_EQ(rig.base->CommThread(), nullptr);
}

TEST(MainFormDevice, DownloadOfAWeekMarksTheStudyAndLoadsTheSetup) {
  DeviceWindowRig rig(std::vector<std::string>{"--days", "7"});
  TMainForm& f = *rig.form;
  auto* setup = rig.setupFrames.four;
  ASSERT_TRUE(rig.Connect());
  // Every progress value the bar takes during the download, in order.
  std::vector<int> bar;
  QObject::connect(f.ProgressBar, &QProgressBar::valueChanged, [&](int v) { bar.push_back(v); });
  bool downloadEnabledDuring = false, abortEnabledDuring = false;
  QObject::connect(f.StaticTextProgressStatus, &QObject::objectNameChanged, [] {});
  // Sampled from inside the download's wait, as the scan test does.
  QTimer::singleShot(0, &f, [&] {
    downloadEnabledDuring = f.ButtonDownloadData->isEnabled();
    abortEnabledDuring = f.ButtonDownloadAbort->isEnabled();
  });
  f.ButtonDownloadData->click();

  EXPECT_TRUE(downloadEnabledDuring);
  EXPECT_TRUE(abortEnabledDuring);
  ASSERT_GE(bar.size(), 5u);
  // The bar never goes back. It takes at least five steps and ends at 100.
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_EQ(bar.back(), 100);
  EXPECT_EQ(Text(f.StaticTextProgress), "100%");
  EXPECT_EQ(Text(f.StaticTextProgressStatus), "Download Complete.");
  EXPECT_EQ(f.PanelProgress->Caption(), "Download Complete");
  EXPECT_EQ(f.PanelDataDetail->Caption(), "Data Overview - Downloaded data");

  DeviceData& study = rig.base->downloadStudy;
  EXPECT_EQ(rig.base->currentStudy, &study);
  EXPECT_GT(study.RawMemoryLength, 100000);
  EXPECT_EQ(study.Modified, 1);  // kept although the study was cleared before it took the download
  // The download fills the stub setup frame once, with the downloaded study. There is no file
  // scheme, since the data came from the unit.
  ASSERT_EQ(setup->loads, 1);
  EXPECT_EQ(setup->study, &study);
  EXPECT_EQ(setup->fileSchemeName, "");
  EXPECT_EQ(setup->fileScheme, nullptr);
  const PreferencesData& prefs = rig.base->preferences;
  // Expected scheme index: the preferences' scheme ID first, then its name, else -1.
  int expected = rig.base->schemeList.FindById(static_cast<uint32_t>(prefs.SchemeID));
  if (expected < 0) expected = rig.base->schemeList.FindByName(prefs.SchemeName);
  EXPECT_EQ(setup->schemeIndex, expected < 0 ? -1 : expected);
  EXPECT_EQ(setup->minSpacing, 122);
  // The layout handed over has four hoses. The spacing of hose 1 comes from the preferences' hose
  // spacing.
  EXPECT_EQ(setup->layout.GetHoseCount(), 4);
  EXPECT_EQ(setup->layout.GetHoseSpacing(true, 1), prefs.HoseSpacingCM);
  EXPECT_FALSE(setup->isHidden());
  EXPECT_TRUE(f.PanelDataSetup->isVisible());
  EXPECT_EQ(f.OpenFrame(), setup);
  // The device commands are back.
  EXPECT_FALSE(f.ButtonResetUnit->isHidden());
  EXPECT_TRUE(f.ResetUnit1->isEnabled());
  EXPECT_FALSE(f.DeviceBusy());
}

// The simulator's default unit, set up with the four-hose preset with a median, counts both lanes.
TEST(MainFormDevice, DefaultSimulatorTrafficFitsTheFourHoseMedianPreset) {
  DeviceWindowRig rig;
  TMainForm& f = *rig.form;
  PreferencesData& prefs = rig.base->preferences;
  // This and the next three lines are set before Connect, so the download's setup uses them.
  prefs.FourChannelLayoutType = 2;  // "4 hoses (equal length), 2 lanes with median"
  prefs.FourChannelNumLanes = 2;
  prefs.FourChannelNumHoses = 4;
  prefs.FourChannelHasMedian = true;
  ASSERT_TRUE(rig.Connect());
  f.ButtonDownloadData->click();
  ASSERT_TRUE(f.FrameAutomaticCounterSetup4Channel1->isVisible());
  // Continue on the real setup frame, which leads to the overview with processed counts.
  f.FrameAutomaticCounterSetup4Channel1->findChild<QPushButton*>("ButtonSave")->click();
  ASSERT_TRUE(f.FrameDataOverview1->isVisible());
  const COUNTER_DATA& counts = rig.base->downloadStudy.Counters;
  // The lane totals go to stderr, so a failing run shows the actual numbers.
  std::cerr << "lane vehicles " << counts.LaneVehicleTotals[0] << " " << counts.LaneVehicleTotals[1] << "\n";
  EXPECT_GT(counts.LaneVehicleTotals[0], 2500);  // 3000 vehicles a lane were laid down
  EXPECT_GT(counts.LaneVehicleTotals[1], 2500);
  // The download marked the study modified; the flag is cleared once the checks are done.
  rig.base->downloadStudy.Modified = 0;
}

// Runs `seen` when its widget is shown.
struct OnShow : QObject {
  std::function<void()> seen;
  // Returns false, so the Show event still reaches the widget after `seen` has run.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) seen();
    return false;
  }
};

// The setup a download shows is filled while the window still waits for the unit; when the wait ends,
// the frame's controls keep the states the frame gave them for the study's layout (the same as "Data
// Settings" shows later), not the states they had when the download began.
TEST(MainFormDevice, SetupAfterADownloadKeepsTheStatesItsLayoutGives) {
  struct Case {
    const char* what;
    std::vector<std::string> unit;
    bool oldSetup;
    // spacingCm becomes the preferences' hose spacing. 0 stands for a volume-only layout, which
    // also ticks the spacing-unknown box.
    uint32_t spacingCm;  // 0: volume only
    // The expected enabled states of the axles button, directional volume, scheme combo and
    // spacing-unknown box. In the old setup, axles means the button is shown.
    bool axles, directional, scheme, spacingUnknown;
  };
  const Case cases[] = {
      {"four channels, classification", {}, false, 91, false, false, true, true},
      {"four channels, volume only", {}, false, 0, true, true, false, true},
      {"two channels, volume only", {"--model", "DL6100"}, true, 0, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceWindowRig rig(c.unit);
    TMainForm& f = *rig.form;
    // Set before Connect, so the download uses these preferences when it fills the setup.
    rig.base->preferences.UseOldSetup = c.oldSetup;
    rig.base->preferences.HoseSpacingCM = c.spacingCm;
    ASSERT_TRUE(rig.Connect());
    QWidget* frame = c.oldSetup ? static_cast<QWidget*>(f.FrameAutomaticCounterSetup1)
                                 : static_cast<QWidget*>(f.FrameAutomaticCounterSetup4Channel1);
    auto* save = frame->findChild<QPushButton*>("ButtonSave");
    // The starting values are the opposite of the expected ones, so the checks pass only if the
    // show happened.
    bool shownDuringWait = false, continueDuringWait = true;
    OnShow show;
    show.seen = [&] {
      shownDuringWait = f.DeviceBusy();
      continueDuringWait = save->isEnabled();
    };
    // The filter is on only for the download click, so only the show during that call is recorded.
    frame->installEventFilter(&show);
    f.ButtonDownloadData->click();
    frame->removeEventFilter(&show);
    ASSERT_FALSE(f.DeviceBusy());
    ASSERT_TRUE(frame->isVisible());
    // Shown while the wait still held the frame's buttons; Continue is back once it ended.
    EXPECT_TRUE(shownDuringWait);
    EXPECT_FALSE(continueDuringWait);
    EXPECT_TRUE(save->isEnabled());
    auto* axles = frame->findChild<QPushButton*>("ButtonAxlesPerVehicle");
    auto* scheme = frame->findChild<QComboBox*>("ComboBoxClassScheme");
    auto* unknown = frame->findChild<QAbstractButton*>("CheckBoxSpacingUnknown");
    ASSERT_TRUE(axles && scheme && unknown);
    // A spacing of 0 ticks the spacing-unknown box, e.g. the two volume-only cases.
    EXPECT_EQ(unknown->isChecked(), c.spacingCm == 0);
    EXPECT_EQ(scheme->isEnabled(), c.scheme);
    EXPECT_EQ(unknown->isEnabled(), c.spacingUnknown);
    if (c.oldSetup) {
      // This frame shows "Edit Axles/Vehicle" for a volume-only layout instead of enabling it.
      EXPECT_EQ(!axles->isHidden(), c.axles);
    } else {
      EXPECT_EQ(axles->isEnabled(), c.axles);
      EXPECT_EQ(frame->findChild<QAbstractButton*>("CheckBoxDirectionalVolume")->isEnabled(), c.directional);
    }
    rig.base->downloadStudy.Modified = 0;
  }
}

TEST(MainFormDevice, AbortStopsTheDownloadAndMarksNothing) {
  DeviceWindowRig rig(std::vector<std::string>{"--days", "7"});
  TMainForm& f = *rig.form;
  auto* setup = rig.setupFrames.four;
  ASSERT_TRUE(rig.Connect());
  // Abort is pressed at the first progress change while it is visible, so the download stops
  // part-way.
  QObject::connect(f.ProgressBar, &QProgressBar::valueChanged, [&](int) {
    if (f.ButtonDownloadAbort->isVisible()) f.ButtonDownloadAbort->click();
  });
  f.ButtonDownloadData->click();
  EXPECT_EQ(Text(f.StaticTextProgressStatus), "Download aborted!");
  EXPECT_TRUE(f.ButtonDownloadAbort->isHidden());
  EXPECT_EQ(rig.base->downloadStudy.Modified, 0);
  // An aborted download never fills the setup, and leaves the study unmarked.
  EXPECT_EQ(setup->loads, 0);
  EXPECT_FALSE(f.ButtonResetUnit->isHidden());
}

// The window returns to the not-connected frame with Connect on it; nothing waits for the unit.
void ExpectNotConnected(DeviceWindowRig& rig) {
  TMainForm& f = *rig.form;
  // The thread may end a little after the window learns of the loss, so this waits for it.
  EXPECT_TRUE(rig.Until([&] { return rig.base->CommThread() == nullptr; }));
  EXPECT_TRUE(f.FrameNotConnected1->isVisible());
  EXPECT_TRUE(f.FrameNotConnected1->ButtonScan->isEnabled());
  EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Connect");
  EXPECT_TRUE(f.ScanForUnit1->isEnabled());
  EXPECT_TRUE(f.Connect1->menuAction()->isEnabled());
  EXPECT_FALSE(f.Disconnect1->isEnabled());
  // Each unit-only control must be hidden. The object name in the message says which one is not.
  for (QWidget* w : {static_cast<QWidget*>(f.FrameAutomaticCounter1), static_cast<QWidget*>(f.ButtonDownloadData),
                     static_cast<QWidget*>(f.ButtonResetUnit), static_cast<QWidget*>(f.ButtonShowLive),
                     static_cast<QWidget*>(f.ButtonUnitSettings)})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  EXPECT_FALSE(f.ResetUnit1->isEnabled());
  EXPECT_FALSE(f.DeviceBusy());
}

TEST(MainFormDevice, DroppedLinkDuringADownloadSaysSoAndTakesNothing) {
  // The fault option makes the simulator lose the link during the download.
  DeviceWindowRig rig(std::vector<std::string>{"--days", "2", "--fault", "drop:@R+10"});
  TMainForm& f = *rig.form;
  auto* setup = rig.setupFrames.four;
  ASSERT_TRUE(rig.Connect());
  f.ButtonDownloadData->click();  // returns: no hang
  EXPECT_TRUE(rig.Until([&] { return !f.FrameNotConnected1->isHidden(); }));
  ExpectNotConnected(rig);
  // The progress panel stays with the reason; nothing of the partial download became a study.
  EXPECT_TRUE(f.PanelProgress->isVisible());
  EXPECT_EQ(f.PanelProgress->Caption(), "Download Failed");
  EXPECT_EQ(Text(f.StaticTextProgressStatus), "Download failed: the unit was disconnected.");
  EXPECT_TRUE(f.ButtonDownloadAbort->isHidden());
  EXPECT_EQ(rig.base->downloadStudy.Modified, 0);
  EXPECT_EQ(rig.base->downloadStudy.RawMemoryLength, 0);
  EXPECT_EQ(setup->loads, 0);
  // The download command's flag in the command block is no longer raised.
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().downloadData));
  // Pending events run before the grab, so the screenshot shows the final state.
  QApplication::processEvents();
  const QString dir = testing::ScreenshotFolder();
  EXPECT_TRUE(f.grab().save(dir + "/download-failed.png"));
}

// Download with unsaved data: the unit goes away while the question is up and the answer is No. The
// panels then follow the link, not the command that asked.
TEST(MainFormDevice, UnitGoneDuringTheSaveQuestionLeavesTheNotConnectedFrame) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  rig.base->currentStudy = &rig.base->downloadStudy;
  rig.base->downloadStudy.Modified = 1;
  bool gone = false;
  // Runs when a box is shown. Only the save question unplugs the unit.
  rig.ui.onShow = [&](const testing::ScriptedUi::Shown& box) {
    if (box.caption != "Unsaved data, save first?") return;
    rig.sims.clear();  // the unit is unplugged
    // The wait runs inside the question, before its No is returned, so the loss is handled while
    // the box is up.
    gone = rig.Until([&] { return f.StatusText(1) == "Device Disconnected"; });
  };
  rig.ui.answers = {MessageResult::No};
  f.ButtonDownloadData->click();
  ASSERT_TRUE(gone);
  EXPECT_TRUE(rig.ui.Asked("Unsaved data, save first?"));
  ExpectNotConnected(rig);
  EXPECT_EQ(rig.base->downloadStudy.Modified, 1);  // still unsaved: nothing was downloaded over it
  rig.base->downloadStudy.Modified = 0;
}

// A unit whose every reply is spoilt is told on screen and in the log, and the frame offers Connect.
TEST(MainFormDevice, UnitWithSpoiltRepliesIsToldAndNotLeftHalfConnected) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none", "--fault", "bad-checksum"});
  TMainForm& f = *rig.form;
  // A plain Connect, not a scan, to a unit whose replies all fail their check.
  f.FrameNotConnected1->ButtonConnect->click();
  const std::string told = "The unit on " + rig.sims[0]->Device() +
                           " did not answer properly (its replies could not be read).";
  // The reason shows as the frame title and in status field 1, and is also written to the log file
  // read below.
  EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->LabelTitle->isVisible(); }));
  EXPECT_EQ(Text(f.FrameNotConnected1->LabelTitle), told);
  EXPECT_EQ(f.StatusText(1).toStdString(), told);
  ExpectNotConnected(rig);
  EXPECT_TRUE(f.FrameNotConnected1->LabelTitle->isVisible());
  std::ifstream log(rig.base->logPath);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(told), std::string::npos);
  // The next Connect starts afresh.
  f.FrameNotConnected1->ButtonConnect->click();
  EXPECT_FALSE(f.FrameNotConnected1->LabelTitle->isVisible());
  f.Disconnect1->trigger();
}

TEST(MainFormDevice, ConfigureUnitWritesIdAndDwell) {
  DeviceWindowRig rig(std::vector<std::string>{"--model", "DL6102", "--dwell", "30"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  TFrameAutomaticCounterConfiguration* config = f.FrameAutomaticCounterConfiguration1;
  f.ButtonUnitSettings->click();
  EXPECT_TRUE(f.PanelDeviceConfiguration->isVisible());
  EXPECT_EQ(config->EditUnitID->text(), "SIMULATED UNIT");
  EXPECT_EQ(config->EditDwell->text(), "30");
  EXPECT_FALSE(config->AdvPanelPasswords->isHidden());
  // Spaces around the ID are expected to be trimmed: the unit reports "North 12".
  config->EditUnitID->setText("  North 12  ");
  config->EditDwell->setText("500");
  config->ButtonSave->click();
  // The typed 500 is not kept: the field shows 112 right after Save, and still 112 once the unit
  // is read again.
  EXPECT_EQ(config->EditDwell->text(), "112");
  EXPECT_FALSE(f.PanelDeviceConfiguration->isVisible());
  // Both values must come back from the unit after the write.
  EXPECT_TRUE(rig.Until([&] {
    return Text(f.FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextUnitID) == "North 12" &&
           config->EditDwell->text() == "112";
  }));
}

// A unit ID that does not reach the unit is said, with the reason: the password prompt cancelled on a
// locked unit, and the unit lost during the write.
TEST(MainFormDevice, AFailedIdWriteSaysSoAndWhy) {
  struct Case {
    std::vector<std::string> args;
    // reason is the text expected right after the fixed opening of the box. Null means it is not
    // checked. advice must appear somewhere in the box.
    const char* reason;
    const char* advice;
    bool lost;
  } cases[] = {
      {{"--working-password", "work1"},
       "the unit is locked and no password it accepts was entered",
       "Save the configuration again and enter the unit's working password when asked.",
       false},
      {{"--fault", "drop:]i"}, nullptr, "Connect the unit again and save the configuration once more.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lost ? "unit lost" : "password cancelled");
    DeviceWindowRig rig(c.args);
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    TFrameAutomaticCounterConfiguration* config = f.FrameAutomaticCounterConfiguration1;
    f.ButtonUnitSettings->click();
    ASSERT_TRUE(f.PanelDeviceConfiguration->isVisible());
    config->EditUnitID->setText("North 12");
    config->ButtonSave->click();  // the password prompt is cancelled (no answers)
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    const testing::ScriptedUi::Shown& box = rig.ui.shown[0];
    EXPECT_EQ(box.caption, "Unit settings not written");
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    const std::string said = "The unit ID \"North 12\" was not written to the unit: ";
    // rfind(said, 0) == 0 checks that the text starts with the fixed opening naming the ID.
    EXPECT_EQ(box.text.rfind(said, 0), 0u) << box.text;
    if (c.reason) {
      EXPECT_EQ(box.text.substr(said.size()).rfind(c.reason, 0), 0u) << box.text;
    }
    EXPECT_NE(box.text.find(c.advice), std::string::npos) << box.text;
    // The locked unit asks for the password once (cancelled). The lost unit never reaches the
    // prompt.
    EXPECT_EQ(rig.passwords.asked.size(), c.lost ? 0u : 1u);
    if (c.lost) {
      ExpectNotConnected(rig);
    } else {
      EXPECT_TRUE(rig.Until([&] { return !f.DeviceBusy(); }));
      // After the refused write, the unit still reports its old ID.
      EXPECT_EQ(Text(f.FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextUnitID), "SIMULATED UNIT");
    }
  }
}

// Configure Unit pressed while the live view runs: the live view ends and the configuration opens with
// that one press, and stays open when the unit has been read again.
TEST(MainFormDevice, ConfigureUnitFromTheLiveViewOpensAtOnce) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  f.ButtonShowLive->click();
  // Wait until the live view has shown counts before pressing Configure Unit.
  ASSERT_TRUE(rig.Until([&] {
    return f.PanelLiveData->isVisible() &&
           !f.FrameAutomaticCounterLiveView1->StaticTextAHits->text().isEmpty();
  }));
  f.ButtonUnitSettings->click();
  EXPECT_FALSE(f.PanelLiveData->isVisible());
  // The live flag in the command block is lowered by that same press.
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().liveActive));
  EXPECT_TRUE(f.PanelDeviceConfiguration->isVisible());
  EXPECT_EQ(f.FrameAutomaticCounterConfiguration1->EditUnitID->text(), "SIMULATED UNIT");
  EXPECT_FALSE(f.DeviceBusy());
  // Later cycles of the thread leave it open.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  rig.Until([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_TRUE(f.PanelDeviceConfiguration->isVisible());
  EXPECT_FALSE(f.FrameAutomaticCounterConfiguration1->isHidden());
}

// The unit lost during the live view: the view keeps its last counts and says that the unit is gone,
// nothing offers to restart it, and the window goes to the not-connected look. A disconnect asked for
// by the user ends the live view with the connection.
TEST(MainFormDevice, UnitLostDuringTheLiveViewIsSaid) {
  {
    DeviceWindowRig rig(std::vector<std::string>{"--memory", "none"});
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    TFrameAutomaticCounterLiveView* live = f.FrameAutomaticCounterLiveView1;
    f.ButtonShowLive->click();
    ASSERT_TRUE(
        rig.Until([&] { return f.PanelLiveData->isVisible() && !live->StaticTextAHits->text().isEmpty(); }));
    EXPECT_TRUE(live->LabelUnitLost->isHidden());
    rig.sims.clear();  // the unit is unplugged
    EXPECT_TRUE(rig.Until([&] { return f.StatusText(1) == "Device Disconnected"; }));
    ExpectNotConnected(rig);
    EXPECT_TRUE(f.PanelLiveData->isVisible());
    EXPECT_TRUE(live->LabelUnitLost->isVisible());
    EXPECT_EQ(Text(live->LabelUnitLost),
              "Live view ended: the unit was disconnected. The counts shown are the last ones it sent.");
    EXPECT_TRUE(live->ButtonRestartLive->isHidden());
    EXPECT_FALSE(live->StaticTextAHits->text().isEmpty());
    // Show Live is disabled with no unit, and the view offers no restart.
    EXPECT_FALSE(f.ShowLive1->isEnabled());
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(testing::ScreenshotFolder() + "/live-view-unit-lost.png"));
    // It stays until the user closes it.
    f.PanelLiveData->findChild<QToolButton*>("CloseButton")->click();
    EXPECT_FALSE(f.PanelLiveData->isVisible());
  }
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  f.ButtonShowLive->click();
  ASSERT_TRUE(rig.Until([&] { return f.PanelLiveData->isVisible(); }));
  f.Disconnect1->trigger();
  // A user disconnect ends the thread at once and closes the live view with no lost-unit note.
  EXPECT_EQ(rig.base->CommThread(), nullptr);
  EXPECT_FALSE(f.PanelLiveData->isVisible());
  EXPECT_TRUE(f.FrameAutomaticCounterLiveView1->LabelUnitLost->isHidden());
}

TEST(MainFormDevice, ClearAsksFirstAndReportsAFailure) {
  // A per-process log path, so runs side by side do not share one simulator log.
  const fs::path log = fs::temp_directory_path() / ("lwb-clear-" + std::to_string(::getpid()) + ".log");
  fs::remove(log);
  DeviceWindowRig rig(std::vector<std::string>{"--log", log.string()});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  // The default unit starts with data in memory, so 0% afterwards shows the clear.
  EXPECT_NE(Text(f.FrameAutomaticCounter1->StaticTextMemoryUsage), "0%");
  rig.ui.answers = {MessageResult::No};
  f.ButtonResetUnit->click();
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0].caption, "Erase unit data?");
  EXPECT_EQ(rig.ui.shown[0].text,
            "Clearing the unit's data will erase all collected data form the unit and it cannot be retrieved!\n"
            "Please be sure you have downloaded the data from your unit before you clear it.\n\n"
            "Are you sure you would like to clear the unit's data now?");
  EXPECT_EQ(rig.ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(rig.ui.shown[0].icon, MessageIcon::Warning);
  // Requested looks for the command string in the simulator's log. After No it must not appear.
  EXPECT_FALSE(DeviceWindowRig::Requested(log.string(), "]z"));

  rig.ui.answers = {MessageResult::Yes};
  f.ButtonResetUnit->click();
  EXPECT_TRUE(DeviceWindowRig::Requested(log.string(), "]z"));
  // Only the question and its repeat were shown; a failed clear would add a box.
  EXPECT_EQ(rig.ui.shown.size(), 2u);  // no failure box
  // The unit is read again: empty memory, and its clock set from this computer.
  EXPECT_TRUE(rig.Until([&] { return Text(f.FrameAutomaticCounter1->StaticTextMemoryUsage) == "0%"; }));
  // The unit is read again after the clear, and its date matches this computer's.
  EXPECT_EQ(Text(f.FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextUnitDate),
            Text(f.FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextPCDate));
  fs::remove(log);
}

TEST(MainFormDevice, LockedUnitAsksForThePassword) {
  {
    DeviceWindowRig rig(std::vector<std::string>{"--working-password", "work1"});
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    // The prompt's answers in order: a wrong password, then the right one. So the prompt shows
    // twice before the clear goes through.
    rig.passwords.answers = {"wrong", "work1"};
    rig.ui.answers = {MessageResult::Yes};
    f.ButtonResetUnit->click();
    ASSERT_EQ(rig.passwords.asked.size(), 2u);
    // The prompt gets the locked-unit note and the field label, joined by "|".
    EXPECT_EQ(rig.passwords.asked[0], std::string(kLockedUnitNote) + "|Password:");
    EXPECT_EQ(rig.ui.shown.size(), 1u);  // the question only: the clear went through
    EXPECT_TRUE(rig.Until([&] { return Text(f.FrameAutomaticCounter1->StaticTextMemoryUsage) == "0%"; }));
  }
  // Cancel at once: the clear is sent once more, refused, and the failure is said.
  DeviceWindowRig rig(std::vector<std::string>{"--working-password", "work1"});
  ASSERT_TRUE(rig.Connect());
  rig.ui.answers = {MessageResult::Yes};
  rig.form->ButtonResetUnit->click();
  EXPECT_EQ(rig.passwords.asked.size(), 1u);
  ASSERT_EQ(rig.ui.shown.size(), 2u);
  EXPECT_EQ(rig.ui.shown[1].text, "The unit's data could not be cleared (error 121).");
}

TEST(MainFormDevice, NewerFirmwareIsOfferedAndUpdatedOnlyWhenConfirmed) {
  const fs::path dir = fs::temp_directory_path() / ("lwb-fwui-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path folder = dir / "firmware" / FirmwareList::FolderKey("Dunlin 6300");
  fs::create_directories(folder);
  {
    // 3000 random bytes from a fixed seed, so every run writes the same image.
    std::vector<char> image(3000);
    std::mt19937 rng(5);
    for (char& b : image) b = static_cast<char>(rng());
    std::ofstream(dir / "image.bin", std::ios::binary).write(image.data(), static_cast<long>(image.size()));
    // objcopy turns the raw bytes into an Intel HEX file. From the file's name the test expects
    // version 2.31 to be offered to a unit on V2.25.
    const std::string command = "objcopy -I binary -O ihex '" + (dir / "image.bin").string() + "' '" +
                                (folder / "dl6300_231.hex").string() + "'";
    // Without a working objcopy there is no firmware file, and the test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const std::string log = (dir / "sim.log").string();
  DeviceWindowRig rig(
      {"--firmware", "V2.25", "--memory", "none", "--flash-out", (dir / "flash.bin").string(), "--log", log});
  TMainForm& f = *rig.form;
  // The list is loaded before Connect, so the offer is worked out when the unit is read.
  rig.base->firmwareList.Load(dir / "firmware", rig.base->registryRoot);
  ASSERT_TRUE(rig.Connect());
  EXPECT_TRUE(f.AdvPanelFirmwareUpdate->isVisible());
  EXPECT_EQ(f.AdvPanelFirmwareUpdate->Caption(), "Firmware Update Available");
  EXPECT_EQ(Text(f.LabelFirmwareVersionText), "Update to version 2.31?");
  QLabel* version = f.FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextUnitVersion;
  // The tooltip's two lines are separated by "\r\n".
  EXPECT_EQ(version->toolTip().toStdString(), "New firmware available:\r\nVersion 2.31");

  // No to the warning: nothing is sent, as the log check shows.
  rig.ui.answers = {MessageResult::No};
  f.ButtonFirmwareUpdate->click();
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0].caption, "Update unit firmware?");
  EXPECT_EQ(rig.ui.shown[0].text,
            "Updating the firmware will erase all data in the unit and it cannot be retrieved!\n\n"
            "Are you sure you would like to update the unit's firmware now?");
  EXPECT_EQ(rig.ui.shown[0].icon, MessageIcon::Warning);
  EXPECT_FALSE(DeviceWindowRig::Requested(log, "]B"));

  // Yes: the update runs to 100% and adds no second box, so two boxes in all.
  rig.ui.answers = {MessageResult::Yes};
  f.ButtonFirmwareUpdate->click();
  EXPECT_TRUE(DeviceWindowRig::Requested(log, "]B"));
  EXPECT_EQ(f.PanelProgress->Caption(), "Firmware Update Complete");
  EXPECT_EQ(Text(f.StaticTextProgress), "100%");
  EXPECT_EQ(Text(f.StaticTextProgressStatus), "Upload Complete.");
  EXPECT_EQ(rig.ui.shown.size(), 2u);
  EXPECT_FALSE(f.FirmwareUpdateBusy());
  EXPECT_TRUE(fs::exists(dir / "flash.bin"));
  // The window is closed before its firmware folder is deleted.
  rig.form->close();
  fs::remove_all(dir);
}

TEST(MainFormDevice, LiveViewShowsTheUnitsChannels) {
  struct Case {
    std::vector<std::string> args;
    bool fourChannels;
  } cases[] = {{{"--model", "QV1", "--memory", "none"}, false}, {{"--memory", "none"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourChannels ? "four channels" : "two channels");
    DeviceWindowRig rig(c.args);
    TMainForm& f = *rig.form;
    ASSERT_TRUE(rig.Connect());
    TFrameAutomaticCounterLiveView* live = f.FrameAutomaticCounterLiveView1;
    f.ButtonShowLive->click();
    EXPECT_TRUE(rig.Until([&] { return f.PanelLiveData->isVisible() && !live->StaticTextAHits->text().isEmpty(); }));
    EXPECT_EQ(live->StaticTextCHits->isVisible(), c.fourChannels);
    EXPECT_EQ(live->LabelDHits->isVisible(), c.fourChannels);
    EXPECT_TRUE(live->ButtonRestartLive->isHidden());
    // The B count must read as an unsigned number.
    bool ok = false;
    live->StaticTextBHits->text().toUInt(&ok);
    EXPECT_TRUE(ok);
    // Show Live again closes the view and ends it in the thread.
    f.ButtonShowLive->click();
    EXPECT_FALSE(f.PanelLiveData->isVisible());
    EXPECT_FALSE(IsRaised(rig.base->CommandBlock().liveActive));
  }
}

TEST(MainFormDevice, OperatorTimeOutEndsTheConnection) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  // rig.clock is pushed past TCommThread::kOperatorTimeoutMs by 1000 ms, so the next cycle of the
  // thread sees the time-out.
  rig.clock.Push(TCommThread::kOperatorTimeoutMs + 1000);
  EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->LabelTitle->isVisible(); }));
  EXPECT_EQ(f.FrameNotConnected1->LabelTitle->text(), "Operator Timed Out");
  // Half a second later the window ends the connection itself.
  EXPECT_TRUE(rig.Until([&] { return rig.base->CommThread() == nullptr; }));
  EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Connect");
  EXPECT_TRUE(f.ScanForUnit1->isEnabled());
  EXPECT_FALSE(f.Disconnect1->isEnabled());
}

TEST(MainFormDevice, WhileWaitingTheHourglassShowsAndNothingReenters) {
  DeviceWindowRig rig(std::vector<std::string>{"--memory", "none", "--fault", "delay=300:]z"});
  TMainForm& f = *rig.form;
  ASSERT_TRUE(rig.Connect());
  f.Open1->setEnabled(true);  // as the file commands have it
  struct Seen {
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // Each starting value is the opposite of what is expected, so every check proves the lambda
    // ran during the wait.
    bool open = true, exit = true, exitButton = true, connect = true, download = false, visibleAfterClose = false;
  } seen;
  // Runs inside the wait that the reset click starts. The click returns only when the wait is
  // over.
  QTimer::singleShot(0, &f, [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    seen.cursor = c ? c->shape() : Qt::ArrowCursor;
    seen.open = f.Open1->isEnabled();
    seen.exit = f.Exit1->isEnabled();
    seen.exitButton = f.ButtonClose->isEnabled();
    seen.connect = f.FrameNotConnected1->ButtonConnect->isEnabled() || f.Disconnect1->isEnabled();
    seen.download = f.ButtonDownloadData->isEnabled();
    f.close();  // put off until the wait ends
    seen.visibleAfterClose = f.isVisible();
  });
  rig.ui.answers = {MessageResult::Yes};
  f.ButtonResetUnit->click();
  EXPECT_EQ(seen.cursor, Qt::WaitCursor);
  EXPECT_FALSE(seen.open);
  EXPECT_FALSE(seen.exit);
  EXPECT_FALSE(seen.exitButton);
  EXPECT_FALSE(seen.connect);
  // Download stays enabled during the wait, while file, exit and connection commands are held.
  EXPECT_TRUE(seen.download);
  EXPECT_TRUE(seen.visibleAfterClose);
  // Afterwards: the cursor as before, the commands back, and the close asked meanwhile runs.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(f.Open1->isEnabled());
  EXPECT_TRUE(f.Exit1->isEnabled());
  EXPECT_TRUE(f.ButtonClose->isEnabled());
  EXPECT_FALSE(f.DeviceBusy());
  // The close asked for during the wait takes effect once the wait ends, and the window hides.
  EXPECT_TRUE(rig.Until([&] { return !f.isVisible(); }));
}

}  // namespace
}  // namespace lwb
