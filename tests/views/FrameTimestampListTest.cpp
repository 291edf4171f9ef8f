// The timestamp list as a user steps through the days (offscreen platform), checked against the hits
// the synthesizer put into each day of the counter's memory; and the list and the graphical view open
// on one study while it is processed again and replaced by a download.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "platform/UiServices.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "views/TimestampChart.h"
#include "views/TimestampFixtures.h"
#include "views/TimestampTableModels.h"

namespace lwb {
namespace {

using lwb::testing::CounterBytes;
using lwb::testing::FourHoseDoubles;
using lwb::testing::MakeStudy;
using lwb::testing::SynthStudy;

class TimestampListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.resize(360, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  QString Cell(int row, int col) const { return list.AdvStringGridTimestamps->model()->index(row, col).data().toString(); }
  int Rows() const { return list.AdvStringGridTimestamps->model()->rowCount(); }
  // The list shows the synthesizer's hits of the day, in memory order.
  void ExpectDay(const SynthStudy& s, std::size_t day) {
    const synth::ExpectedChunk& c = s.Image.Chunks.at(day);
    ASSERT_EQ(Rows(), static_cast<int>(c.HitCount));
    for (std::size_t i = 0; i < c.HitCount; ++i) {
      const synth::PlacedHit& h = s.Image.Hits[c.FirstHit + i];
      const int r = static_cast<int>(i);
      ASSERT_EQ(Cell(r, 0), CounterBytes(h.Ticks)) << r;
      ASSERT_EQ(Cell(r, 1), QString(QChar('A' + h.Channel))) << r;
      ASSERT_NEAR(Cell(r, 2).toDouble(), h.Seconds, 0.6e-5) << r;
    }
  }

  QApplication& app = lwb::testing::App();
  platform::RecordingUiServices ui;
  TFrameTimestampList list{ui};
};

TEST_F(TimestampListTest, StepsThroughTheDaysAndListsEachDaysHits) {
  SynthStudy s = MakeStudy(FourHoseDoubles(2.5, 1500));
  ASSERT_EQ(s.Image.Chunks.size(), 3u);
  EXPECT_EQ(list.OpenData(s.Study.get()), 0);
  EXPECT_EQ(s.Study->NewestChunk.Oldest()->DayStart, s.Image.Chunks[0].DayStart);
  ExpectDay(s, 0);
  const auto* header = list.AdvStringGridTimestamps->model();
  EXPECT_EQ(header->headerData(0, Qt::Horizontal).toString(), "Bytes");
  EXPECT_EQ(header->headerData(1, Qt::Horizontal).toString(), "Hose");
  EXPECT_EQ(header->headerData(2, Qt::Horizontal).toString(), "Time (secs)");
  EXPECT_FALSE(list.ButtonPrevDay->isEnabled());
  EXPECT_TRUE(list.ButtonNextDay->isEnabled());

  QTest::mouseClick(list.ButtonNextDay, Qt::LeftButton);
  ExpectDay(s, 1);
  QTest::mouseClick(list.ButtonNextDay, Qt::LeftButton);
  ExpectDay(s, 2);
  EXPECT_TRUE(list.ButtonPrevDay->isEnabled());
  EXPECT_FALSE(list.ButtonNextDay->isEnabled());
  // A click that still arrives on the last day lists it again.
  list.ButtonNextDayClick();
  ExpectDay(s, 2);
  QTest::mouseClick(list.ButtonPrevDay, Qt::LeftButton);
  ExpectDay(s, 1);
  EXPECT_EQ(ui.waitCursor, false);
  EXPECT_GT(ui.waitCursorChanges, 0);
}

TEST_F(TimestampListTest, ADayWithoutHitsAndAStudyWithoutDaysShowNoData) {
  synth::Scenario sc = synth::TwoLaneScenario(synth::Format::TickRecord, 0, 0, 3);
  sc.Vehicles = {synth::Vehicle{16 * 3600.0, 0, 1, 80, {300}, ""}};  // only on the second day
  SynthStudy s = MakeStudy(sc);
  ASSERT_EQ(s.Image.Chunks.size(), 2u);
  list.OpenData(s.Study.get());
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 0), "No data to display.");
  EXPECT_TRUE(list.ButtonNextDay->isEnabled());
  QTest::mouseClick(list.ButtonNextDay, Qt::LeftButton);
  ExpectDay(s, 1);

