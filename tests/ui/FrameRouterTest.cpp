// The frame router: which panel each frame shows in, the one open working frame, what OK and Cancel
// do, and the OK steps of the study setup and the preferences.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <functional>

#include "fixtures/SynthStudies.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "study/KMDateTime.h"
#include "synth/Synth.h"
#include "ui/DeviceFrames.h"
#include "ui/MainWindowRig.h"
#include "ui/SetupFrameFactory.h"
#include "ui/SmallFrames.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameOkSteps.h"
#include "views/PanelFrame.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

using testing::MainWindowRig;

// A four-channel setup frame whose Continue accepts or refuses as told and hands back preset records.
class StubSetupFrame : public TFrameAutomaticCounterSetup4Channel {
 public:
  using TFrameAutomaticCounterSetup4Channel::TFrameAutomaticCounterSetup4Channel;
  // Returned by ButtonSaveClick. True lets the router go on with the OK steps; false stands for a
  // Continue the frame refuses, which ARefusalOrAStaleScheme… expects to leave the frame open and
  // the study untouched.
  bool accept = true;
  // Counters for ButtonSaveClick and LoadSetup calls. They let a test tell whether the router
  // asked the frame to check its entries, or to be filled from a study.
  int saves = 0, loads = 0;
  // The result getters hand back this field and the next two as they stand. SetupOk copies the
  // study's own settings in, so an untouched stub reads as a setup with no change.
  GenericDeviceSettings setup;
  ProcessingSettings processing;
  LAYOUT_DATA layout;
  // Handed back by SchemeIndexResult. -1 until a test sets it; the tests use 0, 1, and the list's
  // count as an index one past the end.
  int schemeIndex = -1;
  // These default member initialisers run after the base constructor, so ButtonSave and
  // ButtonCancel already exist here. Tests click Continue and Cancel through these two pointers.
  QAbstractButton* continueButton = ButtonSave;
  QAbstractButton* cancelButton = ButtonCancel;

  // Counts the press and answers with `accept`, and nothing else, so the router's reaction depends
  // only on what the test set.
  bool ButtonSaveClick() override {
    ++saves;
    return accept;
  }
  // Ignores every argument and only counts the call, so a test can check that a download filled
  // the setup once, or not at all.
  void LoadSetup(DeviceData*, const LAYOUT_DATA*, const std::string&, const ClassificationScheme*, int, int,
                 const GenericDeviceSettings*, const ProcessingSettings*) override {
    ++loads;
  }
  // These four getters stand in for what the real frame would read from its controls.
  const GenericDeviceSettings& SetupResult() const override { return setup; }
  const ProcessingSettings& ProcessingResult() const override { return processing; }
  const LAYOUT_DATA& LayoutResult() const override { return layout; }
  int SchemeIndexResult() const override { return schemeIndex; }
};

// The window's four-channel setup frame is the stub.
class StubSetupFrames : public SetupFrameFactory {
 public:
  // Keeps the frame it builds in `four`, so tests can reach the stub the window made for its
  // four-channel setup slot.
  TFrameAutomaticCounterSetup4Channel* MakeFourChannel(platform::UiServices& ui,
                                                       const ClassificationSchemeList& schemes) override {
    return four = new StubSetupFrame(ui, schemes);
  }
  // Stays null until the window asks the factory for its four-channel frame.
  StubSetupFrame* four = nullptr;
};

// Which of the router's panels are visible.
std::vector<std::string> VisiblePanels(TMainForm& form) {
  // Panels are checked in this fixed order, so every expected vector in the tests must list names
  // in the same order, e.g. {"PanelDataDetail", "PanelPreferences"}.
  std::vector<std::string> out;
  for (FloatingPanel* p : {form.PanelDataDetail, form.PanelDataSetup, form.PanelDeviceConfiguration,
                           form.PanelPreferences})
    if (p->isVisible()) out.push_back(p->objectName().toStdString());
  return out;
}

