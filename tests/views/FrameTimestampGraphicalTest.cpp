// The graphical timestamp view as a user drives it (offscreen platform), checked against what the
// synthesizer put into the counter's memory and against the study's own lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "fixtures/Screenshots.h"
#include "platform/UiServices.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "views/TimestampChart.h"
#include "views/TimestampTableModels.h"
#include "views/TimestampFixtures.h"
#include "widgets/ScreenScale.h"

namespace lwb {
namespace {

using lwb::testing::CounterBytes;
using lwb::testing::FourHoseDoubles;
using lwb::testing::Handmade;
using lwb::testing::MakeStudy;
using lwb::testing::SynthStudy;

class GraphicalViewTest : public ::testing::Test {
 public:
  // Shows the view at a fixed size and waits until it is exposed, so that the chart has its real
  // width before any test reads it; a failed wait aborts the test before its body runs.
  void SetUp() override {
    frame.resize(1100, 420);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }

  // Pins the chart to exactly w pixels by setting equal minimum and maximum widths, and widens the
  // frame by 420 to leave room for the other panes. Activating the layout applies the width at
  // once, and the assert makes sure that later column arithmetic uses w.
  void SetChartWidth(int w) {
    frame.PaintBoxVehicles->setMinimumWidth(w);
    frame.PaintBoxVehicles->setMaximumWidth(w);
    frame.resize(w + 420, frame.height());
    frame.layout()->activate();
    ASSERT_EQ(frame.PaintBoxVehicles->width(), w);
  }
  // The label must match a combo entry exactly; the change handler is called directly, so the new
  // zoom is applied before the helper returns.
  void Zoom(const char* label) {
    frame.ComboBoxTimePerScreen->setCurrentIndex(frame.ComboBoxTimePerScreen->findText(label));
    frame.ComboBoxTimePerScreenChange();
  }
  // Goes through the edit box and the Go button as a user would, so the view's own parsing of the
  // text is exercised.
  void Jump(const QString& text) {
    frame.EditGoto->setText(text);
    QTest::mouseClick(frame.ButtonGoto, Qt::LeftButton);
  }
  // Six decimals keep sub-millisecond times, e.g. 40.1 becomes "40.100000".
  void Jump(double seconds) { Jump(QString::number(seconds, 'f', 6)); }
  // The user moves the scroll bar.
  void Scroll(int position) { frame.ScrollBarTime->setValue(position); }

  int Width() const { return frame.PaintBoxVehicles->width(); }
  // Column of a time in the current window, computed here from the window's own figures.
  int Column(double t) const {
    // Floor of the offset times pixels per second. For example, a window starting at 0 with 2 s
    // per screen on 1000 pixels puts t = 0.5 at column 250. Floor rather than truncation keeps
    // times before the window negative, so the bound checks in ExpectHitsMarked catch them.
    return static_cast<int>(std::floor((t - frame.WindowStart()) * Width() / frame.SecondsPerScreen()));
  }
  // Vertical middle of a chart row in bitmap pixels, taken from the shared row table scaled by
  // ScreenScale; the integer division rounds down.
  int RowMiddle(int row) const {
    const RowPixels p = RowPixelsOf(TimestampRows()[row], ScreenScale);
    return (p.Top + p.Bottom) / 2;
  }
  // Renders first so the bitmap shows the current window, and masks off the alpha byte so the
  // result compares against plain 0xRRGGBB values.
  QRgb Pixel(int x, int row) {
    frame.RenderChart();
    return frame.ChartBitmap().pixel(x, RowMiddle(row)) & 0xFFFFFF;
  }
  // Columns of a row in a mark's colour (the row's name is drawn in lighter greys than any mark but the
  // palest of model 8, which is not counted).
  int MarkedColumns(int row) {
    // Renders once and scans one bitmap line across the full chart width.
    frame.RenderChart();
    int n = 0;
    for (int x = 0; x < Width(); ++x) {
      const QRgb c = frame.ChartBitmap().pixel(x, RowMiddle(row)) & 0xFFFFFF;
      // Each match adds 1 (a bool converted to int): black, red, two mark greys, green and the
      // remaining grey.
      n += c == 0 || c == 0xFF0000 || c == 0x888888 || c == 0x444444 || c == 0x008000 || c == 0x808080;
    }
    return n;
  }
  // First column right of a row's name.
  static int RightOfName(int row) {
    // Uses the same font the row names are drawn in, with a 4 px left margin and a 2 px gap;
    // columns left of the result hold text and are skipped in pixel comparisons.
    QFont font("Arial");
    font.setPointSize(8);
    return 4 + QFontMetrics(font).horizontalAdvance(QString::fromStdString(TimestampRows()[row].Name)) + 2;
  }
  // Both grids are expected to carry a HitRowsModel; the cast is unchecked.
  const HitRowsModel& RawRows() const { return *static_cast<HitRowsModel*>(frame.AdvStringGridRawTimestamps->model()); }
  const HitRowsModel& KeptRows() const {
    return *static_cast<HitRowsModel*>(frame.AdvStringGridFilteredTimestamps->model());
  }
  // Reads the display-role text of a cell.
  QString Cell(const QAbstractItemModel& m, int row, int col) const { return m.index(row, col).data().toString(); }

