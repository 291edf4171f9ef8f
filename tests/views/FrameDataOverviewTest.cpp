/*
 * Tests the study overview frame and the overview model behind it. Each frame test builds a
 * processed synthetic study with StudyOnLanes and passes it, with meter settings, to
 * ShowStudyOverview. It then checks label texts, tooltips, visibility and grid cells against the
 * study's own counters, so the expected values follow the synthesizer instead of being fixed
 * numbers. The fixture's frame is reused across several studies within a test, which proves that
 * each call resets what the previous study showed. The DataOverviewModel tests call ComputeQuality
 * and MeterHelpSections directly, and the last test saves screenshots for inspection.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTextEdit>
#include <cmath>
#include <cstring>

#include "fixtures/Screenshots.h"
#include "study/QualityMeter.h"
#include "views/DataOverviewModel.h"
#include "views/FrameDataOverview.h"
#include "views/FrameDataOverviewStudies.h"

namespace lwb {
namespace {

using testing::StudyOnLanes;

// Converts a label's text to std::string so that EXPECT_EQ can compare it with string literals and
// prints readable failures.
std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

// Yields an empty string for a cell without an item, so checks for "" pass for both an empty item
// and a missing one instead of dereferencing null.
std::string Cell(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text().toStdString() : std::string();
}

// Each caller gets its own defaulted copy, so a test that edits its meters cannot leak those edits
// into another test.
MeterSettings DefaultMeters() {
  MeterSettings m;
  m.SetDefaults();
  return m;
}

class FrameDataOverviewTest : public ::testing::Test {
 protected:
  // The frame is sized and shown because isVisible is false for every child of an unshown widget,
  // which would hide the frame's own show and hide choices.
  FrameDataOverviewTest() {
    frame.resize(900, 700);
    frame.show();
  }
  // Declared before frame, so members initialise in that order and the application object exists
  // before the widget is constructed.
  QApplication& app = testing::App();
  TFrameDataOverview frame;
  MeterSettings meters = DefaultMeters();
};

TEST_F(FrameDataOverviewTest, TwoLaneClassStudy) {
  auto study = StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
  const COUNTER_DATA& c = study->Counters;
  ASSERT_GT(c.TotalVehicles, 0);
  // A study with data returns 0; the blank study test below shows that one without memory returns
  // 1.
  ASSERT_EQ(frame.ShowStudyOverview(study.get(), &meters), 0);
  EXPECT_EQ(frame.Study(), study.get());

  EXPECT_EQ(Text(frame.StaticTextUnitType), study->ModelName());
  EXPECT_EQ(Text(frame.StaticTextUnitID), "SYNTH");
  EXPECT_EQ(Text(frame.StaticTextSerialNumber), "0001234567");
  EXPECT_EQ(Text(frame.StaticTextHoseSetup), study->Layout.GetDescription(false));
  EXPECT_EQ(Text(frame.StaticTextClassScheme), "one class");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(frame.StaticTextHoseCounts[i]->isVisible());
    // The visible count is the kept hits, while the tooltip carries the raw hits from before
    // filtering, so the two counters must not be swapped.
    EXPECT_EQ(Text(frame.StaticTextHoseCounts[i]), std::to_string(c.KeptHits[i]));
    EXPECT_EQ(frame.StaticTextHoseCounts[i]->toolTip().toStdString(),
              "Before filtering: " + std::to_string(c.RawHits[i]) + " hits.");
  }
  // Two lanes use only hoses A and B, so slot 2's value and slot 3's label are both hidden.
  EXPECT_FALSE(frame.StaticTextHoseCounts[2]->isVisible());
  EXPECT_FALSE(frame.LabelHoseCounts[3]->isVisible());

  EXPECT_EQ(Text(frame.LabelDirectionVehicles[0]), "Northbound Vehicles:");
  EXPECT_EQ(Text(frame.LabelDirectionVehicles[1]), "Southbound Vehicles:");
  EXPECT_EQ(Text(frame.StaticTextDirectionVehicles[1]), std::to_string(c.LaneVehicleTotals[1]));
  // Each lane's tooltip reports that lane's axles; the total line reports UsedAxles in the same
  // form.
  EXPECT_EQ(frame.StaticTextDirectionVehicles[0]->toolTip().toStdString(),
            std::to_string(c.LaneAxles[0]) + " axles used");
  EXPECT_FALSE(frame.StaticTextDirectionVehicles[2]->isVisible());
  EXPECT_TRUE(frame.StaticTextTotalVehicles->isVisible());
  EXPECT_EQ(Text(frame.StaticTextTotalVehicles), std::to_string(c.TotalVehicles));
  EXPECT_EQ(frame.StaticTextTotalVehicles->toolTip().toStdString(),
            std::to_string(c.UsedAxles) + " axles used");

  // One class: one row, study-wide counts. Fifteen default bins: eight rows, bin 8 alone in the last.
  ASSERT_EQ(frame.AdvStringGridClasses->rowCount(), 1);
  // With several lanes the class grid shows study-wide ClassCounts; the one-lane case below
  // switches to per-lane counts.
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 0), "Class 1");
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 1), std::to_string(c.ClassCounts[0]));
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 1),
            std::to_string(c.TotalVehicles));  // every vehicle class 1
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 2), "");
  // Bins are split into two column pairs, with eight on the left and seven on the right. Row 0
  // pairs the first bin with the bin at index 8. Counts are read one index past the bin text
  // index, so bin index 8 pairs with SpeedBinCounts[9]. Row 7 has no right-hand bin.
  ASSERT_EQ(frame.AdvStringGridSpeeds->rowCount(), 8);
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 0, 0), "5-14 MPH");
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 0, 1), std::to_string(c.SpeedBinCounts[1]));
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 0, 2), study->SpeedBinSettings.GetBinText(false, 8, true));
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 0, 3), std::to_string(c.SpeedBinCounts[9]));
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 7, 2), "");

  EXPECT_TRUE(frame.AdvPanelQualityMeters->isVisible());
  EXPECT_FALSE(frame.LabelRedundantHelp->isVisible());
  // The expected percentage comes from the model's own figures rather than a fixed number, so it
  // follows any change in the synthesized traffic.
  const overview::QualityFigures q = overview::ComputeQuality(c, study->Layout);
  char value[32];
  std::snprintf(value, sizeof value, "(%.1f%%)", q.data);
  // A substring search is used because the label holds a rating word before the parenthesised
  // one-decimal value.
  EXPECT_NE(Text(frame.StaticTextDataQuality).find(value), std::string::npos)
      << Text(frame.StaticTextDataQuality);
}

TEST_F(FrameDataOverviewTest, FourLaneAndOneLaneStudies) {
  // Four lanes over all four hoses fill every slot, and lane index 3 takes the fourth name,
  // Westbound.
  auto four =
      StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}, synth::Lane{{3, 2}}, synth::Lane{{2, 3}}});
  ASSERT_EQ(frame.ShowStudyOverview(four.get(), &meters), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(frame.StaticTextHoseCounts[i]->isVisible()) << i;
    EXPECT_TRUE(frame.StaticTextDirectionVehicles[i]->isVisible()) << i;
  }
  EXPECT_EQ(Text(frame.LabelDirectionVehicles[3]), "Westbound Vehicles:");
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 1), std::to_string(four->Counters.ClassCounts[0]));

  // One lane: no total line, and the tables count lane 1 alone.
  auto one = StudyOnLanes({synth::Lane{{0, 1}}});
  // The same frame was last filled by four lanes, so these checks prove the extra hose and
  // direction slots and the total line are hidden again.
  ASSERT_EQ(frame.ShowStudyOverview(one.get(), &meters), 0);
  EXPECT_FALSE(frame.StaticTextTotalVehicles->isVisible());
  EXPECT_FALSE(frame.StaticTextDirectionVehicles[1]->isVisible());
  EXPECT_FALSE(frame.StaticTextHoseCounts[2]->isVisible());
  EXPECT_EQ(Cell(frame.AdvStringGridClasses, 0, 1), std::to_string(one->Counters.LaneClassCounts[0][0]));
  // Speed row 1 on the left is the second bin, read one index ahead at LaneSpeedBinCounts[0][2],
  // as in the study-wide grid.
  EXPECT_EQ(Cell(frame.AdvStringGridSpeeds, 1, 1), std::to_string(one->Counters.LaneSpeedBinCounts[0][2]));
}

TEST_F(FrameDataOverviewTest, VolumeOnlyStudiesHideTheClassControlsAndExplainRedundantLayouts) {
  auto classStudy = StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
  // A class study is shown first, so that the volume-only checks prove the frame hides controls
  // that were visible before.
  frame.ShowStudyOverview(classStudy.get(), &meters);

  // One hose per lane: no redundant layout.
  auto volume = StudyOnLanes({synth::Lane{{0}}, synth::Lane{{1}}});
  ASSERT_EQ(frame.ShowStudyOverview(volume.get(), &meters), 0);
  // The failure message names the widget by objectName, since the list alone would not say which
  // control stayed visible.
  for (QWidget* w : std::initializer_list<QWidget*>{
           frame.LabelClassScheme, frame.StaticTextClassScheme, frame.LabelPostedSpeed,
           frame.StaticTextPostedSpeed, frame.AdvStringGridClasses, frame.AdvStringGridSpeeds,
           frame.LabelSpeedSummary, frame.LabelClassSummary, frame.AdvPanelQualityMeters})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_FALSE(frame.LabelRedundantHelp->isVisible());
  // A volume-only lane has no axle tooltip, unlike a class lane.
  EXPECT_TRUE(frame.StaticTextDirectionVehicles[0]->toolTip().isEmpty());

  // Two equal hoses over a lane without spacing: the redundant layout, unless directional volume is on.
  auto redundant = StudyOnLanes({synth::Lane{{0, 1}}}, 0, 0);
  ASSERT_TRUE(redundant->Layout.IsVolumeOnly());
  frame.ShowStudyOverview(redundant.get(), &meters);
  EXPECT_TRUE(frame.LabelRedundantHelp->isVisible());
  EXPECT_EQ(
      Text(frame.LabelRedundantHelp),
      "This type of volume only setup (equal length hoses) is a special \"Redundant Layout\" setup.  For "
      "each "
      "minute of the data the hose counts are compared and the hose with the highest counts is used for that "
      "minute (so if a hose has a problem, the other hose will be used).  If you want to see both channels "
      "of "
      "data instead, choose a median setup.");
  // The same layout with directional volume set to 1 must not show the redundant layout help.
  auto directional = StudyOnLanes({synth::Lane{{0, 1}}}, 0, 1);
  frame.ShowStudyOverview(directional.get(), &meters);
  EXPECT_FALSE(frame.LabelRedundantHelp->isVisible());

  // A class study afterwards shows every class control again.
  frame.ShowStudyOverview(classStudy.get(), &meters);
  EXPECT_TRUE(frame.AdvStringGridClasses->isVisible());
  EXPECT_TRUE(frame.AdvPanelQualityMeters->isVisible());
  EXPECT_FALSE(frame.LabelRedundantHelp->isVisible());
}

TEST_F(FrameDataOverviewTest, AStudyWithoutMemoryBlanksWhatTheStudyBeforeShowed) {
  auto classStudy = StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
  frame.ShowStudyOverview(classStudy.get(), &meters);
  DeviceData empty;
  // A default-constructed DeviceData returns 1 but still becomes the current study. The panels
  // stay visible while every text, tooltip and grid row left by the class study is cleared.
  EXPECT_EQ(frame.ShowStudyOverview(&empty, &meters), 1);
  EXPECT_EQ(frame.Study(), &empty);
  EXPECT_TRUE(frame.PanelData->isVisible());
  EXPECT_TRUE(frame.PanelCounts->isVisible());
  for (QLabel* text :
       {frame.StaticTextUnitType, frame.StaticTextUnitID, frame.StaticTextLocation, frame.StaticTextHoseSetup,
        frame.StaticTextHoseCounts[0], frame.StaticTextDirectionVehicles[0], frame.StaticTextTotalVehicles,
        frame.StaticTextDataQuality})
    EXPECT_EQ(Text(text), "") << text->objectName().toStdString();
  EXPECT_TRUE(frame.StaticTextHoseCounts[0]->toolTip().isEmpty());
  EXPECT_EQ(frame.AdvStringGridClasses->rowCount(), 0);
  EXPECT_EQ(frame.AdvStringGridSpeeds->rowCount(), 0);
  EXPECT_FALSE(frame.AdvPanelQualityMeters->isVisible());
}

TEST_F(FrameDataOverviewTest, UnitAndSiteTextsArePlainWindows1252Text) {
  auto study = StudyOnLanes({synth::Lane{{0, 1}}});
  // The bytes above 0x7F are read as Windows-1252, as the expected UTF-8 strings show. The tags
  // must appear literally rather than render as bold.
  std::strcpy(study->Header.UnitId, "<b>Caf\xE9</b>");
  std::strcpy(study->Settings.Location, "Main St & 5th \xE0 l'est");
  // The literal is split because a hex escape consumes every following hex digit, and "\xDFe"
  // would form a single out-of-range escape.
  study->Layout.Lanes[0].SetName(
      "Stra\xDF"
      "e");
  // The serial field is filled to its full size with no terminator; the expected text of exactly
  // that many characters shows that the frame reads no further than the field.
  std::memset(study->Header.SerialNumber, 'A', sizeof study->Header.SerialNumber);  // no terminator
  frame.ShowStudyOverview(study.get(), &meters);
  EXPECT_EQ(Text(frame.StaticTextUnitID), "<b>Caf\u00e9</b>");
  // Plain text format is what keeps the <b> tags visible as characters.
  EXPECT_EQ(frame.StaticTextUnitID->textFormat(), Qt::PlainText);
  EXPECT_EQ(Text(frame.StaticTextLocation), "Main St & 5th \u00e0 l'est");
  EXPECT_EQ(Text(frame.LabelDirectionVehicles[0]), "Stra\u00dfe Vehicles:");
  EXPECT_EQ(Text(frame.StaticTextSerialNumber), std::string(sizeof study->Header.SerialNumber, 'A'));
}

// The edge cases of one class study, each changed in one way before it is shown.
TEST_F(FrameDataOverviewTest, EdgeCases) {
  // The change function receives the study, editable meters and the pointer that will be passed to
  // the frame, so a case can edit thresholds or pass null.
  struct Case {
    const char* what;
    std::function<void(DeviceData&, MeterSettings&, const MeterSettings*&)> change;
    std::function<void(const TFrameDataOverview&)> check;
  };
  const std::vector<Case> cases = {
      {"nine classes: five rows, 6..9 on the right",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) {
         // Nine classes with counts 10 to 90 make five rows. Classes 1 to 5 are on the left and 6
         // to 9 on the right, so row 0 shows Class 6 with 60 on the right, and row 4's right half
         // stays empty.
         s.LoadedScheme->SetClassCount(9);
         for (int k = 1; k <= 9; ++k) s.Counters.ClassCounts[k - 1] = 10 * k;
       },
       [](const TFrameDataOverview& f) {
         ASSERT_EQ(f.AdvStringGridClasses->rowCount(), 5);
         EXPECT_EQ(Cell(f.AdvStringGridClasses, 0, 2), "Class 6");
         EXPECT_EQ(Cell(f.AdvStringGridClasses, 0, 3), "60");
         EXPECT_EQ(Cell(f.AdvStringGridClasses, 4, 0), "Class 5");
         EXPECT_EQ(Cell(f.AdvStringGridClasses, 4, 2), "");
         EXPECT_EQ(Cell(f.AdvStringGridClasses, 3, 2), "Class 9");
       }},
      {"no scheme: no class rows",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.LoadedScheme.reset(); },
       [](const TFrameDataOverview& f) { EXPECT_EQ(f.AdvStringGridClasses->rowCount(), 0); }},
      {"no speed bins: no speed rows",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.SpeedBinSettings.NumBins = 0; },
       [](const TFrameDataOverview& f) { EXPECT_EQ(f.AdvStringGridSpeeds->rowCount(), 0); }},
      {"metric bins", [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.Settings.Metric = 1; },
       [](const TFrameDataOverview& f) { EXPECT_EQ(Cell(f.AdvStringGridSpeeds, 0, 0), "5-19 KPH"); }},
      {"posted speed 100 km/h in mph",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.Processing.PostedSpeed = 100; },
       [](const TFrameDataOverview& f) { EXPECT_EQ(Text(f.StaticTextPostedSpeed), "62"); }},
      {"posted speed 100 km/h metric",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) {
         // Posted speed is stored in km/h: 100 km/h is about 62.1 mph, shown as 62 for a
         // non-metric study and as 100 unchanged for a metric one.
         s.Processing.PostedSpeed = 100;
         s.Settings.Metric = 1;
       },
       [](const TFrameDataOverview& f) { EXPECT_EQ(Text(f.StaticTextPostedSpeed), "100"); }},
      {"posted speed 0",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.Processing.PostedSpeed = 0; },
       [](const TFrameDataOverview& f) { EXPECT_EQ(Text(f.StaticTextPostedSpeed), ""); }},
      {"channel quality 0: no hits on A",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) { s.Counters.RawHits[0] = 0; },
       [](const TFrameDataOverview& f) {
         // With no raw hits on A the channel ratio is 0, which gives the lowest rating.
         EXPECT_EQ(Text(f.StaticTextChannelQuality), "Extremely Bad (0.0%)");
       }},
      {"channel quality 100: equal hoses",
       [](DeviceData& s, MeterSettings&, const MeterSettings*&) {
         // Equal raw hits on both hoses give a ratio of 1, which is 100 percent.
         s.Counters.RawHits[1] = s.Counters.RawHits[0];
       },
       [](const TFrameDataOverview& f) {
         EXPECT_EQ(Text(f.StaticTextChannelQuality), "Excellent (100.0%)");
       }},
      {"below every threshold: only the value",
       [](DeviceData&, MeterSettings& m, const MeterSettings*&) {
         // Thresholds of 101 lie above any percentage, so no rating applies and the text starts
         // directly with the parenthesised value.
         for (int& p : m.Meters[2].Percent) p = 101;
       },
       [](const TFrameDataOverview& f) { EXPECT_EQ(Text(f.StaticTextChannelQuality).rfind(" (", 0), 0u); }},
      {"meters null: no panel", [](DeviceData&, MeterSettings&, const MeterSettings*& m) { m = nullptr; },
       [](const TFrameDataOverview& f) { EXPECT_FALSE(f.AdvPanelQualityMeters->isVisible()); }},
      {"every meter off: no panel",
       [](DeviceData&, MeterSettings& m, const MeterSettings*&) {
         // With no meter shown, the whole panel is hidden rather than left empty.
         for (QualityMeter& q : m.Meters) q.Show = false;
       },
       [](const TFrameDataOverview& f) { EXPECT_FALSE(f.AdvPanelQualityMeters->isVisible()); }},
      {"one meter off: its texts hidden, the panel shown",
       [](DeviceData&, MeterSettings& m, const MeterSettings*&) { m.Meters[1].Show = false; },
       [](const TFrameDataOverview& f) {
         EXPECT_TRUE(f.AdvPanelQualityMeters->isVisible());
         EXPECT_FALSE(f.LabelClassificationQuality->isVisible());
         EXPECT_FALSE(f.StaticTextClassQuality->isVisible());
         EXPECT_TRUE(f.StaticTextDataQuality->isVisible());
       }},
  };
  // Each case gets a fresh study, fresh meters and a newly shown frame, so no change carries into
  // the next case; SCOPED_TRACE names the case in failures.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto study = StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
    MeterSettings m = DefaultMeters();
    // Held separately from m, so the "meters null" case can pass nullptr while m itself stays
    // valid.
    const MeterSettings* shown = &m;
    c.change(*study, m, shown);
    TFrameDataOverview f;
    f.show();
    ASSERT_EQ(f.ShowStudyOverview(study.get(), shown), 0);
    c.check(f);
  }
}

TEST(DataOverviewModel, QualityFigures) {
  LAYOUT_DATA two;
  two.SetHoseCount(2);
  two.BuildPreset(kLayoutClassification, 2, 2, 0);
  COUNTER_DATA c;
  // Used and unused hits are unsigned; their sum passes 32 bits.
  c.UsedHits = static_cast<int32_t>(3000000000u);
  c.UnusedHits = static_cast<int32_t>(2000000000u);
  EXPECT_DOUBLE_EQ(overview::ComputeQuality(c, two).data, 60.0);
  c.UsedHits = c.UnusedHits = 0;
  // With no hits at all the figure is 0 rather than the result of dividing 0 by 0.
  EXPECT_EQ(overview::ComputeQuality(c, two).data, 0.0);

  // Classification quality: lanes 1 and 2 for a two-lane layout, lane 1 alone for one lane.
  c.LaneClusterCounts[0] = 80;
  c.LaneClusterCounts[1] = 10;
  c.LaneReclusteredClusters[0] = 10;
  c.LaneUnclassifiedClusters[0] = 5;
  c.LaneUnclassifiedClusters[1] = 5;
  // The denominator is clusters plus reclustered clusters: two lanes give 80 + 10 + 10 = 100, and
  // unclassified 5 + 5 = 10, which yields 90.
  EXPECT_DOUBLE_EQ(overview::ComputeQuality(c, two).classification, 100.0 - 100.0 * 10 / 100);
  LAYOUT_DATA one;
  one.SetHoseCount(2);
  one.BuildPreset(kLayoutClassification, 1, 2, 0);
  // One lane counts only lane 1: 80 + 10 = 90 clusters and 5 unclassified, so 100 - 500 / 90,
  // about 94.4.
  EXPECT_DOUBLE_EQ(overview::ComputeQuality(c, one).classification, 100.0 - 100.0 * 5 / 90);

  // Channel quality, two hoses: a / b or b / a, 0 without hits on the larger side.
  c.RawHits[0] = 0;
  c.RawHits[1] = 40;
  // The smaller count over the larger: 0 / 40 gives 0; after the change below, 30 / 40 gives 75.
  EXPECT_EQ(overview::ComputeQuality(c, two).channel, 0.0);
  c.RawHits[0] = 30;
  EXPECT_DOUBLE_EQ(overview::ComputeQuality(c, two).channel, 75.0);

  // Four hoses: the weakest mapped pair, truncated; no mapped pair leaves 100.
  LAYOUT_DATA four;
  four.SetHoseCount(4);
  four.BuildPreset(kLayoutClassification, 2, 4, 0);
  c.RawHits[0] = 100;
  c.RawHits[1] = 99;
  c.RawHits[2] = 3;
  c.RawHits[3] = 2;
  // Pair A and B gives 99 / 100 = 99, while pair C and D gives 2 / 3, about 66.7. The weaker pair
  // wins and is truncated to 66.
  EXPECT_EQ(overview::ComputeQuality(c, four).channel, 66.0);
  // Zeroing every channel map entry leaves no mapped pair to compare, and the figure falls back to
  // 100.
  for (int32_t& channel : four.ChannelMap) channel = 0;
  EXPECT_EQ(overview::ComputeQuality(c, four).channel, 100.0);
}

// Each section holds an intro of six lines ending in a lead-in at index 5, then its items from
// index 6.
TEST(DataOverviewModel, MeterHelpSections) {
  const auto sections = overview::MeterHelpSections();
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].heading, "'Data Quality' Meter");
  EXPECT_EQ(sections[1].heading, "'Classification Quality' Meter");
  EXPECT_EQ(sections[2].heading, "'Channel Quality' Meter");
  EXPECT_EQ(
      sections[0].lines[0],
      "The 'Data Quality' meter gives you an idea of how much of the data was used after 'dirty' data was "
      "removed.");
  EXPECT_EQ(
      sections[1].lines[0],
      "The 'Classification Quality' meter gives you an idea on how well vehicle classification worked on the "
      "data that was used.");
  EXPECT_EQ(sections[2].lines[0],
            "The 'Channel Quality' meter gives you an idea on how well your hoses are performing.");
  EXPECT_EQ(sections[0].lines[5], "There are several factors which can cause problems, these are:");
  EXPECT_EQ(sections[2].lines[5], "There are a few factors which can cause this meter to be low, these are:");
  // Items: 6, 7 and 2, each " - " and an empty line after it, then one more empty line.
  const size_t items[3] = {6, 7, 2};
  for (int s = 0; s < 3; ++s) {
    const auto& lines = sections[s].lines;
    // For example, classification has 7 items, so 6 + 14 + 1 = 21 lines.
    ASSERT_EQ(lines.size(), 6 + 2 * items[s] + 1) << s;
    for (size_t i = 0; i < items[s]; ++i) {
      EXPECT_EQ(lines[6 + 2 * i].rfind(" - ", 0), 0u);
      EXPECT_EQ(lines[7 + 2 * i], "");
    }
    EXPECT_EQ(lines.back(), "");
  }
  EXPECT_EQ(sections[1].lines[6],
            " - Custom classification rules that need to be adjusted for better classifying.");
  // Index 8 is the second item of the classification section, since index 7 is the blank line
  // after the first.
  EXPECT_NE(sections[1].lines[8].find("This is more likely to cause some mis-classifications"),
            std::string::npos);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// Pictures for a look by eye: a class study, a volume-only study and the meter help.
TEST(FrameDataOverviewScreens, Screenshots) {
  // Creates the application before any widget is built, since this test has no fixture to do it.
  testing::App();
  const MeterSettings meters = DefaultMeters();
  TFrameDataOverview frame;
  frame.resize(820, 640);
  frame.show();
  auto study = testing::StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
  std::strcpy(study->Settings.Location, "Route 9 north of the bridge");
  study->Processing.PostedSpeed = 80;
  frame.ShowStudyOverview(study.get(), &meters);
  // Pending events are processed so that layout and painting finish before grab captures the
  // frame.
  QApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(testing::ScreenshotFolder() + "/overview-class.png"));
  auto volume = testing::StudyOnLanes({synth::Lane{{0, 1}}}, 0, 0);
  frame.ShowStudyOverview(volume.get(), &meters);
  QApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(testing::ScreenshotFolder() + "/overview-volume.png"));

  QTextEdit help;
  help.resize(560, 700);
  // WriteMeterHelp must leave the edit read-only and begin it with the first heading, blank lines,
  // then the first intro line.
  WriteMeterHelp(help);
  help.show();
  EXPECT_TRUE(help.isReadOnly());
  EXPECT_TRUE(help.toPlainText().startsWith("'Data Quality' Meter\n\n\nThe 'Data Quality' meter"));
  EXPECT_TRUE(help.grab().save(testing::ScreenshotFolder() + "/overview-meter-help.png"));
}

}  // namespace
}  // namespace lwb
