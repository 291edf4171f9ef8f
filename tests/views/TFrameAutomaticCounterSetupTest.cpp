// The two-channel setup frame: the box rules and kinds as a table, and the frame as the user drives it
// (lane pairs, dwells of hoses A and B, units, "Toggle A/B hose", the layout rebuilt on "Continue").
#include "views/FrameAutomaticCounterSetup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "platform/UiServices.h"
#include "views/FrameOkSteps.h"
#include "views/SetupFrameFixtures.h"
#include "views/TwoChannelSetupModel.h"
#include "widgets/BitmapButton.h"

namespace lwb {
namespace {

using namespace twochannel;
using lwb::testing::App;
using lwb::testing::SetupStudy;
using lwb::testing::Traffic;

// Only the listed boxes are set; every other box keeps the value a default-constructed Boxes gives
// it.
Boxes Make(std::initializer_list<Box> checked) {
  Boxes b;
  for (Box box : checked) b.Checked[box] = true;
  return b;
}

// The hose count is set to 2 before the preset is built, so each preset here is built on a
// two-hose layout.
LAYOUT_DATA Preset(int type, int lanes, int hoses, int median) {
  LAYOUT_DATA l;
  l.SetHoseCount(2);
  l.BuildPreset(type, lanes, hoses, median);
  return l;
}

// Each row starts from a box state, sets one box to the given checked state, and expects both the
// resulting boxes and the kind derived from them. For example, checking Median from Multi-Lane
// moves the lane box to Single Lane, and unchecking the only lane box leaves it checked.
TEST(TwoChannelSetupModelTest, BoxRulesAndKinds) {
  struct Case {
    Boxes before;
    Box box;
    bool checked;
    Boxes after;
    Kind kind;
  };
  const Case cases[] = {
      {Make({kSingleLane}), kMultiLane, true, Make({kMultiLane}), Kind::ClassTwoLanes},
      {Make({kMultiLane}), kMultiLane, false, Make({kMultiLane}), Kind::ClassTwoLanes},  // one stays checked
      {Make({kSingleLane}), kSingleLane, false, Make({kSingleLane}), Kind::ClassOneLane},
      {Make({kMultiLane}), kMedian, true, Make({kSingleLane, kMedian}), Kind::Median},
      {Make({kSingleLane, kMedian}), kSingleHose, true, Make({kSingleLane, kSingleHose}), Kind::SingleHose},
      {Make({kSingleLane, kSingleHose}), kShortLong, true, Make({kMultiLane, kShortLong}), Kind::ShortLong},
      {Make({kMultiLane, kShortLong}), kShortLong, false, Make({kMultiLane}), Kind::ClassTwoLanes},
      {Make({kSingleLane, kMedian}), kMedian, false, Make({kSingleLane}), Kind::ClassOneLane},
  };
  for (const Case& c : cases) {
    // ClickBox returns the new state and leaves the old one untouched, so each row is independent;
    // the streamed box and flag name the failing row.
    const Boxes after = ClickBox(c.before, c.box, c.checked);
    EXPECT_TRUE(after == c.after) << c.box << " " << c.checked;
    EXPECT_EQ(KindOf(after), c.kind) << c.box;
  }
  // Boxes of a loaded layout, first row that applies.
  EXPECT_TRUE(BoxesForLayout(Preset(kLayoutShortLong, 2, 2, 0)) == Make({kMultiLane, kShortLong}));
  // A one-lane, one-hose volume layout maps to Single Lane plus Single Hose, and a two-lane volume
  // layout with a median maps to Single Lane plus Median rather than Multi-Lane.
  EXPECT_TRUE(BoxesForLayout(Preset(kLayoutVolume, 1, 1, 0)) == Make({kSingleLane, kSingleHose}));
  EXPECT_TRUE(BoxesForLayout(Preset(kLayoutVolume, 2, 2, 1)) == Make({kSingleLane, kMedian}));
  EXPECT_TRUE(BoxesForLayout(Preset(kLayoutClassification, 2, 2, 0)) == Make({kMultiLane}));
  EXPECT_TRUE(BoxesForLayout(Preset(kLayoutClassification, 1, 2, 0)) == Make({kSingleLane}));
}

TEST(TwoChannelSetupModelTest, LanePairsSpacingAndTheSavedLayout) {
  // For a first-lane choice of 1, the second lane is offered the East/West pair with item 1
  // selected. For 2, item 0 is selected. For -1, only "Unknown" is offered, with nothing selected.
  EXPECT_EQ(LaneTwoFor(1).Items, (std::vector<std::string>{"East Bound", "West Bound"}));
  EXPECT_EQ(LaneTwoFor(1).Selected, 1);
  EXPECT_EQ(LaneTwoFor(2).Selected, 0);
  EXPECT_EQ(LaneTwoFor(-1).Items, (std::vector<std::string>{"Unknown"}));
  EXPECT_EQ(LaneTwoFor(-1).Selected, -1);
  // Rounding both ways: 36 in × 2.54 = 91.44, which gives 91 cm, and 91 / 2.54 = 35.8, which gives
  // 36 in, so the pair round-trips.
  EXPECT_EQ(ConvertSpacing(36, true), 91);
  EXPECT_EQ(ConvertSpacing(91, false), 36);

  // Multi-Lane without a spacing is saved as the one-lane classification layout; channels are kept.
  LAYOUT_DATA l = Preset(kLayoutClassification, 2, 2, 0);
  // The channels are swapped first so the checks below can show that BuildSavedLayout keeps the
  // map.
  l.ChannelMap[0] = 2;
  l.ChannelMap[1] = 1;
  // A spacing of 0 turns a two-lane classification into one lane with spacing 0.
  BuildSavedLayout(l, Kind::ClassTwoLanes, false, 0, false);
  EXPECT_EQ(l.LaneCount, 1);
  EXPECT_EQ(l.Lanes[0].HoseSpacing, 0u);
  EXPECT_EQ(l.ChannelMap[0], 2);
  // The same call with 36 in the English unit gives two lanes again, with the spacing stored as 91
  // cm.
  BuildSavedLayout(l, Kind::ClassTwoLanes, false, 36, false);
  EXPECT_EQ(l.LaneCount, 2);
  EXPECT_EQ(l.Lanes[0].HoseSpacing, 91u);
  // A median layout stores spacing 0 even though 36 is given.
  BuildSavedLayout(l, Kind::Median, false, 36, false);
  EXPECT_EQ(l.Median, 1);
  EXPECT_EQ(l.Lanes[0].HoseSpacing, 0u);

  // With a median and hose 1 on B, the A edit holds dwell B; saving puts it back.
  ProcessingSettings p;
  p.DwellA = 0.040;
  p.DwellB = 0.070;
  // The layout is the median one from the line above, with hose 1 on B, so the A edit shows dwell
  // B (0.070).
  const DwellEdits edits = DwellsForEdits(p, l, true);
  EXPECT_DOUBLE_EQ(edits.A, 0.070);
  // The edits are in milliseconds: 70 in A and 40 in B go back as DwellB 0.070 and DwellA 0.040,
  // undoing the swap.
  StoreDwells(p, l, true, 70, 40);
  EXPECT_DOUBLE_EQ(p.DwellA, 0.040);
  EXPECT_DOUBLE_EQ(p.DwellB, 0.070);
  // With the third argument false and -5 in A, both stored dwells are expected to be 0, including
  // B.
  StoreDwells(p, l, false, -5, 40);
  EXPECT_DOUBLE_EQ(p.DwellA, 0.0);
  EXPECT_DOUBLE_EQ(p.DwellB, 0.0);
}

class TwoChannelFrameTest : public ::testing::Test {
 protected:
  // Each test shows the frame and waits until it is exposed, because Qt reports a child as visible
  // only inside a shown window; the isVisible checks need this.
  void SetUp() override {
    frame.resize(800, 560);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  void Load(DeviceData& study) {
    // There are no processEvents after loading, so the checks below read what LoadSetup sets on
    // the widgets directly.
    frame.LoadSetup(&study, &study.Layout, "", nullptr, 0, 122, &study.Settings, &study.Processing);
  }
  std::vector<bool> Checked() {
    // The order is Single Lane, Multi-Lane, Median, Single Hose, Short/Long, matching the expected
    // vectors in the tests.
    return {frame.CheckBoxSingleLane->isChecked(), frame.CheckBoxMultiLane->isChecked(),
            frame.CheckBoxMedian->isChecked(), frame.CheckBoxSingleHose->isChecked(),
            frame.CheckBoxShortLong->isChecked()};
  }

  // Members initialise in declaration order, so the application exists before any widget below is
  // built.
  QApplication& app = App();
  lwb::testing::ShippedSchemes schemes;
  platform::RecordingUiServices ui;
  // The frame comes last so the ui and scheme list it refers to are already constructed, and it is
  // destroyed before them.
  TFrameAutomaticCounterSetup frame{ui, schemes.list};
};

// One frame is loaded three times. Each block checks that nothing from the previous study remains,
// for example an empty spacing edit after the 39 shown for the second study.
TEST_F(TwoChannelFrameTest, LoadingFollowsOnlyTheGivenStudy) {
  auto median = SetupStudy(Traffic::TwoLane);
  median->Layout = Preset(kLayoutVolume, 2, 2, 1);
  Load(*median);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, true, false, false}));
  EXPECT_TRUE(frame.EditDwellB->isVisible());
  EXPECT_EQ(frame.LabelDwellA->text(), "A Dwell");
  EXPECT_TRUE(frame.ComboBoxDirection2->isVisible());
  // A median layout disables "Spacing Unknown".
  EXPECT_FALSE(frame.CheckBoxSpacingUnknown->isEnabled());