  // The raw list of the window is the synthesizer's hits of that day and window.
  void ExpectRawRowsAre(const SynthStudy& s, std::size_t day) {
    // The row count is asserted first, so the per-row loop never indexes past the model.
    const auto hits = s.HitsIn(day, frame.WindowStart(), frame.WindowEnd());
    ASSERT_EQ(RawRows().rowCount(), static_cast<int>(hits.size()));
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const int r = static_cast<int>(i);
      EXPECT_EQ(Cell(RawRows(), r, 0), CounterBytes(hits[i].Ticks)) << r;
      // The channel column shows a letter counted from 'A', e.g. channel 2 is "C".
      EXPECT_EQ(Cell(RawRows(), r, 1), QString(QChar('A' + hits[i].Channel))) << r;
      // The tolerance is just over half a unit in the fifth decimal of the seconds column.
      EXPECT_NEAR(Cell(RawRows(), r, 2).toDouble(), hits[i].Seconds, 0.6e-5) << r;
    }
  }
  // Every hit of the window has a mark at its column in its channel's row.
  void ExpectHitsMarked(const SynthStudy& s, std::size_t day) {
    // An empty window would pass vacuously, so at least one hit is required.
    const auto hits = s.HitsIn(day, frame.WindowStart(), frame.WindowEnd());
    ASSERT_FALSE(hits.empty());
    for (const auto& h : hits) {
      const int x = Column(h.Seconds);
      // The column bounds are asserted so that Pixel never reads outside the bitmap.
      ASSERT_GE(x, 0);
      ASSERT_LT(x, Width());
      // Any colour other than white counts as a mark.
      EXPECT_NE(Pixel(x, kHitRowOfChannel[h.Channel]), 0xFFFFFFu) << h.Seconds;
    }
  }
  // Feeds chart coordinates straight to the view's mouse-move handler instead of synthesizing an
  // event.
  void HoverRow(int x, int row) { frame.PaintBoxVehiclesMouseMove(x, RowMiddle(row)); }

