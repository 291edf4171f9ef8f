/*
 * Checks the statistics frame against a synthetic study's counters. ShowStudyStatistics fills the
 * labels from counters summed over channels A and B and lanes one and two, and the Timestamp List
 * button passes the shown study to the host. RecordingHost keeps each host call so a test can see
 * what the frame asked for. One plain test calls BuildStatistics directly to check that sums do
 * not wrap, and a screenshot test saves a grab of a filled frame.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "fixtures/Screenshots.h"
#include "views/DebugStatisticsModel.h"
#include "views/FrameDataOverviewStudies.h"
#include "views/FrameDebug.h"
#include "views/OverviewHost.h"

namespace lwb {
namespace {

// Stores each host call in order instead of acting on it, so assertions can inspect what the frame
// requested; status entries read "panel:text".
class RecordingHost : public OverviewHost {
 public:
  void SetStatusText(int panel, const std::string& text) override {
    status.push_back(std::to_string(panel) + ":" + text);
  }
  void ShowDataOverview(DeviceData* study) override { overviews.push_back(study); }
  void OpenTimestampList(DeviceData* study) override { lists.push_back(study); }
  void CheckForUpdates() override { ++updateChecks; }
  std::vector<std::string> status;
  std::vector<DeviceData*> overviews, lists;
  int updateChecks = 0;
};

std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

// The study has three lanes, so lane three and channels C and D carry figures that every label
// must leave out.
TEST(FrameDebug, FourHoseStudyCountsChannelsAAndBAndLanesOneAndTwoOnly) {
  testing::App();
  auto study = testing::StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}, synth::Lane{{3, 2}}});
  COUNTER_DATA& c = study->Counters;
  // Figures on lane 3 and channels C and D must not enter.
  c.LaneClusterCounts[2] = 1000000;
  // Lane two's 7 reclustered clusters are added to the clusters after reclustering.
  c.LaneReclusteredClusters[1] = 7;
  c.LaneReclusterings[0] = 2;
  c.LaneReclusterings[1] = 3;
  // The tooltip sums only lanes one and two, 2 + 3 = 5; the 100 on lane three must not appear.
  c.LaneReclusterings[2] = 100;
  c.TimestampsAdded[0] = 4;
  c.TimestampsAdded[1] = 5;
  // Added timestamps are 4 + 5 = 9; the 100 on lane three is dropped.
  c.TimestampsAdded[2] = 100;

  TFrameDebug frame;
  RecordingHost host;
  frame.SetHost(&host, nullptr);
  // A shown study returns 0; the later test shows that null returns 1.
  ASSERT_EQ(frame.ShowStudyStatistics(study.get()), 0);
  const int64_t a = c.RawHits[0], b = c.RawHits[1];
  // Channel C must hold hits, or the A and B totals could not prove that C was left out.
  ASSERT_GT(c.RawHits[2], 0);
  EXPECT_EQ(Text(frame.StaticTextATimestamps), std::to_string(a));
  EXPECT_EQ(Text(frame.StaticTextBTimestamps), std::to_string(b));
  EXPECT_EQ(Text(frame.StaticTextTotalTimestamps), std::to_string(a + b));
  EXPECT_EQ(Text(frame.StaticTextEchosRemoved), std::to_string(c.EchoesRemoved));
  EXPECT_EQ(Text(frame.StaticTextTimestampsAdded), "9");
  // The sum is widened to 64 bits here, as the frame does, so the expected text matches.
  const int64_t clusters = int64_t{c.LaneClusterCounts[0]} + c.LaneClusterCounts[1];
  EXPECT_EQ(Text(frame.StaticTextTotalClusters), std::to_string(clusters));
  EXPECT_EQ(Text(frame.StaticTextClustersAfterReclustering),
            std::to_string(clusters + c.LaneReclusteredClusters[0] + 7));
  EXPECT_EQ(frame.StaticTextClustersAfterReclustering->toolTip().toStdString(),
            "Number of times reclustering occurred: 5");
  // Filtered counts are raw hits minus kept hits, per channel and in total.
  EXPECT_EQ(Text(frame.StaticTextTotalFiltered), std::to_string(a + b - c.KeptHits[0] - c.KeptHits[1]));
  EXPECT_EQ(Text(frame.StaticTextAFiltered), std::to_string(a - c.KeptHits[0]));
  EXPECT_EQ(Text(frame.StaticTextBFiltered), std::to_string(b - c.KeptHits[1]));
  EXPECT_EQ(Text(frame.StaticTextTotalAxles), std::to_string(int64_t{c.UsedAxles} + c.UnusedAxles));
  EXPECT_EQ(Text(frame.StaticTextUnusedAxles), std::to_string(c.UnusedAxles));
  EXPECT_EQ(frame.CheckBoxHighRes->isChecked(), study->HighRes != 0);

  // "Timestamp List" opens the list on the shown study.
  frame.ButtonTimestampList->click();
  ASSERT_EQ(host.lists.size(), 1u);
  EXPECT_EQ(host.lists[0], study.get());
}

TEST(FrameDebug, WithoutAStudyTheFiguresAreBlankAndTheListStaysShut) {
  testing::App();
  TFrameDebug frame;
  RecordingHost host;
  frame.SetHost(&host, nullptr);
  // With no study shown yet, the button must not reach the host.
  frame.ButtonTimestampList->click();  // before any study was shown
  EXPECT_TRUE(host.lists.empty());

  auto study = testing::StudyOnLanes({synth::Lane{{0, 1}}});
  frame.ShowStudyStatistics(study.get());
  EXPECT_EQ(frame.StaticTextClustersAfterReclustering->toolTip().toStdString(),
            "Number of times reclustering occurred: " +
                std::to_string(int64_t{study->Counters.LaneReclusterings[0]} +
                               study->Counters.LaneReclusterings[1]));
  // Null returns 1, forgets the study, blanks the labels and hides the graph button and AdvPanel1.
  EXPECT_EQ(frame.ShowStudyStatistics(nullptr), 1);
  EXPECT_EQ(frame.Study(), nullptr);
  EXPECT_EQ(Text(frame.StaticTextATimestamps), "");
  EXPECT_EQ(Text(frame.StaticTextUnusedAxles), "");
  frame.ButtonTimestampList->click();
  EXPECT_TRUE(host.lists.empty());
  EXPECT_FALSE(frame.ButtonTimestampGraph->isVisibleTo(&frame));
  EXPECT_FALSE(frame.AdvPanel1->isVisibleTo(&frame));
}

TEST(FrameDebug, SumsDoNotWrap) {
  COUNTER_DATA c;
  // Twice INT32_MAX is 4294967294, which fits only when the sums are taken in 64 bits.
  c.RawHits[0] = c.RawHits[1] = INT32_MAX;
  c.UsedAxles = c.UnusedAxles = INT32_MAX;
  const statistics::StatisticsTexts t = statistics::BuildStatistics(c);
  EXPECT_EQ(t.totalTimestamps, "4294967294");
  EXPECT_EQ(t.totalAxles, "4294967294");
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(FrameDebugScreens, Screenshot) {
  testing::App();
  TFrameDebug frame;
  // A fixed size gives every grab the same dimensions.
  frame.resize(260, 420);
  frame.show();
  auto study = testing::StudyOnLanes({synth::Lane{{0, 1}}, synth::Lane{{1, 0}}});
  frame.ShowStudyStatistics(study.get());
  const QString dir = testing::ScreenshotFolder();
  EXPECT_TRUE(frame.grab().save(dir + "/statistics.png"));
}

}  // namespace
}  // namespace lwb