TEST(FrameRouter, EachFrameShowsItsPanelAndWorkingFramesStayAlone) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  // frame is the widget shown; panels lists the router panels expected visible; working tells
  // whether OpenFrame should report the frame.
  struct Case {
    QWidget* frame;
    std::vector<std::string> panels;
    bool working;
  };
  // An empty panels list means none of the four panels VisiblePanels checks is expected to show.
  const Case cases[] = {
      {f.FrameDataOverview1, {"PanelDataDetail"}, false},
      {f.FrameStudySelection1, {"PanelDataDetail"}, true},
      {f.FrameAutomaticCounterSetup1, {"PanelDataSetup"}, true},
      {f.FrameAutomaticCounterSetup4Channel1, {"PanelDataSetup"}, true},
      {f.FrameTurningMovementCounterSetup1, {}, true},  // its panel is not shown
      {f.FrameAutomaticCounterConfiguration1, {"PanelDeviceConfiguration"}, true},
      {f.FramePreferences1, {"PanelPreferences"}, true},
      {f.FrameUnknownDevice1, {}, true},
      {f.FrameAutomaticCounter1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame->objectName().toStdString());
    // Each working frame is opened twice, closed once with Close and once with Cancel, so both
    // modes are checked to hide it and clear OpenFrame.
    for (TMainForm::FrameClose mode : {TMainForm::FrameClose::Close, TMainForm::FrameClose::Cancel}) {
      f.ShowPanelFrame(c.frame);
      EXPECT_FALSE(c.frame->isHidden());
      EXPECT_EQ(VisiblePanels(f), c.panels);
      EXPECT_EQ(f.OpenFrame(), c.working ? c.frame : nullptr);
      // A non-working frame is never the open frame, so closing it is not tested here.
      if (!c.working) break;
      // Closing (and cancelling) leaves no frame open and hides its panel.
      f.ClosePanelFrame(c.frame, mode);
      EXPECT_TRUE(c.frame->isHidden());
      EXPECT_EQ(f.OpenFrame(), nullptr);
      // The unknown-device frame is exempt from the check that every panel is hidden afterwards.
      EXPECT_TRUE(VisiblePanels(f).empty() || c.frame == f.FrameUnknownDevice1);
    }
    // The overview stays up after its checks. It is closed with Ok here so that PanelDataDetail
    // does not show in the next case's VisiblePanels.
    if (!c.working && c.frame == f.FrameDataOverview1) f.ClosePanelFrame(c.frame, TMainForm::FrameClose::Ok);
  }

  // Showing a working frame closes the open one without applying it; the overview stays beside it.
  f.ShowPanelFrame(f.FrameDataOverview1);
  f.ShowPanelFrame(f.FrameAutomaticCounterSetup1);
  f.ShowPanelFrame(f.FramePreferences1);
  EXPECT_EQ(f.OpenFrame(), f.FramePreferences1);
  EXPECT_TRUE(f.FrameAutomaticCounterSetup1->isHidden());
  EXPECT_EQ(VisiblePanels(f), (std::vector<std::string>{"PanelDataDetail", "PanelPreferences"}));
}