  // Members are initialized in declaration order, so the application exists before the frame is
  // built; ui precedes frame because the frame is constructed with it.
  QApplication& app = lwb::testing::App();  // before any widget
  platform::RecordingUiServices ui;
  TFrameTimestampGraphical frame{ui};
};

// Walks a handmade two-day study that starts just before midnight: the default zoom and labels, a
// jump clamped to the day's end, the lists, hints at 2 Sec, and the day buttons.
TEST_F(GraphicalViewTest, HandmadeDaysAcrossMidnightZoomJumpListsAndHints) {
  SynthStudy s = MakeStudy(Handmade());
  // Two chunks mean two days, the first being only the two minutes before midnight.
  ASSERT_EQ(s.Image.Chunks.size(), 2u);
  // A return of 0 means the study opened with days to show.
  ASSERT_EQ(frame.OpenData(s.Study.get()), 0);
  QStringList zooms;
  for (int i = 0; i < frame.ComboBoxTimePerScreen->count(); ++i) zooms << frame.ComboBoxTimePerScreen->itemText(i);
  EXPECT_EQ(zooms, QStringList({"15 Min", "1 Min", "30 Sec", "15 Sec", "5 Sec", "2 Sec"}));
  EXPECT_EQ(frame.ComboBoxTimePerScreen->currentText(), "15 Min");
  EXPECT_EQ(frame.LabelDayStart->text(), "03/14/2025");
  EXPECT_FALSE(frame.ButtonPrevDay->isEnabled());
  EXPECT_TRUE(frame.ButtonNextDay->isEnabled());
  // The day starts at the midnight before the study start (23:58).
  EXPECT_DOUBLE_EQ(frame.WindowStart(), -(23 * 3600 + 58 * 60));
  // The labels are clock times of the window, while WindowStart is seconds from the study start.
  EXPECT_EQ(frame.LabelScreenStartTime->text(), "00:00:00");
  EXPECT_EQ(frame.LabelScreenStopTime->text(), "00:15:00");
  EXPECT_EQ(frame.ScrollBarTime->value(), 0);

  // Centred on 10 s, the window is held inside the day: it ends at midnight.
  Jump(10);
  // Centring 10 s in a 900 s window would end at 460, but the day ends at midnight, 120 s after
  // the 23:58 start; so the window is shifted back to end at 120, and the stop label wraps to
  // 00:00:00.
  EXPECT_DOUBLE_EQ(frame.WindowEnd(), 120);
  EXPECT_EQ(frame.LabelScreenStopTime->text(), "00:00:00");
  ExpectRawRowsAre(s, 0);
  ExpectHitsMarked(s, 0);
  EXPECT_EQ(KeptRows().rowCount(), RawRows().rowCount());  // nothing to filter by hand

  // Vehicles of the window in the vehicle list, as processing made them.
  const auto* vehicles = frame.AdvStringGridVehicles->model();
  // The vehicle grid lists every merged vehicle of the study, in the order the study holds them.
  ASSERT_EQ(vehicles->rowCount(), static_cast<int>(s.Study->MergedVehicles.Size()));
  // Row 0 is compared with the oldest merged vehicle, column by column: class, lane, speed and
  // first axle spacing.
  const VEHICLE_DATA* v = s.Study->MergedVehicles.Oldest();
  EXPECT_EQ(Cell(*vehicles, 0, 0), QString::number(v->Class));
  EXPECT_EQ(Cell(*vehicles, 0, 1), QString::number(v->Lane));
  EXPECT_EQ(Cell(*vehicles, 0, 2), QString::number(v->Speed));
  EXPECT_EQ(Cell(*vehicles, 0, 3), QString::number(v->AxleSpacings.at(0)));
  EXPECT_NEAR(v->AxleSpacings.at(0), 350, 2);  // the pickup at 40 s

  // At 2 Sec around the pickup: hints of a hit, the pickup and its cluster.
  Zoom("2 Sec");
  // At 2 Sec, centring 40.1 gives the window 39.1 to 41.1 s.
  Jump(40.1);
  const auto hits = s.HitsIn(0, frame.WindowStart(), frame.WindowEnd());
  ASSERT_GE(hits.size(), 4u);
  // Hovering the first hit of the window shows its time to three decimals and its counter bytes,
  // on lines separated by CR LF.
  HoverRow(Column(hits[0].Seconds), kHitRowOfChannel[hits[0].Channel]);
  ASSERT_TRUE(frame.HintShown());
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", hits[0].Seconds);
  EXPECT_EQ(QString::fromStdString(frame.HintText()),
            QString("Timestamp: %1\r\nBytes: %2").arg(seconds, CounterBytes(hits[0].Ticks)));
  // Midway between the window's first and last hits lies inside the vehicle's bar in lane 1's
  // vehicle row.
  const int carMiddle = Column((hits.front().Seconds + hits.back().Seconds) / 2);
  HoverRow(carMiddle, kVehicleRowOfLane[1]);
  EXPECT_EQ(frame.HintText(), "Class: 1\r\nSpeed: " + std::to_string(v->Speed) + "\r\nNum Axles: 2\r\n 1-2 Spacing: " +
                                  std::to_string(v->AxleSpacings[0]) + "\r\n");
  HoverRow(carMiddle - 1, kClusterRowOfLane[1]);
  // rfind with position 0 is a starts-with test; only the beginning of the cluster hint is
  // checked.
  EXPECT_EQ(frame.HintText().rfind("CLUSTER INFO\r\nSpeed: " + std::to_string(v->Speed) + "\r\n", 0), 0u);
  // Right of every mark: no hint.
  HoverRow(Width() - 2, kHitRowOfChannel[0]);
  EXPECT_FALSE(frame.HintShown());

  // The next day opens at its midnight; the vehicle after midnight is its only one.
  QTest::mouseClick(frame.ButtonNextDay, Qt::LeftButton);
  EXPECT_EQ(frame.LabelDayStart->text(), "03/15/2025");
  EXPECT_TRUE(frame.ButtonPrevDay->isEnabled());
  EXPECT_FALSE(frame.ButtonNextDay->isEnabled());
  // The second day starts at its own midnight, 120 s after the study start.
  EXPECT_DOUBLE_EQ(frame.WindowStart(), 120);
  EXPECT_EQ(frame.ComboBoxTimePerScreen->currentText(), "2 Sec");
  Zoom("1 Min");
  ExpectRawRowsAre(s, 1);
  ExpectHitsMarked(s, 1);
  // Going back restores the first day's date label.
  QTest::mouseClick(frame.ButtonPrevDay, Qt::LeftButton);
  EXPECT_EQ(frame.LabelDayStart->text(), "03/14/2025");
}

// Checks scroll-bar dragging, wheel zooming about the mouse, touchpad accumulation and keyboard
// stepping on a 1600 px chart.
TEST_F(GraphicalViewTest, ScrollAndWheelMoveTheWindowAsTheUserExpects) {
  SynthStudy s = MakeStudy(FourHoseDoubles());
  // The width is set before opening, so that the later mouse column 1234 lies inside the chart.
  SetChartWidth(1600);
  ASSERT_EQ(frame.OpenData(s.Study.get()), 0);
  // The user drags the bar: tenths of a second from the day start.
  Scroll(400000);
  // The bar counts tenths of a second, so position 400000 puts the window start 40000 s after the
  // day start.
  EXPECT_DOUBLE_EQ(frame.WindowStart(), frame.DayStart() + 40000);
  ExpectRawRowsAre(s, 0);
  ExpectHitsMarked(s, 0);

  // Zooming in with the wheel over the chart keeps the time under the mouse exactly.
  const QPoint at(1234, RowMiddle(2));
  // Each notch of +120 steps the zoom one entry finer; the time under column 1234 is read before
  // and after and must agree within 1e-9 s.
  for (const char* zoom : {"1 Min", "30 Sec", "15 Sec", "5 Sec", "2 Sec"}) {
    const double t = frame.TimeOfPixel(at.x());
    QWheelEvent up(at, frame.PaintBoxVehicles->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.PaintBoxVehicles, &up);
    EXPECT_EQ(frame.ComboBoxTimePerScreen->currentText().toStdString(), zoom);
    EXPECT_NEAR(frame.TimeOfPixel(at.x()), t, 1e-9) << zoom;
  }
  // A touchpad's small deltas add up to one step.
  for (int i = 0; i < 3; ++i) {
    QWheelEvent out(at, frame.PaintBoxVehicles->mapToGlobal(at), {}, {0, -40}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.PaintBoxVehicles, &out);
    EXPECT_EQ(frame.ComboBoxTimePerScreen->currentText().toStdString(), i < 2 ? "2 Sec" : "5 Sec");
  }
  ExpectRawRowsAre(s, 0);

  // The bar takes the focus by a click, as a desktop scroll bar does; then the arrow keys and Page
  // Up/Down move the window by its small and large changes (and leave the zoom as it is).
  QApplication::setActiveWindow(&frame);
  QScrollBar* bar = frame.ScrollBarTime;
  ASSERT_TRUE(bar->isVisible());
  EXPECT_NE(bar->focusPolicy() & Qt::TabFocus, 0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
  ASSERT_TRUE(bar->hasFocus());
  // The steps are read from the bar rather than fixed, so the checks hold whatever the current
  // zoom sets.
  const int small = bar->singleStep(), large = bar->pageStep();
  ASSERT_GT(small, 0);
  ASSERT_GT(large, small);
  // Each key with the bar change it should cause; opposite keys follow each other so the window
  // stays near where it started.
  const struct {
    Qt::Key key;
    int by;
  } keys[] = {{Qt::Key_Right, small}, {Qt::Key_Left, -small}, {Qt::Key_PageDown, large}, {Qt::Key_PageUp, -large}};
  for (const auto& k : keys) {
    const int before = bar->value();
    const double start = frame.WindowStart();
    QTest::keyClick(bar, k.key);
    EXPECT_EQ(bar->value(), before + k.by) << k.key;
    // One bar unit is 0.1 s, so the window start moves by the change times 0.1.
    EXPECT_NEAR(frame.WindowStart(), start + k.by * 0.1, 1e-6) << k.key;
    EXPECT_EQ(frame.ComboBoxTimePerScreen->currentText(), "5 Sec");
  }
}

// The Part's edge cases that stand and the mended faults, one row each; every row gets a fresh view.
struct EdgeCase {
  // Also used as the generated test name, so it must contain only identifier characters.
  const char* name;
  // Runs the case's body on the fixture of that parameter.
  std::function<void(GraphicalViewTest&)> run;
};

// Gives every edge case the full fixture with its helpers and a fresh frame.
class GraphicalEdgeTest : public GraphicalViewTest, public ::testing::WithParamInterface<EdgeCase> {};

// A synthesized two-lane study, processed; `seconds` of traffic.
SynthStudy TwoLanes(double days = 1.2, double volume = 2000) {
  // Tick-record format, with the given days and volume passed through to the synthesizer.
  return MakeStudy(synth::TwoLaneScenario(synth::Format::TickRecord, days, volume, 3));
}

// Centres a busy time of the first day at the given zoom.
void BusyWindow(GraphicalViewTest& t, SynthStudy& s, const char* zoom) {
  // Opens the study and sets the zoom before jumping, so the jump centres with the chosen window
  // length.
  ASSERT_EQ(t.frame.OpenData(s.Study.get()), 0);
  t.Zoom(zoom);
  const auto& c = s.Image.Chunks[0];
  // The middle hit of the first chunk lies inside the first day's traffic, so the centred window
  // has hits.
  t.Jump(s.Image.Hits[c.FirstHit + c.HitCount / 2].Seconds);
}

const EdgeCase kEdgeCases[] = {
    {"OneDayStudyHasNoDayButtons",
     [](GraphicalViewTest& t) {
       // 0.3 days of traffic fit into one chunk, so there is no other day to move to.
       SynthStudy s = MakeStudy(synth::TwoLaneScenario(synth::Format::TickRecord, 0.3, 2000, 3));
       ASSERT_EQ(s.Image.Chunks.size(), 1u);
       ASSERT_EQ(t.frame.OpenData(s.Study.get()), 0);
       EXPECT_FALSE(t.frame.ButtonPrevDay->isEnabled());
       EXPECT_FALSE(t.frame.ButtonNextDay->isEnabled());
     }},
    {"TwoSecondsOn522PixelsKeepsTheFractionalMillisecondsPerPixel",
     [](GraphicalViewTest& t) {
       // On 522 pixels, 2 s gives 2000/522, about 3.83 ms per pixel, which must stay fractional
       // rather than rounded.
       t.SetChartWidth(522);
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "2 Sec");
       EXPECT_DOUBLE_EQ(t.frame.MsPerPixel(), 2000.0 / 522);
       // A day is 864000 tenths; the maximum leaves room for one 20-tenth window, the page step is
       // one window, and the single step is half of one.
       EXPECT_EQ(t.frame.ScrollBarTime->maximum(), 864000 - 20);
       EXPECT_EQ(t.frame.ScrollBarTime->pageStep(), 20);
       EXPECT_EQ(t.frame.ScrollBarTime->singleStep(), 10);
       t.ExpectHitsMarked(s, 0);
     }},
    {"TwoSecondsOnAChartWiderThan2000PixelsDrawsTheWholeLabelledWindow",
     [](GraphicalViewTest& t) {
       // Over 2000 pixels for 2000 ms gives less than one millisecond per pixel.
       t.SetChartWidth(2100);
       SynthStudy s = TwoLanes(1.2, 20000);
       BusyWindow(t, s, "2 Sec");
       EXPECT_LT(t.frame.MsPerPixel(), 1.0);
       // The stop label must show the true window end, not a shorter span.
       EXPECT_EQ(t.frame.LabelScreenStopTime->text(), QString::fromStdString(t.frame.WindowEndTime().FormatTimeHMS(":")));
       t.ExpectRawRowsAre(s, 0);
       t.ExpectHitsMarked(s, 0);  // also those of the window's last 400 ms
     }},
    {"AChartWithNoWidthBuildsAndPaintsNothing",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "2 Sec");
       // Collapsing the chart to zero width after a window was shown checks that building,
       // rendering and hovering all cope with a chart that has no width.
       t.frame.PaintBoxVehicles->setMinimumWidth(0);
       t.frame.PaintBoxVehicles->setFixedWidth(0);
       t.frame.layout()->activate();
       // BuildWindow reports -1 when there is no width to build for, and the raw list is then left
       // empty.
       EXPECT_EQ(t.frame.BuildWindow(t.frame.WindowStart()), -1);
       t.frame.RenderChart();
       t.frame.PaintBoxVehiclesMouseMove(0, t.RowMiddle(2));
       EXPECT_EQ(t.RawRows().rowCount(), 0);
     }},
    {"NoUnitDwellAt15MinutesOn900PixelsMarksOnePixelPerHit",
     [](GraphicalViewTest& t) {
       // 900 pixels for 900 s make one pixel per second; with no dwell, each distinct column of a
       // channel-0 hit should mark exactly one column.
       t.SetChartWidth(900);
       SynthStudy s = TwoLanes();
       s.Study->Status.UnitDwell = 0;
       BusyWindow(t, s, "15 Min");
       std::set<int> columns;
       for (const auto& h : s.HitsIn(0, t.frame.WindowStart(), t.frame.WindowEnd()))
         if (h.Channel == 0) columns.insert(t.Column(h.Seconds));
       // More than 50 columns make the count comparison meaningful.
       ASSERT_GT(columns.size(), 50u);
       EXPECT_EQ(t.MarkedColumns(kHitRowOfChannel[0]), static_cast<int>(columns.size()));
     }},
    {"AHitAtTheWindowStartIsShownAndOneAtItsEndIsNotFromEitherSide",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "5 Sec");
       // The second hit of the window is used as an exact window start.
       const auto hits = s.HitsIn(0, t.frame.WindowStart(), t.frame.WindowEnd());
       ASSERT_GE(hits.size(), 3u);
       const double at = hits[1].Seconds;
       // The window is reached from both a later and an earlier start, so state left over from the
       // previous window cannot decide the outcome.
       for (double from : {at + 30, at - 30}) {
         t.frame.BuildWindow(from);
         t.frame.BuildWindow(at);
         ASSERT_GT(t.RawRows().rowCount(), 0);
         // A hit exactly at the window start is the first raw row and marks column 0.
         EXPECT_NEAR(t.Cell(t.RawRows(), 0, 2).toDouble(), at, 1e-5);
         EXPECT_NE(t.Pixel(0, kHitRowOfChannel[hits[1].Channel]), 0xFFFFFFu);
         // A 5 s window starting at at - 5 ends exactly at the hit, which must then be absent: the
         // last row lies before it.
         t.frame.BuildWindow(at - 5);
         ASSERT_GT(t.RawRows().rowCount(), 0);
         EXPECT_LT(t.Cell(t.RawRows(), t.RawRows().rowCount() - 1, 2).toDouble(), at - 1e-6);
       }
     }},
    {"AFilteredOutHitIsRedInTheChartAndTheRawListAndMissingFromTheFilteredList",
     [](GraphicalViewTest& t) {
       SynthStudy s = MakeStudy(FourHoseDoubles());
       ASSERT_EQ(t.frame.OpenData(s.Study.get()), 0);
       t.Zoom("2 Sec");
       // A raw hit of the shown day that the study's filtered list lacks.
       const TIMESTAMP_HOSE_DATA2* removed = nullptr;
       int channel = 0;
       // Searches every channel for a raw hit whose time the same channel's filtered list lacks,
       // taking the first one found after the first hour.
       for (int ch = 0; ch < 4 && !removed; ++ch)
         for (const auto* h = s.Study->ChannelHits[ch].Oldest(); h && !removed; h = h->Newer) {
           bool kept = false;
           for (const auto* f = s.Study->FilteredChannelHits[ch].Oldest(); f && !kept; f = f->Newer)
             kept = f->Time.Seconds() == h->Time.Seconds();
           if (!kept && h->Time.Seconds() > 3600) removed = h, channel = ch;
         }
       ASSERT_TRUE(removed);
       const double at = removed->Time.Seconds();
       // The window starts one second before the removed hit, so at 2 Sec the hit lies inside it.
       t.frame.BuildWindow(at - 1);
       // A filtered-out hit is drawn in pure red.
       EXPECT_EQ(t.Pixel(t.Column(at), kHitRowOfChannel[channel]) , 0xFF0000u);
       int row = -1;
       for (int r = 0; r < t.RawRows().rowCount(); ++r)
         if (t.RawRows().ChannelOfRow(r) == channel && t.RawRows().HitOfRow(r).Time.Seconds() == at) row = r;
       ASSERT_GE(row, 0);
       EXPECT_EQ(t.RawRows().index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
       for (int r = 0; r < t.KeptRows().rowCount(); ++r)
         EXPECT_FALSE(t.KeptRows().ChannelOfRow(r) == channel && t.KeptRows().HitOfRow(r).Time.Seconds() == at);
       // Rearranged, this says the kept rows equal the raw rows minus every red row; the one
       // removed hit is counted on both sides.
       EXPECT_EQ(t.KeptRows().rowCount() + 1, t.RawRows().rowCount() - [&] {
         int red = 0;
         for (int r = 0; r < t.RawRows().rowCount(); ++r) red += t.RawRows().HitOfRow(r).FilteredOut;
         return red - 1;
       }());
     }},
    {"AVolumeOnlyStudyShowsNothing",
     [](GraphicalViewTest& t) {
       synth::Scenario sc = synth::TwoLaneScenario(synth::Format::TickRecord, 1.2, 2000, 3);
       // Each lane is given a single hose, 0 and 1 respectively; such a study must show no hits,
       // no vehicles and no marks in any of the eight rows.
       sc.Lanes = {synth::Lane{{0}}, synth::Lane{{1}}};
       SynthStudy s = MakeStudy(sc);
       BusyWindow(t, s, "15 Min");
       EXPECT_EQ(t.RawRows().rowCount(), 0);
       EXPECT_EQ(t.frame.AdvStringGridVehicles->model()->rowCount(), 0);
       for (int row = 0; row < 8; ++row) EXPECT_EQ(t.MarkedColumns(row), 0) << row;
     }},
    {"Model8HitsAreGreyByAmplitude",
     [](GraphicalViewTest& t) {
       DayHit h;
       // The amplitude bounds of the model-8 greys, each tried on both sides of its step; for
       // other models the same hits are black.
       for (auto [amplitude, rgb] : {std::pair<int, uint32_t>{15, 0xCCCCCC}, {16, 0x888888}, {47, 0x444444}, {48, 0}}) {
         h.Amplitude = static_cast<uint8_t>(amplitude);
         EXPECT_EQ(HitRgb(h, true), rgb) << amplitude;
         EXPECT_EQ(HitRgb(h, false), 0u);
       }
       // The fixed-record format yields a model-8 study, which the next line checks.
       SynthStudy s = MakeStudy(FourHoseDoubles(1.2, 3000, synth::Format::FixedRecord));
       ASSERT_EQ(s.Study->Header.ModelNumber, 8);
       BusyWindow(t, s, "2 Sec");
       const auto hits = s.HitsIn(0, t.frame.WindowStart(), t.frame.WindowEnd());
       int checked = 0;
       for (std::size_t i = 0; i < hits.size(); ++i) {
         // Only hits with no other hit of their channel within 0.05 s are checked, so that
         // overlapping marks cannot mix colours.
         bool alone = true;  // no other hit of its channel marks its column
         for (std::size_t j = 0; j < hits.size(); ++j)
           if (j != i && hits[j].Channel == hits[i].Channel && std::abs(hits[j].Seconds - hits[i].Seconds) < 0.05) alone = false;
         if (!alone) continue;
         // The same thresholds as HitRgb, including the bound at 32 between the two darker greys.
         const uint32_t grey = hits[i].Amplitude < 16 ? 0xCCCCCC : hits[i].Amplitude < 32 ? 0x888888 : hits[i].Amplitude < 48 ? 0x444444 : 0;
         EXPECT_EQ(t.Pixel(t.Column(hits[i].Seconds), kHitRowOfChannel[hits[i].Channel]), grey);
         ++checked;
       }
       EXPECT_GT(checked, 0);
     }},
    {"ZoomingOutAtTheDaysEndMovesThePositionToTheNewMaximum",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       ASSERT_EQ(t.frame.OpenData(s.Study.get()), 0);
       t.Zoom("1 Min");
       // 1000 tenths before the day's end, i.e. 100 s, is the last position at 1 Min.
       t.Scroll(864000 - 1000);
       t.Zoom("15 Min");
       // At 15 Min a window is 9000 tenths, so the position is pulled down to the new maximum and
       // the window ends at the day's end.
       EXPECT_EQ(t.frame.ScrollBarTime->value(), 864000 - 9000);
       EXPECT_EQ(t.frame.ScrollBarTime->maximum(), 864000 - 9000);
       EXPECT_DOUBLE_EQ(t.frame.WindowEnd(), t.frame.DayStart() + 86400);
     }},
    {"AWheelOutsideTheChartZoomsFromTheWindowStart",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "1 Min");
       const double start = t.frame.WindowStart();
       // The Close button lies outside the chart, so there is no time under the mouse to hold.
       const QPoint at = t.frame.ButtonClose->geometry().center();
       QWheelEvent up(at, t.frame.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
       QApplication::sendEvent(&t.frame, &up);
       EXPECT_EQ(t.frame.ComboBoxTimePerScreen->currentText(), "30 Sec");
       // Zooming in one step from outside keeps the window start unchanged.
       EXPECT_DOUBLE_EQ(t.frame.WindowStart(), start);
     }},
    {"JumpToTextThatIsNoFiniteNumberCentresOnZeroInsideTheDay",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "15 Min");
       // The latest window start of the day: 855000 tenths, i.e. 85500 s after the day start.
       const double last = t.frame.DayStart() + (864000 - 9000) / 10.0;
       // Centring 0 in a 900 s window starts at -450, but never before the day start.
       const double atZero = std::max(t.frame.DayStart(), -450.0);
       // Text that is unreadable, infinite, not a number or empty centres on zero.
       for (const char* text : {"abc", "inf", "nan", "-inf", ""}) {
         t.Jump(QString(text));
         EXPECT_DOUBLE_EQ(t.frame.WindowStart(), atZero) << text;
       }
       // Huge values are clamped to the latest start and to the day start.
       t.Jump(QString("1e30"));
       EXPECT_DOUBLE_EQ(t.frame.WindowStart(), last);
       t.Jump(QString("-1e30"));
       EXPECT_DOUBLE_EQ(t.frame.WindowStart(), t.frame.DayStart());
     }},
    {"TheMouseBetweenTwoRowsKeepsTheHint",
     [](GraphicalViewTest& t) {
       SynthStudy s = TwoLanes();
       BusyWindow(t, s, "2 Sec");
       const auto hits = s.HitsIn(0, t.frame.WindowStart(), t.frame.WindowEnd());
       ASSERT_FALSE(hits.empty());
       t.HoverRow(t.Column(hits[0].Seconds), kHitRowOfChannel[hits[0].Channel]);
       ASSERT_TRUE(t.frame.HintShown());
       const std::string hint = t.frame.HintText();
       // Fifty scaled pixels from the top lies between two rows; moving there must keep the same
       // hint visible.
       t.frame.PaintBoxVehiclesMouseMove(t.Column(hits[0].Seconds), static_cast<int>(50 * ScreenScale));
       EXPECT_TRUE(t.frame.HintShown());
       EXPECT_EQ(t.frame.HintText(), hint);
     }},
    {"AStudyWithoutDaysEmptiesTheViewAndStartsAt15Minutes",
     [](GraphicalViewTest& t) {
       SynthStudy shown = TwoLanes();
       BusyWindow(t, shown, "2 Sec");
       // The second argument builds the study without processing, so it has no days.
       SynthStudy unprocessed = MakeStudy(synth::TwoLaneScenario(synth::Format::TickRecord, 1.2, 2000, 3), false);
       // OpenData returns 1 for a study without days, -1 for no study at all, and also resets the
       // view: zoom 15 Min, empty lists and day label, disabled day buttons, and no marks.
       EXPECT_EQ(t.frame.OpenData(unprocessed.Study.get()), 1);
       EXPECT_EQ(t.frame.ComboBoxTimePerScreen->currentText(), "15 Min");
       EXPECT_EQ(t.frame.SecondsPerScreen(), 900);
       EXPECT_EQ(t.RawRows().rowCount(), 0);
       EXPECT_TRUE(t.frame.LabelDayStart->text().isEmpty());
       EXPECT_FALSE(t.frame.ButtonPrevDay->isEnabled());
       EXPECT_FALSE(t.frame.ButtonNextDay->isEnabled());
       for (int row = 0; row < 8; ++row) EXPECT_EQ(t.MarkedColumns(row), 0) << row;
       EXPECT_EQ(t.frame.OpenData(nullptr), -1);
     }},
    {"AFirstDayWithoutHitsKeepsItsDayButtons",
     [](GraphicalViewTest& t) {
       // No days or volume of its own; only the one vehicle below is synthesized.
       synth::Scenario sc = synth::TwoLaneScenario(synth::Format::TickRecord, 0, 0, 3);
       sc.Vehicles = {synth::Vehicle{16 * 3600.0, 0, 1, 80, {300}, ""}};  // 01:00 the next day
       SynthStudy s = MakeStudy(sc);
       ASSERT_EQ(s.Image.Chunks.size(), 2u);
       // A return of 2 still leaves the Next button enabled, so the day with the vehicle can be
       // reached.
       EXPECT_EQ(t.frame.OpenData(s.Study.get()), 2);
       EXPECT_EQ(t.frame.ComboBoxTimePerScreen->currentText(), "15 Min");
       EXPECT_TRUE(t.frame.ButtonNextDay->isEnabled());
       QTest::mouseClick(t.frame.ButtonNextDay, Qt::LeftButton);
       // Jumps to the vehicle's time on the second day; its window holds four raw hits.
       t.Jump(16 * 3600.0);
       t.ExpectRawRowsAre(s, 1);
       EXPECT_EQ(t.RawRows().rowCount(), 4);
     }},
    {"ThePlaybackButtonsThatDoNothingAreDisabled",
     [](GraphicalViewTest& t) {
       EXPECT_EQ(t.frame.ButtonSyncTimes->text(), "Sync Times");
       EXPECT_EQ(t.frame.ButtonJumpTo->text(), "Jump To");
       // These two buttons stay visible but are disabled, and the play time shows zero.
       EXPECT_FALSE(t.frame.ButtonSyncTimes->isEnabled());
       EXPECT_FALSE(t.frame.ButtonJumpTo->isEnabled());
       EXPECT_TRUE(t.frame.ButtonSyncTimes->isVisible());
       EXPECT_EQ(t.frame.StaticTextPlayTime->text(), "00:00:00.000");
     }},
};

