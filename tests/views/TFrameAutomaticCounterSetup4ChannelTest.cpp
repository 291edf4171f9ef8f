// The four-channel setup frame as the user drives it (offscreen, no modal waits): loading, units,
// spacing, dwells, the road picture with its channel menu and lane combos, "Change Layout", and what
// "Continue" accepts and hands back.
#include "views/FrameAutomaticCounterSetup4Channel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <cstring>

#include "platform/UiServices.h"
#include "views/FrameOkSteps.h"
#include "views/LayoutSelectionForm.h"
#include "views/PaintBox.h"
#include "views/SetupFrameFixtures.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"

namespace lwb {
namespace {

using lwb::testing::App;
using lwb::testing::SetupStudy;
using lwb::testing::Traffic;

// ---- what the frame router makes of "Continue" ----

// Every count of two processed studies.
void ExpectSameProcessing(const DeviceData& a, const DeviceData& b) {
  EXPECT_EQ(std::memcmp(&a.Counters, &b.Counters, sizeof a.Counters), 0);
  ASSERT_EQ(a.MinuteBins.Size(), b.MinuteBins.Size());
  const BINNED_DATA* x = a.MinuteBins.Oldest();
  const BINNED_DATA* y = b.MinuteBins.Oldest();
  for (; x && y; x = x->Newer, y = y->Newer) {
    ASSERT_EQ(x->Start, y->Start);
    EXPECT_EQ(std::vector<int32_t>(x->Vehicles, x->Vehicles + 4), std::vector<int32_t>(y->Vehicles, y->Vehicles + 4));
    EXPECT_EQ(std::vector<int32_t>(x->Axles, x->Axles + 4), std::vector<int32_t>(y->Axles, y->Axles + 4));
    EXPECT_EQ(std::vector<int32_t>(x->Hits, x->Hits + 4), std::vector<int32_t>(y->Hits, y->Hits + 4));
    for (int lane = 0; lane < 4; ++lane)
      for (int c = 0; c < x->ClassCount(); ++c) EXPECT_EQ(x->LaneClassCount(lane, c), y->LaneClassCount(lane, c));
  }
}

class FourChannelFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1000, 720);
    frame.SetLayoutChooser(&chooser);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  void Load(DeviceData& study, int schemeIndex = 0) {
    frame.LoadSetup(&study, &study.Layout, "", nullptr, schemeIndex, 122, &study.Settings, &study.Processing);
    QCoreApplication::processEvents();
  }
  void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);  // leaving the edit runs its exit rule
  }
  // The point of a hose (1-based) over a lane's centre, in the paint box's coordinates.
  QPointF HosePoint(int hose, int lane = 1) {
    const double r = frame.PaintBoxLayout->devicePixelRatioF();
    return QPointF(frame.SetupLayout.HoseX[hose - 1] / r, frame.SetupLayout.LaneCentreY[lane - 1] / r);
  }

  QApplication& app = App();
  lwb::testing::ShippedSchemes schemes;
  platform::RecordingUiServices ui;
  TLayoutSelectionForm chooser;
  TFrameAutomaticCounterSetup4Channel frame{ui, schemes.list};
};