TEST(FrameRouter, StudyCommandsFollowTheOverview) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  // The study commands that follow the overview. With no study loaded, each starts disabled.
  const QList<QAction*> commands = {f.Save1, f.SaveDataVersion3, f.PrintReports1, f.ExportData1,
                                    f.GraphicalTimestampView1, f.ShowTimestampList1};
  for (QAction* a : commands) EXPECT_FALSE(a->isEnabled());
  // A modified current study, so the overview's Close has something to ask about saving.
  rig.base->currentStudy = &rig.base->fileStudy;
  rig.base->fileStudy.Modified = 1;
  f.ShowPanelFrame(f.FrameDataOverview1);
  for (QAction* a : commands) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  f.AdvPanelTimestampList->show();
  // The overview's Close (an OK button on it) asks to save, closes the views and clears the study.
  auto* close = new QPushButton("Close", f.FrameDataOverview1);
  f.FrameOkButtonClickFrom(close);
  EXPECT_EQ(rig.savePrompts, 1);
  for (QAction* a : commands) EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(f.PanelDataDetail->isVisible());
  EXPECT_FALSE(f.AdvPanelTimestampList->isVisible());
  // The clear takes the modified flag back to 0 (savePrompts stays 1), so no second prompt
  // follows.
  EXPECT_EQ(rig.base->fileStudy.Modified, 0);
  // A button on no frame does nothing.
  QPushButton loose("Loose");
  f.FrameOkButtonClickFrom(&loose);
  f.FrameOkButtonClickFrom(nullptr);
}

// A processed two-lane study in the downloaded study, current, with scheme 0 of the list.
void LoadStudy(LWBBase& base) {
  // Synthetic traffic from the synth library. The returned scenario fills the downloaded study on
  // the next lines.
  synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, 0.5, 200, 5);
  DeviceData& study = base.downloadStudy;
  testing::FillFromScenario(s, study);
  study.SpeedBinSettings.SetDefaults();
  study.GapBinSettings.SetDefaults();
  // Scheme 0 is applied before processing, so the processed counts belong to that scheme.
  base.SetStudyScheme(study, 0);
  // Processing must succeed (0); ASSERT makes every caller stop on a failure.
  ASSERT_EQ(study.ProcessData(false, nullptr), 0);
  // Cleared so a test can tell whether the OK steps themselves marked the study modified.
  study.Modified = 0;
  base.currentStudy = &study;
}

// Opens the stub four-channel setup on a loaded, processed study, with the stub's results equal to
// the study's own values.
class SetupOk : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Show();
    // At least two schemes are needed, because one test switches to index 1.
    ASSERT_GE(rig.base->schemeList.GetCount(), 2);
    LoadStudy(*rig.base);
    DeviceData& study = rig.base->downloadStudy;
    // `four` is set while `rig` is built, when the window asks the factory for its frame.
    frame = frames.four;
    frame->setup = study.Settings;
    frame->processing = study.Processing;
    frame->layout = study.Layout;
    frame->schemeIndex = 0;
    rig.form->ShowPanelFrame(frame);
  }
  // Members are built in declaration order, so `frames` exists before `rig` receives its address,
  // and outlives it.
  StubSetupFrames frames;
  MainWindowRig rig{&frames};
  StubSetupFrame* frame = nullptr;
};

TEST_F(SetupOk, UnchangedSetupProcessesAndKeepsTheModifiedFlag) {
  DeviceData& study = rig.base->downloadStudy;
  // Processed data is dropped first, so UsedAxles above 0 afterwards shows that the OK steps
  // processed the study again.
  study.FreeProcessedData();
  frame->continueButton->click();
  EXPECT_EQ(frame->saves, 1);
  EXPECT_EQ(study.Modified, 0);
  EXPECT_GT(study.Counters.UsedAxles, 0);
  // One overview was shown after the setup's OK, and the setup panel and open frame are gone.
  EXPECT_EQ(rig.overviews, 1);
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.form->OpenFrame(), nullptr);
  EXPECT_EQ(rig.form->StatusText(1), "");
  EXPECT_EQ(rig.ui.waitCursor, false);
}