TEST_P(GraphicalEdgeTest, Case) {
  // GoogleTest builds a new fixture for every parameter, so each case starts with a fresh frame.
  GetParam().run(*this);
}
INSTANTIATE_TEST_SUITE_P(Edges, GraphicalEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// The hint texts are plain text of a cluster or a vehicle; no view is needed for them.
TEST(TimestampHints, ClusterHintListsTheFirst12Groups) {
  // Fifteen groups with axle counts 1 to 15; the hint lists only the first twelve.
  DayCluster c;
  c.Speed = 100;
  c.Length = 2540;
  c.HitsOnA = 30;
  c.HitsOnB = 30;
  c.GroupCount = 15;
  for (int g = 1; g <= 15; ++g) c.GroupAxles.push_back(g);
  const std::string hint = ClusterHint(c, false);
  // With false, the speed and length come out as 62 and 999; with true, they stay 100 and 2540.
  EXPECT_EQ(hint.rfind("CLUSTER INFO\r\nSpeed: 62\r\nTotal Length: 999\r\nA hits: 30\r\nB hits: 30\r\n"
                       "Num Axle Groups: 15\r\nFirst 12 Groups, Axle Counts:\r\nGroup #1 1 axles.\r\n",
                       0),
            0u);
  EXPECT_NE(hint.find("Group #12 12 axles.\r\n"), std::string::npos);
  EXPECT_EQ(hint.find("Group #13"), std::string::npos);
  EXPECT_EQ(ClusterHint(c, true).rfind("CLUSTER INFO\r\nSpeed: 100\r\nTotal Length: 2540\r\n", 0), 0u);
}

TEST(TimestampHints, VehicleWithOneAxleEndsWithItsAxleCount) {
  // With a single axle there are no spacing lines, so the hint ends right after the axle count.
  DayVehicle v;
  v.Class = 2;
  v.Speed = 45;
  v.AxleCount = 1;
  EXPECT_EQ(VehicleHint(v), "Class: 2\r\nSpeed: 45\r\nNum Axles: 1\r\n");
}

// What every hit painted in time order leaves: the reference picture of the hit rows.
QImage EveryHitInOrder(const DeviceData& study, QSize size, const ChartScale& scale, double start, double end) {
  // Starts from a white picture and, channel by channel, paints one mark per hit in time order, so
  // a later hit overwrites an earlier one in the same columns; the chart's own drawing must give
  // the same pixels.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  for (int ch = 0; ch < 4; ++ch) {
    const RowPixels row = RowPixelsOf(TimestampRows()[kHitRowOfChannel[ch]], ScreenScale);
    std::vector<double> kept;
    // Seconds of the channel's filtered hits, used to decide which raw hits were filtered out.
    for (const auto* f = study.FilteredChannelHits[ch].Oldest(); f; f = f->Newer) kept.push_back(f->Time.Seconds());
    std::vector<const TIMESTAMP_HOSE_DATA2*> hits;
    for (const auto* h = study.ChannelHits[ch].Oldest(); h; h = h->Newer)
      if (h->Time.Seconds() >= start && h->Time.Seconds() < end) hits.push_back(h);
    // The stable sort keeps the list order of equal times, so the overwrite order is fixed.
    std::stable_sort(hits.begin(), hits.end(), [](auto* a, auto* b) { return a->Time.Seconds() < b->Time.Seconds(); });
    for (const auto* h : hits) {
      DayHit d;
      d.Amplitude = h->Amplitude;
      // Filtered out means no filtered hit has exactly the same seconds.
      d.FilteredOut = std::find(kept.begin(), kept.end(), h->Time.Seconds()) == kept.end();
      const int x = scale.X(h->Time.Seconds());
      // Each mark is HitWidth columns wide and fills the row from top to bottom, in the colour
      // HitRgb gives for the study's model.
      p.fillRect(QRect(x, row.Top, scale.HitWidth(), row.Bottom - row.Top), QColor::fromRgb(HitRgb(d, study.Header.ModelNumber == 8)));
    }
  }
  return image;
}