TEST_F(FourChannelFrameTest, LoadFillsEveryControlFromItsArguments) {
  auto study = SetupStudy(Traffic::FourHose);
  std::strcpy(study->Settings.Location, "Main St");
  study->Processing.PostedSpeed = 96;
  study->Processing.AxleFactors[1] = 2.5f;
  Load(*study, 1);
  EXPECT_EQ(frame.EditLocation->text(), "Main St");
  EXPECT_EQ(frame.EditPostedSpeed->text(), "60");
  EXPECT_EQ(frame.LabelSpeedUnits->text(), "MPH");
  EXPECT_EQ(frame.LabelUnits->text(), "inches");
  EXPECT_EQ(frame.EditHoseSpacing->text(), "39");  // 100 cm
  EXPECT_FALSE(frame.CheckBoxSpacingUnknown->isChecked());
  EXPECT_EQ(frame.ComboBoxClassScheme->currentIndex(), 1);
  EXPECT_EQ(frame.EditDwell->text(), "55");
  EXPECT_EQ(frame.DayEdits[1]->text(), "2.5");
  EXPECT_EQ(frame.DayEdits[0]->text(), "2");
  EXPECT_TRUE(frame.EditDwell2->isHidden());
  EXPECT_EQ(frame.LabelDwell->text(), "Dwell Time");
  EXPECT_TRUE(frame.PaintBoxLayout->isVisible());
  // Two lanes: their combos beside the lanes, names as stored, travel 1->2 and 4->3.
  for (int i = 0; i < 2; ++i) {
    QComboBox* d = frame.DirectionCombos[static_cast<size_t>(i)];
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->currentText(), QString("Lane %1").arg(i + 1));
    const int centre = d->geometry().center().y();
    EXPECT_NEAR(centre, frame.SetupLayout.LaneCentreY[i] / frame.devicePixelRatioF(), 2);
    EXPECT_TRUE(frame.TravelCombos[static_cast<size_t>(i)]->isVisible());
  }
  EXPECT_EQ(frame.TravelCombos[0]->currentIndex(), 0);
  EXPECT_EQ(frame.TravelCombos[1]->currentIndex(), 1);
  EXPECT_FALSE(frame.DirectionCombos[2]->isVisible());
  EXPECT_FALSE(frame.LabelLayoutSavedAsSingleLaneNote->isVisible());

  // Continue without changes hands back what was loaded.
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(frame.SetupResult() == study->Settings);
  EXPECT_TRUE(frame.ProcessingResult() == study->Processing);
  EXPECT_TRUE(frame.LayoutResult() == study->Layout);
  EXPECT_EQ(frame.SchemeIndexResult(), 1);
}

TEST_F(FourChannelFrameTest, ResultDependsOnlyOnTheArguments) {
  auto first = SetupStudy(Traffic::FourHose);
  first->Processing.DwellA = 0.050;
  first->Processing.DwellB = 0.070;
  first->Layout.BuildPreset(kLayoutClassification, 2, 4, 1);
  first->Layout.SetHoseSpacing(true, 100);
  Load(*first);
  EXPECT_EQ(frame.EditDwell2->text(), "70");  // a median keeps its own dwell B
  EXPECT_EQ(frame.LabelDwell->text(), "A&B Dwell");
  EXPECT_EQ(frame.LabelDwell2->text(), "C&D Dwell");

  auto second = SetupStudy(Traffic::TwoLane);
  second->Layout.SetHoseSpacing(true, 0);  // spacing unknown: no spacing of the first study shows
  second->Processing.DwellA = 0.040;
  second->Processing.DwellB = 0.090;
  Load(*second);
  EXPECT_TRUE(frame.CheckBoxSpacingUnknown->isChecked());
  EXPECT_TRUE(frame.EditHoseSpacing->text().isEmpty());
  EXPECT_TRUE(frame.EditDwell2->isHidden());
  EXPECT_DOUBLE_EQ(frame.ProcessingResult().DwellB, 0.040);  // no median: dwell B follows dwell A
  EXPECT_FALSE(frame.DirectionCombos[2]->isVisible());
}