  auto twoLanes = SetupStudy(Traffic::TwoLane);
  Load(*twoLanes);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_TRUE(frame.EditDwellB->isHidden());
  EXPECT_EQ(frame.LabelDwellA->text(), "Hose Dwells");
  // The layout's 100 cm is shown in inches: 100 / 2.54 = 39.4, which gives 39.
  EXPECT_EQ(frame.EditHoseSpacing->text(), "39");
  EXPECT_EQ(frame.ComboBoxDirection1->currentText(), "Lane 1");
  EXPECT_EQ(frame.ComboBoxDirection2->currentText(), "Lane 2");
  EXPECT_EQ(frame.EditDwellA->toolTip(), "Minimum dwell: 30ms");
  EXPECT_FALSE(frame.ImageHoseSetup->pixmap().isNull());

  auto oneLane = SetupStudy(Traffic::TwoLane);
  oneLane->Layout = Preset(kLayoutClassification, 1, 2, 0);
  // A spacing of 0 is shown as an empty edit with "Spacing Unknown" checked.
  oneLane->Layout.SetHoseSpacing(true, 0);
  // The lower-case stored name is expected to show as the list item "East Bound".
  oneLane->Layout.Lanes[0].SetName("east bound");
  Load(*oneLane);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_TRUE(frame.EditHoseSpacing->text().isEmpty());
  EXPECT_TRUE(frame.CheckBoxSpacingUnknown->isChecked());
  EXPECT_FALSE(frame.ComboBoxDirection2->isVisible());
  EXPECT_EQ(frame.ComboBoxDirection1->currentText(), "East Bound");
  // Lane 2's combo is hidden for one lane but still holds the paired name.
  EXPECT_EQ(frame.ComboBoxDirection2->currentText(), "West Bound");
}