TEST_F(GraphicalViewTest, OneMarkPerColumnPaintsWhatEveryHitInOrderPaints) {
  // Runs both record formats at a whole day, an hour, a minute and a second per screen on a 300 px
  // chart, centring on the middle hit of the first day.
  for (synth::Format format : {synth::Format::TickRecord, synth::Format::FixedRecord}) {
    SynthStudy s = MakeStudy(FourHoseDoubles(0.6, 8000, format));
    SetChartWidth(300);
    ASSERT_EQ(frame.OpenData(s.Study.get()), 0);
    for (double perScreen : {86400.0, 3600.0, 60.0, 1.0}) {
      // Set directly, since 86400 and 3600 are not entries of the zoom box.
      frame.ApplySecondsPerScreen(perScreen);
      frame.CenterOnTime(s.Image.Hits[s.Image.Chunks[0].HitCount / 2].Seconds);
      frame.RenderChart();
      // The reference scale is built from the same window start, span, width and dwell as the
      // view.
      const ChartScale scale(frame.WindowStart(), perScreen, Width(), s.Study->Status.UnitDwell);
      const QImage reference = EveryHitInOrder(*s.Study, frame.ChartBitmap().size(), scale, frame.WindowStart(), frame.WindowEnd());
      int marked = 0;
      for (int ch = 0; ch < 4; ++ch) {
        const int y = RowMiddle(kHitRowOfChannel[ch]);
        // Compares the middle line of each hit row pixel by pixel, starting right of the row name.
        for (int x = RightOfName(kHitRowOfChannel[ch]); x < Width(); ++x) {
          ASSERT_EQ(frame.ChartBitmap().pixel(x, y), reference.pixel(x, y)) << perScreen << " " << ch << " " << x;
          marked += reference.pixel(x, y) != QColor(Qt::white).rgb();
        }
      }
      // At least one marked pixel ensures that two blank pictures cannot pass.
      EXPECT_GT(marked, 0) << perScreen;
    }
  }
}

