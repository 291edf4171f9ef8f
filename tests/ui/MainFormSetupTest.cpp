// The setup frames in the main window: the frame chosen for a study, "Continue" through the frame
// router (processed and shown, or refused and left open), and the layout chooser made at start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fixtures/SynthStudies.h"
#include "synth/Synth.h"
#include "ui/MainWindowRig.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameDataOverview.h"
#include "widgets/ColorButton.h"
#include "widgets/FloatingPanel.h"
#include "widgets/ScreenScale.h"

namespace lwb {
namespace {

using lwb::testing::MainWindowRig;

// A downloaded study of synthesized traffic, current in the application object.
DeviceData& Download(LWBBase& base, bool fourHose) {
  const synth::Scenario s = fourHose ? synth::FourHoseScenario(synth::Format::TickRecord, 0.3, 300, 9)
                                     : synth::TwoLaneScenario(synth::Format::TickRecord, 0.3, 300, 9);
  DeviceData& study = base.downloadStudy;
  testing::FillFromScenario(s, study);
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
  EXPECT_EQ(rig.form->OpenFrame(), four);
  four->EditPostedSpeed->setText("50");
  four->ButtonSave->click();
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.overviews, 1);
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
  EXPECT_EQ(rig.overviews, 0);
  // Cancel leaves without applying.
  two->ButtonCancel->click();
  EXPECT_FALSE(rig.form->PanelDataSetup->isVisible());
  EXPECT_EQ(rig.form->OpenFrame(), nullptr);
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
    QWidget* expected = c.twoChannelFrame ? static_cast<QWidget*>(rig.form->FrameAutomaticCounterSetup1)
                                          : rig.form->FrameAutomaticCounterSetup4Channel1;
    EXPECT_TRUE(expected->isVisible()) << c.fourHose << c.useOld;
    EXPECT_EQ(rig.form->OpenFrame(), expected);
    // The whole frame in view, Continue and Cancel too.
    EXPECT_TRUE(QRect(QPoint(), rig.form->AdvPanelMain->size()).contains(rig.form->PanelDataSetup->geometry()))
        << c.fourHose << c.useOld;
    EXPECT_EQ(study.Modified, 0);
    rig.base->currentStudy = nullptr;
  }
}

// Every visible control of `frame` lies inside its parent; says which does not.
std::string ControlsOutsideTheirParents(QWidget* frame) {
  std::string outside;
  for (QWidget* w : frame->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(frame) || !w->parentWidget() || w->isWindow()) continue;
    if (!QRect(QPoint(), w->parentWidget()->size()).contains(w->geometry()))
      outside += " " + w->objectName().toStdString() + "(" + w->metaObject()->className() + ")";
  }
  return outside;
}

// Runs inside `MainFormSetup.EveryControlInsideAt144Dpi`, in a process started at a set screen density.
TEST(MainFormSetupAtScreenDensity, EveryControlInsideItsParentAndThePictureWhole) {
  const char* expected = std::getenv("LWB_EXPECTED_SCREEN_SCALE");
  if (!expected) GTEST_SKIP() << "started by MainFormSetup.EveryControlInsideAt144Dpi with a screen density set";
  MainWindowRig rig;
  EXPECT_FLOAT_EQ(ScreenScale, std::stof(expected));
  rig.Show();
  rig.base->preferences.UseOldSetup = true;
  for (const bool fourHose : {false, true}) {
    DeviceData& study = Download(*rig.base, fourHose);
    rig.form->ShowStudySetup(&study, study.Layout, "", nullptr, 0, study.Settings, study.Processing);
    QWidget* frame = fourHose ? static_cast<QWidget*>(rig.form->FrameAutomaticCounterSetup4Channel1)
                              : rig.form->FrameAutomaticCounterSetup1;
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(ControlsOutsideTheirParents(frame), "") << (fourHose ? "four-channel frame" : "two-channel frame");
    // The scale never changes once the window stands.
    EXPECT_FLOAT_EQ(ScreenScale, std::stof(expected));
    if (!fourHose) {
      auto* two = qobject_cast<TFrameAutomaticCounterSetup*>(frame);
      EXPECT_TRUE(two->ComboBoxDirection2->isVisible());
      const QSizeF picture = two->ImageHoseSetup->pixmap().deviceIndependentSize();
      EXPECT_EQ(picture.toSize(), two->ImageHoseSetup->size()) << "the road picture is cropped or stretched";
    }
    frame->findChild<QPushButton*>("ButtonCancel")->click();
    rig.base->currentStudy = nullptr;
  }
}

// A screen of 144 dots per inch where Qt does not scale (the views scale their design sizes by 1.5) and
// where Qt rounds its ratio up to 2 (the views keep their design sizes): both setup frames whole.
TEST(MainFormSetup, EveryControlInsideAt144Dpi) {
  const struct {
    const char* variable;
    const char* value;
    const char* scale;
  } cases[] = {{"QT_ENABLE_HIGHDPI_SCALING", "0", "1.5"}, {"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round", "1"}};
  for (const auto& c : cases) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      setenv("QT_FONT_DPI", "144", 1);
      setenv(c.variable, c.value, 1);
      setenv("LWB_EXPECTED_SCREEN_SCALE", c.scale, 1);
      execl("/proc/self/exe", "test_ui", "--gtest_filter=MainFormSetupAtScreenDensity.*", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.variable << "=" << c.value;
  }
}

}  // namespace
}  // namespace lwb