  // A study that was never processed has no day: nothing of the previous study stays.
  SynthStudy unprocessed = MakeStudy(sc, false);
  EXPECT_EQ(list.OpenData(unprocessed.Study.get()), 0);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 0), "No data to display.");
  EXPECT_FALSE(list.ButtonPrevDay->isEnabled());
  EXPECT_FALSE(list.ButtonNextDay->isEnabled());
}

// Both views on different days of one study: the list's volume-mode day frees the filtered hits the
// graphical view was shown from, then the study is processed again, then replaced the way a download
// replaces it. Between the steps the user scrolls, hovers and clicks the day buttons. The graphical
// view keeps showing its own day's hits, or nothing while its day is gone.
TEST_F(TimestampListTest, BothViewsSurviveReprocessingAndADownloadOfTheirStudy) {
  SynthStudy s = MakeStudy(FourHoseDoubles(2.5, 1500));
  TFrameTimestampGraphical graphical{ui};
  graphical.resize(1100, 420);
  graphical.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graphical));
  auto rawRows = [&] { return static_cast<const HitRowsModel*>(graphical.AdvStringGridRawTimestamps->model()); };
  auto expectOwnDay = [&](const char* step) {
    QApplication::processEvents();  // a paint after the study changed loads the day again
    ASSERT_TRUE(graphical.DayLoaded()) << step;
    const auto hits = s.HitsIn(1, graphical.WindowStart(), graphical.WindowEnd());
    ASSERT_FALSE(hits.empty()) << step;
    ASSERT_EQ(rawRows()->rowCount(), static_cast<int>(hits.size())) << step;
    for (std::size_t i = 0; i < hits.size(); ++i)
      ASSERT_EQ(rawRows()->index(static_cast<int>(i), 0).data().toString(), CounterBytes(hits[i].Ticks)) << step;
  };
  auto userActions = [&] {
    graphical.ScrollBarTime->setValue(graphical.ScrollBarTime->value() + 50);
    graphical.PaintBoxVehicles->repaint();
    for (int x = 0; x < graphical.PaintBoxVehicles->width(); x += 7)
      for (int row : {kHitRowOfChannel[0], kHitRowOfChannel[3], kVehicleRowOfLane[1], kClusterRowOfLane[0]})
        graphical.PaintBoxVehiclesMouseMove(x, static_cast<int>(TimestampRows()[row].Top + 2));
  };

  ASSERT_EQ(graphical.OpenData(s.Study.get()), 0);
  ASSERT_TRUE(graphical.NextDay());
  graphical.BuildWindow(graphical.DayStart() + 12 * 3600);
  expectOwnDay("opened");

  list.OpenData(s.Study.get());
  ExpectDay(s, 0);
  userActions();
  expectOwnDay("list on the first day");

  ASSERT_EQ(s.Study->ProcessData(false, nullptr), 0);
  userActions();
  expectOwnDay("processed again");
  QTest::mouseClick(list.ButtonNextDay, Qt::LeftButton);
  ExpectDay(s, 1);
  QTest::mouseClick(graphical.ButtonPrevDay, Qt::LeftButton);
  QTest::mouseClick(graphical.ButtonNextDay, Qt::LeftButton);
  graphical.BuildWindow(graphical.DayStart() + 12 * 3600);
  expectOwnDay("day buttons");

  // A download replaces the study's memory: its days are gone until it is processed.
  DeviceData download;
  synth::FillStudy(s.Image, download);
  const LAYOUT_DATA layout = s.Study->Layout;
  s.Study->Clear();
  s.Study->TakeDownload(&download);
  userActions();
  QApplication::processEvents();
  EXPECT_FALSE(graphical.DayLoaded());
  EXPECT_EQ(rawRows()->rowCount(), 0);
  QTest::mouseClick(list.ButtonPrevDay, Qt::LeftButton);
  EXPECT_EQ(Cell(0, 0), "No data to display.");

  s.Study->Layout = layout;
  const ClassificationScheme scheme = lwb::testing::OneClassScheme();
  s.Study->SetScheme(&scheme, "one class");
  ASSERT_EQ(s.Study->ProcessData(false, nullptr), 0);
  graphical.PaintBoxVehicles->repaint();
  expectOwnDay("downloaded and processed");
  userActions();
  expectOwnDay("after the download");
}

}  // namespace
}  // namespace lwb