TEST_F(TwoChannelFrameTest, LaneNamesAndBoxes) {
  auto study = SetupStudy(Traffic::TwoLane);
  Load(*study);
  // Picking item 1 is followed by the change handler, which fills lane 2 with the matching pair
  // and selects "West Bound".
  frame.ComboBoxDirection1->setCurrentIndex(1);  // "East Bound"
  frame.ComboBoxDirection1Change();
  ASSERT_EQ(frame.ComboBoxDirection2->count(), 2);
  EXPECT_EQ(frame.ComboBoxDirection2->currentText(), "West Bound");
  // Free text in lane 1 leaves lane 2 with only "Unknown" and no selection, so its text is empty.
  frame.ComboBoxDirection1->setEditText("Frontage Rd");
  frame.ComboBoxDirection1Change();
  EXPECT_EQ(frame.ComboBoxDirection2->count(), 1);
  EXPECT_EQ(frame.ComboBoxDirection2->itemText(0), "Unknown");
  EXPECT_TRUE(frame.ComboBoxDirection2->currentText().isEmpty());

  // Median by the user: B takes A's text; Single Hose clears the median and hides B again.
  frame.EditDwellA->setText("45");
  // click() fires the box's signals, so the frame's own handler applies the box rules; no manual
  // Change call is needed.
  frame.CheckBoxMedian->click();
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(frame.EditDwellB->text(), "45");
  EXPECT_EQ(frame.LabelDwellB->text(), "B Dwell");
  frame.CheckBoxSingleHose->click();
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false, true, false}));
  EXPECT_TRUE(frame.EditDwellB->isHidden());
  EXPECT_EQ(frame.LabelDwellA->text(), "Hose Dwells");
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.LayoutResult().GetUsedHoseCount(), 1);
  EXPECT_EQ(frame.LayoutResult().Lanes[0].GetName(), "Frontage Rd");
  // A successful Continue leaves CleanPicture null. A refused one keeps it.
  EXPECT_TRUE(frame.CleanPicture.isNull());
}