TEST_F(FourChannelFrameTest, UnitsSpacingAndDwellControls) {
  auto study = SetupStudy(Traffic::TwoLane);
  study->Processing.PostedSpeed = 96;
  Load(*study);
  // English to Metric rewrites the shown spacing and speed; what is stored stays.
  frame.ComboBoxMeasure->setCurrentIndex(1);
  frame.ComboBoxMeasureChange();
  EXPECT_EQ(frame.EditHoseSpacing->text(), "100");
  EXPECT_EQ(frame.EditPostedSpeed->text(), "96");
  EXPECT_EQ(frame.LabelUnits->text(), "centimeters");
  EXPECT_EQ(frame.SetupResult().Metric, 1);
  EXPECT_EQ(frame.LayoutResult().Lanes[0].HoseSpacing, 100u);
  frame.ComboBoxMeasure->setCurrentIndex(0);
  frame.ComboBoxMeasureChange();

  // "Calculate Dwell" for 60 mph over 122 cm.
  frame.BitmapButtonCalculateDwell->click();
  EXPECT_EQ(frame.EditDwell->text(), "45");
  EXPECT_TRUE(frame.EditDwell->toolTip().startsWith("Minimum dwell: 30ms\r\nWith your dwell set at 45ms...\r\n"));
  // A speed beyond 255 km/h is said, and the dwell stays as it was (not one for no speed).
  ui.messages.clear();
  frame.EditPostedSpeed->setText("200");
  frame.BitmapButtonCalculateDwell->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Posted Speed");
  EXPECT_EQ(frame.EditDwell->text(), "45");
  frame.EditPostedSpeed->setText("60");
  ui.messages.clear();
  Type(frame.EditDwell, "12");  // below the minimum
  EXPECT_EQ(frame.EditDwell->text(), "30");
  EXPECT_DOUBLE_EQ(frame.ProcessingResult().DwellA, 0.030);

  // "Spacing Unknown" on a classification layout: every lane volume-only, the scheme off, the axle
  // factors on; "Continue" then stores "Directional Volume".
  frame.CheckBoxSpacingUnknown->click();
  for (const LANE_DATA& lane : frame.LayoutResult().Lanes) EXPECT_EQ(lane.HoseSpacing, 0u);
  EXPECT_FALSE(frame.ComboBoxClassScheme->isEnabled());
  EXPECT_FALSE(frame.EditHoseSpacing->isEnabled());
  // The spacing it keeps stays readable on the disabled edit's silver.
  ASSERT_FALSE(frame.EditHoseSpacing->text().isEmpty());
  const QImage shot = frame.EditHoseSpacing->grab().toImage();
  int dark = 0;
  for (int y = 4; y < shot.height() - 4; ++y)
    for (int x = 4; x < shot.width() - 4; ++x) dark += qGray(shot.pixel(x, y)) < 0x80;
  EXPECT_GT(dark, 5);
  EXPECT_TRUE(frame.ButtonAxlesPerVehicle->isEnabled());
  ASSERT_TRUE(frame.CheckBoxDirectionalVolume->isEnabled());
  frame.CheckBoxDirectionalVolume->click();
  frame.ButtonAxlesPerVehicle->click();
  EXPECT_TRUE(frame.AdvPanelCorrectionFactors->isVisible());
  EXPECT_FALSE(frame.AdvPanelClassSpacing->isVisible());
  frame.ButtonBackToClassSpacing->click();
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.ProcessingResult().DirectionalVolume, 1);
}

TEST_F(FourChannelFrameTest, ContinueRefusesValuesThatCannotBeStored) {
  const char* kSpacing = "The hose spacing must be a whole number from 1 to 1000 cm (393 in).";
  struct Refusal {
    const char* field;
    const char* text;
    int measure;
    const char* caption;
    const char* message;
  };
  const Refusal cases[] = {
      {"EditPostedSpeed", "999", 0, "Posted Speed", "The posted speed must be a whole number from 0 to 255 KPH (159 MPH)."},
      {"EditPostedSpeed", "160", 0, "Posted Speed", "The posted speed must be a whole number from 0 to 255 KPH (159 MPH)."},
      {"EditPostedSpeed", "256", 1, "Posted Speed", "The posted speed must be a whole number from 0 to 255 KPH (159 MPH)."},
      {"EditHoseSpacing", "-5", 0, "Hose Spacing", kSpacing},
      {"EditHoseSpacing", "394", 0, "Hose Spacing", kSpacing},
      {"EditHoseSpacing", "1001", 1, "Hose Spacing", kSpacing},
      {"EditHoseSpacing", "99999", 1, "Hose Spacing", kSpacing},
      {"EditTue", "-2", 0, "Axles/Vehicle", "The axles per vehicle for Tuesday must be a positive number."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    auto study = SetupStudy(Traffic::TwoLane);
    study->Processing.PostedSpeed = 80;
    Load(*study);
    if (c.measure == 1) {
      frame.ComboBoxMeasure->setCurrentIndex(1);
      frame.ComboBoxMeasureChange();
    }
    ui.messages.clear();
    frame.findChild<QLineEdit*>(c.field)->setText(c.text);
    EXPECT_FALSE(frame.ButtonSaveClick());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, c.caption);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(frame.ProcessingResult().PostedSpeed, 80);  // never the wrapped 8-bit value
  }
  // The largest speeds accepted, and factors that fall back to 2.
  auto study = SetupStudy(Traffic::TwoLane);
  Load(*study);
  ui.messages.clear();
  frame.EditPostedSpeed->setText("159");
  frame.EditHoseSpacing->setText("393");  // the largest spacing, in inches
  frame.DayEdits[0]->setText("abc");
  frame.DayEdits[6]->setText("0");
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.ProcessingResult().PostedSpeed, 255);
  EXPECT_EQ(frame.LayoutResult().GetHoseSpacing(false, 1), 393u);
  EXPECT_EQ(frame.ProcessingResult().AxleFactors[0], 2.0f);
  EXPECT_EQ(frame.ProcessingResult().AxleFactors[6], 2.0f);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FourChannelFrameTest, LaneNamesDirectionsAndTheSingleLaneCollapse) {
  auto study = SetupStudy(Traffic::TwoLane);  // lane 1 hoses 1->2, lane 2 hoses 2->1
  study->Layout.Lanes[0].SetName("  ");
  study->Layout.Lanes[1].SetName("Main St");
  Load(*study);
  QComboBox* lane1 = frame.DirectionCombos[0];
  QComboBox* lane2 = frame.DirectionCombos[1];
  EXPECT_EQ(lane1->currentText(), "Northbound");
  EXPECT_EQ(lane2->currentText(), "Main St");
  // Choosing "Southbound" for lane 1 gives the lane travelling the other way "Northbound".
  lane1->setCurrentIndex(1);
  frame.ComboBoxDirectionChange(lane1);
  EXPECT_EQ(lane2->currentText(), "Northbound");
  // A name of the user's own changes no other lane.
  lane1->setEditText("Exit ramp");
  frame.ComboBoxDirectionChange(lane1);
  EXPECT_EQ(lane2->currentText(), "Northbound");

  // Both lanes the same way over the same hoses: the note, and one lane on saving.
  frame.TravelCombos[1]->setCurrentIndex(0);
  frame.ComboBoxTravelDirectionChange(frame.TravelCombos[1]);
  EXPECT_TRUE(frame.LabelLayoutSavedAsSingleLaneNote->isVisible());
  lane1->setEditText("Northbound");
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.LayoutResult().LaneCount, 1);
  EXPECT_EQ(frame.LayoutResult().Lanes[0].GetName(), "Northbound(A-B)");
}