TEST_F(SetupOk, AnotherSchemeAndSettingsMarkTheStudyModified) {
  DeviceData& study = rig.base->downloadStudy;
  frame->schemeIndex = 1;
  // A posted speed 10 above the study's, so the change shows in the study after OK.
  frame->processing.PostedSpeed = static_cast<uint8_t>(study.Processing.PostedSpeed + 10);
  frame->continueButton->click();
  EXPECT_EQ(study.Modified, 1);
  EXPECT_EQ(study.Processing.PostedSpeed, frame->processing.PostedSpeed);
  EXPECT_EQ(study.SchemeListIndex, 1);
  // The study takes the name and the loaded scheme of list item 1, not only its index.
  EXPECT_EQ(std::string(study.UsedSchemeName), rig.base->schemeList.GetItem(1)->GetName());
  ASSERT_TRUE(study.LoadedScheme);
  EXPECT_EQ(study.LoadedScheme->SchemeId, rig.base->schemeList.GetItem(1)->Scheme.SchemeId);
}

TEST_F(SetupOk, ARefusalOrAStaleSchemeKeepsTheFrameOpenAndTheStudyAsItWas) {
  DeviceData& study = rig.base->downloadStudy;
  const uint8_t speed = study.Processing.PostedSpeed;
  frame->processing.PostedSpeed = static_cast<uint8_t>(speed + 10);
  // First press: the frame refuses. Second press: the frame accepts, but the scheme index is out
  // of range.
  frame->accept = false;
  frame->continueButton->click();
  frame->accept = true;
  frame->schemeIndex = rig.base->schemeList.GetCount();  // the list was reloaded shorter
  frame->continueButton->click();
  // Only the stale scheme brings a message. The refusal shows none, so exactly one box is
  // expected.
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].caption, "Scheme not found");
  // Neither press changed the study: speed, modified flag and overview count all stay as they
  // were.
  EXPECT_EQ(study.Processing.PostedSpeed, speed);
  EXPECT_EQ(study.Modified, 0);
  EXPECT_EQ(rig.overviews, 0);
  EXPECT_EQ(rig.form->OpenFrame(), frame);
  EXPECT_TRUE(rig.form->PanelDataSetup->isVisible());
  // Cancel leaves without applying.
  frame->cancelButton->click();
  EXPECT_EQ(rig.form->OpenFrame(), nullptr);
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(study.Processing.PostedSpeed, speed);
}