TEST_F(TwoChannelFrameTest, MedianDwellsFollowTheChannelsAndSurviveContinue) {
  auto study = SetupStudy(Traffic::TwoLane);
  study->Layout = Preset(kLayoutVolume, 2, 2, 1);
  // Hose 1 on B swaps the edits: A shows dwell B (70 ms), and B shows dwell A (40 ms). Saving must
  // swap them back.
  study->Layout.ChannelMap[0] = 2;
  study->Layout.ChannelMap[1] = 1;
  study->Processing.DwellA = 0.040;
  study->Processing.DwellB = 0.070;
  Load(*study);
  EXPECT_EQ(frame.EditDwellA->text(), "70");
  EXPECT_EQ(frame.EditDwellB->text(), "40");
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_DOUBLE_EQ(frame.ProcessingResult().DwellA, 0.040);
  EXPECT_DOUBLE_EQ(frame.ProcessingResult().DwellB, 0.070);
  EXPECT_EQ(frame.LayoutResult().ChannelMap[0], 2);
}

TEST_F(TwoChannelFrameTest, ToggleUnitsAndTheSavedLayout) {
  auto study = SetupStudy(Traffic::TwoLane);
  // The spacing is given as 36 inches.
  study->Layout.SetHoseSpacing(false, 36);
  study->Processing.PostedSpeed = 88;
  Load(*study);
  // The stored 88 km/h shows as 88 / 1.609 = 54.7, which gives 55 mph.
  EXPECT_EQ(frame.EditPostedSpeed->text(), "55");
  // Toggle twice gives back the map; once survives Continue.
  frame.ButtonToggleAB->click();
  frame.ButtonToggleAB->click();
  EXPECT_EQ(frame.SetupLayout.ChannelMap[0], 1);
  frame.ButtonToggleAB->click();
  // English to Metric converts the spacing and the posted speed; back again gives 36.
  frame.ComboBoxMeasure->setCurrentIndex(1);
  frame.ComboBoxMeasureChange();
  EXPECT_EQ(frame.EditHoseSpacing->text(), "91");
  // In metric the speed edit shows the stored 88.
  EXPECT_EQ(frame.EditPostedSpeed->text(), "88");
  EXPECT_EQ(frame.LabelUnits->text(), "centimeters");
  frame.ComboBoxMeasure->setCurrentIndex(0);
  frame.ComboBoxMeasureChange();
  // Switching back gives 36 again, so repeated switching does not drift the spacing.
  EXPECT_EQ(frame.EditHoseSpacing->text(), "36");
  frame.ComboBoxMeasure->setCurrentIndex(1);
  frame.ComboBoxMeasureChange();
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.ProcessingResult().PostedSpeed, 88);
  EXPECT_EQ(frame.SetupResult().Metric, 1);
  EXPECT_EQ(frame.LayoutResult().ChannelMap[0], 2);
  EXPECT_EQ(frame.LayoutResult().ChannelMap[1], 1);
  EXPECT_EQ(frame.LayoutResult().Lanes[0].HoseSpacing, 91u);
  EXPECT_EQ(frame.LayoutResult().LaneCount, 2);

  // Multi-Lane with "Spacing Unknown": one classification lane, spacing 0.
  Load(*study);
  frame.CheckBoxSpacingUnknown->click();
  ASSERT_TRUE(frame.ButtonSaveClick());
  EXPECT_EQ(frame.LayoutResult().LaneCount, 1);
  EXPECT_EQ(frame.LayoutResult().Lanes[0].HoseSpacing, 0u);
  // The single lane still runs over both hoses.
  EXPECT_EQ(frame.LayoutResult().Lanes[0].SecondHose, 2);
}

