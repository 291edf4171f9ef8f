// The setup frames in the main window: the frame chosen for a study, "Continue" through the frame
// router (processed and shown, or refused and left open), and the layout chooser made at start-up.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "synth/Synth.h"
#include "ui/MainWindowRig.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameDataOverview.h"
#include "widgets/ColorButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

using lwb::testing::MainWindowRig;

// A downloaded study of synthesized traffic, current in the application object.
DeviceData& Download(LWBBase& base, bool fourHose) {
  const synth::Scenario s = fourHose ? synth::FourHoseScenario(synth::Format::TickRecord, 0.3, 300, 9)
                                     : synth::TwoLaneScenario(synth::Format::TickRecord, 0.3, 300, 9);
  DeviceData& study = base.downloadStudy;
  synth::FillStudy(synth::Synthesize(s), study);
  synth::BuildLayout(s, study.Layout);
  study.Status.ChannelCount = fourHose ? 4 : 2;
  study.Header.ModelNumber = 3;
  study.Modified = 0;
  base.currentStudy = &study;
  return study;
}

TEST(MainFormSetup, ContinueProcessesTheStudyThroughTheRouter) {
  MainWindowRig rig;
  rig.Show();
  DeviceData& study = Download(*rig.base, true);
  rig.base->preferences.UseOldSetup = true;  // a four-channel study still gets the four-channel frame
  rig.form->ShowStudySetup(&study, study.Layout, "", nullptr, 0, study.Settings, study.Processing);
  auto* four = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(rig.form->FrameAutomaticCounterSetup4Channel1);
  ASSERT_NE(four, nullptr);
  ASSERT_TRUE(four->isVisible());
  EXPECT_TRUE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.form->OpenFrame, four);
  four->EditPostedSpeed->setText("50");
  four->ButtonSave->click();
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.form->overviews, 1);
  EXPECT_EQ(study.Processing.PostedSpeed, 80);
  EXPECT_EQ(study.Modified, 1);
  EXPECT_FALSE(study.MinuteBins.Empty());
}

TEST(MainFormSetup, ARefusalKeepsTheTwoChannelFrameOpenAndTheStudyAsItWas) {
  MainWindowRig rig;
  rig.Show();
  DeviceData& study = Download(*rig.base, false);
  rig.base->preferences.UseOldSetup = true;
  rig.form->ShowStudySetup(&study, study.Layout, "", nullptr, 0, study.Settings, study.Processing);
  auto* two = qobject_cast<TFrameAutomaticCounterSetup*>(rig.form->FrameAutomaticCounterSetup1);
  ASSERT_NE(two, nullptr);
  ASSERT_TRUE(two->isVisible());
  EXPECT_FALSE(rig.form->FrameAutomaticCounterSetup4Channel1->isVisible());
  const ProcessingSettings before = study.Processing;
  two->EditPostedSpeed->setText("999");
  two->ButtonSave->click();
  ASSERT_FALSE(rig.ui.messages.empty());
  EXPECT_EQ(rig.ui.messages.back().caption, "Posted Speed");
  EXPECT_TRUE(rig.form->PanelDataSetup->isVisible());
  EXPECT_TRUE(two->isVisible());
  EXPECT_TRUE(study.Processing == before);
  EXPECT_EQ(study.Modified, 0);
  EXPECT_TRUE(study.MinuteBins.Empty());
  EXPECT_EQ(rig.form->overviews, 0);
  // Cancel leaves without applying.
  two->ButtonCancel->click();
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.form->OpenFrame, nullptr);
}

TEST(MainFormSetup, DataSettingsOpensTheFrameOfTheStudysChannels) {
  const struct {
    bool fourHose;
    bool useOld;
    bool twoChannelFrame;
  } cases[] = {{true, true, false}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    MainWindowRig rig;
    rig.Show();
    DeviceData& study = Download(*rig.base, c.fourHose);
    rig.base->preferences.UseOldSetup = c.useOld;
    rig.form->FrameDataOverview1->ButtonEditHeader->click();
    QWidget* expected = c.twoChannelFrame ? rig.form->FrameAutomaticCounterSetup1
                                          : rig.form->FrameAutomaticCounterSetup4Channel1;
    EXPECT_TRUE(expected->isVisible()) << c.fourHose << c.useOld;
    EXPECT_EQ(rig.form->OpenFrame, expected);
    // The whole frame in view, Continue and Cancel too.
    EXPECT_TRUE(QRect(QPoint(), rig.form->AdvPanelMain->size()).contains(rig.form->PanelDataSetup->geometry()))
        << c.fourHose << c.useOld;
    EXPECT_EQ(study.Modified, 0);
    rig.base->currentStudy = nullptr;
  }
}

}  // namespace
}  // namespace lwb