// Pictures of both views on a busy day for a look by eye (written into the build tree's screenshots
// folder): 15 Min, 2 Sec with a hit's hint (the hint window painted where it shows), and the list.
TEST_F(GraphicalViewTest, Screenshots) {
  // Saves three pictures of the graphical view and one of the list view; each save must succeed.
  const QString dir = testing::ScreenshotFolder();
  SynthStudy s = MakeStudy(FourHoseDoubles(1.3, 8000));
  frame.resize(1100, 460);
  ASSERT_EQ(frame.OpenData(s.Study.get()), 0);
  // A window 17 hours into the first day.
  frame.BuildWindow(frame.DayStart() + 17 * 3600);
  // Processing events lets pending layout and painting finish before the grab.
  QApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(dir + "/timestamp-graphical-15min.png"));
  Zoom("2 Sec");
  const auto busy = s.HitsIn(0, frame.WindowStart(), frame.WindowStart() + 900);
  ASSERT_FALSE(busy.empty());
  // Starts the window 0.4 s before the first busy hit, so that hit lies near the left edge.
  frame.BuildWindow(busy[0].Seconds - 0.4);
  const auto hits = s.HitsIn(0, frame.WindowStart(), frame.WindowEnd());
  const QPoint at(Column(hits[0].Seconds), RowMiddle(kHitRowOfChannel[hits[0].Channel]));
  frame.PaintBoxVehiclesMouseMove(at.x(), at.y());
  QApplication::processEvents();
  QImage shot = frame.grab().toImage();
  // The tooltip is its own top-level window, which grab does not capture, so it is painted onto
  // the shot at its place relative to the frame.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("QTipLabel")) {
      QPainter p(&shot);
      p.drawPixmap(frame.mapFromGlobal(w->pos()), w->grab());
    }
  EXPECT_TRUE(shot.save(dir + "/timestamp-graphical-2sec-hint.png"));
  // Selects the third data-type entry and calls its handler.
  frame.ComboBoxDataType->setCurrentIndex(2);
  frame.ComboBoxDataTypeChange();
  Zoom("1 Min");
  EXPECT_TRUE(frame.grab().save(dir + "/timestamp-graphical-vehicles.png"));
  // A separate list view opened on the same study, using the same UI services.
  TFrameTimestampList list{ui};
  list.resize(380, 500);
  list.show();
  list.OpenData(s.Study.get());
  QApplication::processEvents();
  EXPECT_TRUE(list.grab().save(dir + "/timestamp-list.png"));
}

}  // namespace
}  // namespace lwb