TEST_F(TwoChannelFrameTest, ContinueRefusesSpeedAndSpacing) {
  auto study = SetupStudy(Traffic::TwoLane);
  Load(*study);
  frame.EditPostedSpeed->setText("999");
  EXPECT_FALSE(frame.ButtonSaveClick());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Posted Speed");
  EXPECT_FALSE(frame.CleanPicture.isNull());  // the frame stays open with its picture
  // The speed is cleared so only the spacing rule can refuse below; an empty speed passes, as the
  // final Continue shows.
  frame.EditPostedSpeed->setText("");
  // Hose spacing within the preferences' bounds, in the shown unit (inches here).
  for (const char* spacing : {"-5", "394", "99999"}) {
    SCOPED_TRACE(spacing);
    ui.messages.clear();
    frame.EditHoseSpacing->setText(spacing);
    EXPECT_FALSE(frame.ButtonSaveClick());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Hose Spacing");
    EXPECT_EQ(ui.messages[0].text, "The hose spacing must be a whole number from 1 to 1000 cm (393 in).");
  }
  ui.messages.clear();
  // 393 in, the largest spacing allowed in inches, is accepted.
  frame.EditHoseSpacing->setText("393");
  EXPECT_TRUE(frame.ButtonSaveClick());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TwoChannelFrameTest, AfterContinueTheStudyIsProcessedAsOneBuiltFromItsRecords) {
  auto study = SetupStudy(Traffic::TwoLane, 0.4);
  Load(*study);
  // Lane 1 at item 0 makes lane 2 "South Bound", which is checked after processing.
  frame.ComboBoxDirection1->setCurrentIndex(0);
  frame.ComboBoxDirection1Change();
  // 45 ms is stored as 0.045 seconds.
  frame.EditDwellA->setText("45");
  ASSERT_TRUE(frame.ButtonSaveClick());
  // ApplyStudySetup copies the frame's results into the study before it is reprocessed.
  ASSERT_TRUE(ApplyStudySetup(*study, frame, schemes.list, ui));
  ASSERT_EQ(study->ProcessData(true, &ui), 0);
  EXPECT_EQ(study->Layout.Lanes[1].GetName(), "South Bound");
  EXPECT_DOUBLE_EQ(study->Processing.DwellA, 0.045);

  // A second study is built from the same records and given the frame's results directly, with
  // scheme 0 as loaded. Its processing must match the study's count for count.
  auto fresh = SetupStudy(Traffic::TwoLane, 0.4);
  fresh->Settings = frame.SetupResult();
  fresh->Processing = frame.ProcessingResult();
  fresh->Layout = frame.LayoutResult();
  fresh->SetScheme(&schemes.list.GetItem(0)->Scheme, schemes.list.GetItem(0)->GetName());
  ASSERT_EQ(fresh->ProcessData(false), 0);
  EXPECT_GT(study->Counters.TotalVehicles, 100);
  EXPECT_EQ(std::memcmp(&study->Counters, &fresh->Counters, sizeof study->Counters), 0);
  ASSERT_EQ(study->MinuteBins.Size(), fresh->MinuteBins.Size());
  // Both bin lists are walked oldest to newer in step. Their sizes were asserted equal, so neither
  // ends early.
  for (const BINNED_DATA *x = study->MinuteBins.Oldest(), *y = fresh->MinuteBins.Oldest(); x && y;
       x = x->Newer, y = y->Newer) {
    ASSERT_EQ(x->Start, y->Start);
    EXPECT_EQ(std::vector<int32_t>(x->Vehicles, x->Vehicles + 4), std::vector<int32_t>(y->Vehicles, y->Vehicles + 4));
  }
}

}  // namespace
}  // namespace lwb