TEST_F(FourChannelFrameTest, HoverClickAndTheChannelMenu) {
  auto study = SetupStudy(Traffic::FourHose);
  study->Status.ChannelCount = 4;
  Load(*study);
  // Hover highlights the hose under the mouse, once per change.
  frame.PaintBoxLayoutMouseMove(HosePoint(1));
  EXPECT_EQ(frame.SetupLayout.HighlightedHose, 1);
  EXPECT_TRUE(frame.HoverChanged());
  frame.PaintBoxLayout->repaint();
  EXPECT_FALSE(frame.HoverChanged());
  frame.PaintBoxLayoutMouseMove(HosePoint(1) + QPointF(0, 2));
  EXPECT_FALSE(frame.HoverChanged());
  frame.PaintBoxLayoutMouseMove(QPointF(5, 5));
  EXPECT_EQ(frame.SetupLayout.HighlightedHose, 0);

  // A click beside the hoses opens nothing; on hose 1 the menu offers B, C, D and three swaps.
  frame.PaintBoxLayoutMouseDown(QPointF(5, 5), QPoint(5, 5));
  EXPECT_FALSE(frame.PopupMenuChannels->isVisible());
  frame.PaintBoxLayoutMouseDown(HosePoint(1), frame.PaintBoxLayout->mapToGlobal(HosePoint(1).toPoint()));
  EXPECT_EQ(frame.PopupTag, 1);
  EXPECT_FALSE(frame.ChannelItems[0]->isVisible());
  EXPECT_TRUE(frame.ChannelItems[3]->isVisible());
  EXPECT_EQ(frame.SwapItems[0]->text(), "Swap A && B");
  EXPECT_TRUE(frame.SwapItems[2]->isVisible());
  frame.PopupMenuChannels->hide();

  // "Swap A && B": hose 1 on B, hose 2 on A.
  frame.SwapItems[0]->trigger();
  EXPECT_EQ(frame.LayoutResult().ChannelMap[0], 2);
  EXPECT_EQ(frame.LayoutResult().ChannelMap[1], 1);
  // "Set as Channel &A" on hose 1 puts two hoses on A; Continue asks and No keeps the frame open.
  frame.ChannelItems[0]->trigger();
  ui.answer = platform::MessageResult::No;
  EXPECT_FALSE(frame.ButtonSaveClick());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Channel Setup");
  EXPECT_EQ(ui.messages[0].text, "Channel A is on hoses 1 and 2.\r\n\r\nContinue anyway?");
  EXPECT_EQ(ui.messages[0].buttons, platform::MessageButtons::YesNo);
  ui.answer = platform::MessageResult::Yes;
  EXPECT_TRUE(frame.ButtonSaveClick());
}