// The overview's Close takes along the working frame whose panel it hides (the setup, the preferences);
// one still on screen stays the open frame. Either way "Data Settings" then shows the one setup frame.
TEST(FrameRouter, OverviewCloseLeavesOneWorkingFrameAtMost) {
  MainWindowRig rig;
  rig.Show();
  TMainForm& f = *rig.form;
  QWidget* setup = f.FrameAutomaticCounterSetup4Channel1;
  struct Case {
    // open brings up a working frame beside the overview; panelsAfterClose and stillOpen say what
    // the overview's Close should leave.
    std::function<void()> open;
    QWidget* frame;
    std::vector<std::string> panelsAfterClose;
    bool stillOpen;
  };
  const Case cases[] = {
      {[&] { f.ButtonPreferences->click(); }, f.FramePreferences1, {}, false},
      {[&] { f.FrameDataOverview1->ButtonEditHeader->click(); }, setup, {}, false},
      {[&] { f.ShowPanelFrame(f.FrameAutomaticCounterConfiguration1); }, f.FrameAutomaticCounterConfiguration1,
       {"PanelDeviceConfiguration"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame->objectName().toStdString());
    // The study is loaded again for each case, because the overview's Close clears it.
    LoadStudy(*rig.base);
    f.ShowPanelFrame(f.FrameDataOverview1);
    c.open();
    ASSERT_EQ(f.OpenFrame(), c.frame);
    // Closing the overview also closes a working frame whose panel it hides (setup, preferences).
    // The configuration frame has its own panel and stays open.
    f.FrameDataOverview1->ButtonClose->click();
    EXPECT_EQ(VisiblePanels(f), c.panelsAfterClose);
    EXPECT_EQ(f.OpenFrame(), c.stillOpen ? c.frame : nullptr);
    EXPECT_EQ(c.frame->isHidden(), !c.stillOpen);

    // The study again, and its "Data Settings": the setup is the one working frame on screen.
    LoadStudy(*rig.base);
    f.ShowPanelFrame(f.FrameDataOverview1);
    f.FrameDataOverview1->ButtonEditHeader->click();
    EXPECT_EQ(VisiblePanels(f), (std::vector<std::string>{"PanelDataDetail", "PanelDataSetup"}));
    EXPECT_EQ(f.OpenFrame(), setup);
    // Preferences takes its place, and its Save leaves the overview alone on screen.
    f.ButtonPreferences->click();
    EXPECT_TRUE(setup->isHidden());
    EXPECT_EQ(VisiblePanels(f), (std::vector<std::string>{"PanelDataDetail", "PanelPreferences"}));
    f.FramePreferences1->ButtonSave->click();
    EXPECT_EQ(VisiblePanels(f), (std::vector<std::string>{"PanelDataDetail"}));
    EXPECT_EQ(f.OpenFrame(), nullptr);
    // Close the overview again so the next case starts with no study or panel.
    f.FrameDataOverview1->ButtonClose->click();
  }
}

TEST(FrameRouter, PreferencesOkTakesTheCopyIntoTheApplication) {
  MainWindowRig rig;
  rig.Show();
  LWBBase& base = *rig.base;
  // Through the router: the screen's saved copy becomes the application's.
  rig.form->ShowPanelFrame(rig.form->FramePreferences1);
  EXPECT_TRUE(rig.form->PanelPreferences->isVisible());
  // A change made to the application's preferences after the screen took its copy.
  base.preferences.SchemeName = "changed behind the screen";
  rig.form->ClosePanelFrame(rig.form->FramePreferences1, TMainForm::FrameClose::Ok);
  EXPECT_FALSE(rig.form->PanelPreferences->isVisible());
  EXPECT_EQ(rig.form->OpenFrame(), nullptr);
  // OK writes the screen's copy back over the application's, so the change made behind the screen
  // is gone.
  EXPECT_NE(base.preferences.SchemeName, "changed behind the screen");
}

// What taking a copy of the preferences sets, without a window.
TEST(FrameRouter, ApplyPreferencesSetsPasswordDatesSchemeAndTheStudiesBins) {
  // A temporary home folder, and recording UI services, so Startup runs without a window or the
  // user's own settings.
  testing::TempHome home;
  platform::RecordingUiServices ui;
  LWBBase base(&ui);
  base.SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
  ASSERT_EQ(base.Startup("1.0.0.0", false, {"larkspur-workbook"}), kStartupOk);
  PreferencesData prefs = base.preferences;
  prefs.DefaultUnitPassword = "sesame";
  prefs.DayFirstDates = 1;
  prefs.SchemeName = "Twelve classes";
  // The speed bins are set to defaults with 3 bins, so the number is easy to find in the studies
  // afterwards.
  prefs.SpeedBinSet.SetDefaults();
  prefs.SpeedBinSet.NumBins = 3;
  // The configuration study gets 7 bins beforehand. Expecting 7 afterwards shows that the
  // preferences' bins reach the file and download studies only.
  base.configStudy.SpeedBinSettings.NumBins = 7;
  ApplyPreferences(base, prefs);
  EXPECT_EQ(base.preferences.SchemeName, "Twelve classes");
  EXPECT_EQ(base.CommandBlock().SavedPassword(), "sesame");
  EXPECT_TRUE(base.LogDayFirst());
  // Day-first dates switch the short date format to dd/mm/yyyy.
  EXPECT_EQ(DateFormats::ShortDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(base.fileStudy.SpeedBinSettings.NumBins, 3);
  EXPECT_EQ(base.downloadStudy.SpeedBinSettings.NumBins, 3);
  EXPECT_EQ(base.configStudy.SpeedBinSettings.NumBins, 7);
  // The date format is process-wide, so it is reset to month first for the tests that follow.
  DateFormats::SetDayFirst(false);
}

}  // namespace
}  // namespace lwb