TEST_F(FourChannelFrameTest, TwoChannelCounterOffersAAndBOnly) {
  auto study = SetupStudy(Traffic::TwoLane);
  study->Status.ChannelCount = 2;
  Load(*study);
  frame.BuildChannelMenu(1);
  EXPECT_FALSE(frame.ChannelItems[0]->isVisible());
  EXPECT_TRUE(frame.ChannelItems[1]->isVisible());
  EXPECT_FALSE(frame.ChannelItems[2]->isVisible());
  EXPECT_TRUE(frame.SwapItems[0]->isVisible());
  EXPECT_FALSE(frame.SwapItems[1]->isVisible());
}

TEST_F(FourChannelFrameTest, ChangeLayoutKeepsTheChannelsAndCancelChangesNothing) {
  auto study = SetupStudy(Traffic::FourHose);
  study->Status.ChannelCount = 4;
  study->Layout.SetChannelMap(4, 3, 2, 1);
  Load(*study);
  frame.ButtonSelectLayout->click();
  ASSERT_TRUE(chooser.isVisible());
  EXPECT_EQ(chooser.PresetList.Count, 10);
  chooser.ButtonCancel->click();
  EXPECT_TRUE(frame.LayoutResult() == study->Layout);

  frame.ButtonSelectLayout->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
  const QPoint cell = chooser.PresetList.CellRects[7].center() / chooser.devicePixelRatioF();  // 4 lanes, median
  QTest::mousePress(chooser.PaintBoxLayoutSelection, Qt::LeftButton, {}, cell);
  chooser.ButtonSave->click();
  EXPECT_EQ(frame.LayoutResult().LaneCount, 4);
  EXPECT_EQ(frame.LayoutResult().Median, 2);
  EXPECT_EQ(std::vector<int>(frame.LayoutResult().ChannelMap, frame.LayoutResult().ChannelMap + 4),
            (std::vector<int>{4, 3, 2, 1}));
  QCoreApplication::processEvents();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame.DirectionCombos[static_cast<size_t>(i)]->isVisible()) << i;
  EXPECT_EQ(frame.DirectionCombos[0]->currentText(), "Lane 1");  // the names keep their texts
  EXPECT_FALSE(frame.CheckBoxSpacingUnknown->isEnabled());      // short/long
}

TEST_F(FourChannelFrameTest, AfterContinueTheStudyIsProcessedAsOneBuiltFromItsRecords) {
  auto study = SetupStudy(Traffic::FourHose, 0.4);
  study->Status.ChannelCount = 4;
  Load(*study, 1);
  frame.EditPostedSpeed->setText("50");
  frame.EditDwell->setText("40");
  frame.DirectionCombos[0]->setEditText("Northbound");
  frame.DirectionCombos[1]->setEditText("Southbound");
  ASSERT_TRUE(frame.ButtonSaveClick());
  ASSERT_TRUE(ApplyStudySetup(*study, frame, schemes.list, ui));
  EXPECT_EQ(study->Modified, 1);
  ASSERT_EQ(study->ProcessData(true, &ui), 0);

  auto fresh = SetupStudy(Traffic::FourHose, 0.4);
  fresh->Settings = frame.SetupResult();
  fresh->Processing = frame.ProcessingResult();
  fresh->Layout = frame.LayoutResult();
  fresh->SetScheme(&schemes.list.GetItem(1)->Scheme, schemes.list.GetItem(1)->GetName());
  ASSERT_EQ(fresh->ProcessData(false), 0);
  EXPECT_EQ(study->Processing.PostedSpeed, 80);
  EXPECT_EQ(study->Layout.Lanes[1].GetName(), "Southbound");
  EXPECT_GT(study->Counters.TotalVehicles, 100);
  ExpectSameProcessing(*study, *fresh);
}

TEST_F(FourChannelFrameTest, ARefusedValueLeavesTheStudyAsItWas) {
  auto study = SetupStudy(Traffic::FourHose);
  study->Modified = 0;
  const ProcessingSettings before = study->Processing;
  Load(*study);
  frame.EditPostedSpeed->setText("999");
  frame.EditDwell->setText("70");
  // What the router does on Continue: it stops at a refusal, before copying or processing.
  const bool accepted = frame.ButtonSaveClick();
  if (accepted && ApplyStudySetup(*study, frame, schemes.list, ui)) study->ProcessData(true, &ui);
  EXPECT_FALSE(accepted);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Posted Speed");
  EXPECT_TRUE(study->Processing == before);
  EXPECT_EQ(study->Modified, 0);
  EXPECT_TRUE(study->MinuteBins.Empty());
  EXPECT_TRUE(frame.isVisible());
}

}  // namespace
}  // namespace lwb
