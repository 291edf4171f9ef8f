// The road picture pixel by pixel at scale 1, its geometry at scale 2, the hose hit test and the
// overlays.
#include "views/LayoutGraphic.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "dialogs/DialogFixtures.h"

namespace lwb {
namespace {

using lwb::testing::App;
using ::testing::Message;

uint32_t Pixel(const LayoutGraphic& g, int x, int y) { return g.Picture.pixel(x, y) & 0xFFFFFFu; }
uint32_t Rgb(TColor c) { return ToRgb(c) & 0xFFFFFFu; }

// Pixels of one colour in row y, columns [from, to).
int CountInRow(const LayoutGraphic& g, int y, TColor c, int from = 0, int to = -1) {
  if (to < 0) to = g.Picture.width();
  int n = 0;
  for (int x = from; x < to; ++x) n += Pixel(g, x, y) == Rgb(c);
  return n;
}

void Preset(LayoutGraphic& g, int type, int lanes, int hoses, int median, int hoseCount = 4) {
  g.LAYOUT_DATA::Reset();
  g.SetHoseCount(hoseCount);
  g.BuildPreset(type, lanes, hoses, median);
}

TEST(LayoutGraphicTest, GeometryOfTheRoadFollowsThePictureSize) {
  App();
  struct Case {
    int type, lanes, hoses, median, width, height;
    int band, top0, top1, centre0, hoseX0;
  };
  // 300 x 200: band trunc(199 * 0.16) = 31, gap 2, margin 15; a lane step of 33.
  const Case cases[] = {
      {kLayoutClassification, 2, 2, 0, 300, 200, 31, 16, 49, 31, 84},
      {kLayoutVolume, 2, 2, 1, 300, 200, 31, 16, 82, 31, 84},  // the median slot lies between the lanes
      {kLayoutVolume, 1, 1, 0, 181, 101, 16, 8, 0, 16, 45},     // band 16, gap 1, margin 8
  };
  for (const Case& c : cases) {
    LayoutGraphic g;
    Preset(g, c.type, c.lanes, c.hoses, c.median);
    g.SetSize(c.height, c.width);
    SCOPED_TRACE(Message() << c.width << "x" << c.height << " lanes " << c.lanes);
    EXPECT_EQ(g.BandHeight, c.band);
    EXPECT_EQ(g.LaneTopY[0], c.top0);
    if (c.lanes > 1) {
      EXPECT_EQ(g.LaneTopY[1], c.top1);
    }
    EXPECT_EQ(g.LaneCentreY[0], c.centre0);
    EXPECT_EQ(g.HoseX[0], c.hoseX0);
    EXPECT_EQ(g.HoseX[1], c.hoseX0 + 10);
  }
}

TEST(LayoutGraphicTest, PixelsOfATwoLaneRoad) {
  App();
  LayoutGraphic g;
  Preset(g, kLayoutClassification, 2, 2, 0, 2);
  g.SetSize(200, 300);
  const int roadHeight = 33 * 2 + 30;
  // Verge below the road, exact.
  EXPECT_EQ(CountInRow(g, roadHeight, tcolor::clGreen), 300);
  EXPECT_EQ(CountInRow(g, 199, tcolor::clGreen), 300);
  // Road rows hold only the road greys (speckled) and the markings.
  EXPECT_EQ(CountInRow(g, roadHeight - 1, tcolor::clGreen), 0);
  EXPECT_GT(CountInRow(g, 30, tcolor::kSpeckle), 20);
  // The top edge line (rows 14-15) is white where the speckle left it; the yellow separator above lane 2
  // (rows 47-48) is cut into dashes of grey.
  EXPECT_GT(CountInRow(g, 14, tcolor::clWhite), 100);
  EXPECT_EQ(CountInRow(g, 14, tcolor::kLaneMarking), 0);
  EXPECT_GT(CountInRow(g, 47, tcolor::kLaneMarking), 50);
  EXPECT_EQ(CountInRow(g, 47, tcolor::kLaneMarking, 0, 7), 0);  // the first dash, columns 0..6
  // Both hoses cross both lanes in black, two pixels wide, over the speckle.
  for (int y = g.LaneTopY[0]; y <= g.LaneTopY[1] + g.BandHeight; ++y) {
    EXPECT_EQ(Pixel(g, 83, y), Rgb(tcolor::clBlack)) << y;
    EXPECT_EQ(Pixel(g, 84, y), Rgb(tcolor::clBlack)) << y;
    EXPECT_EQ(Pixel(g, 94, y), Rgb(tcolor::clBlack)) << y;
  }
  EXPECT_NE(Pixel(g, 85, g.LaneCentreY[0]), Rgb(tcolor::clBlack));
}

TEST(LayoutGraphicTest, MedianSlotHasAGreenStripBetweenWhiteLines) {
  App();
  LayoutGraphic g;
  Preset(g, kLayoutVolume, 2, 2, 1, 2);
  g.SetSize(200, 300);
  // Strip: top = 15 + 33 + 1 + 15 - 7 = 57, 15 rows high, columns 0..298.
  for (int y = 57; y < 72; ++y) EXPECT_EQ(CountInRow(g, y, tcolor::clGreen, 0, 299), 299) << y;
  EXPECT_NE(Pixel(g, 150, 56), Rgb(tcolor::clGreen));
  EXPECT_NE(Pixel(g, 150, 72), Rgb(tcolor::clGreen));
  EXPECT_GT(CountInRow(g, 47, tcolor::clWhite), 100);  // 15 + 33 - 1
  EXPECT_GT(CountInRow(g, 80, tcolor::clWhite), 100);  // 15 + 66 - 1
  EXPECT_EQ(CountInRow(g, 47, tcolor::kLaneMarking), 0);
}

TEST(LayoutGraphicTest, EmptyNarrowAndRepeatedPictures) {
  App();
  // No lanes: a road 2 x margin high whose edge lines fall on the same rows.
  LayoutGraphic none;
  none.LAYOUT_DATA::Reset();
  none.SetSize(200, 300);
  EXPECT_EQ(CountInRow(none, 30, tcolor::clGreen), 300);
  EXPECT_EQ(CountInRow(none, 29, tcolor::clGreen), 0);
  EXPECT_EQ(none.HoseAtPoint(none.HoseX[0], 20), 0);

  // 0 x 0 and one pixel wide: nothing to speckle.
  LayoutGraphic empty;
  Preset(empty, kLayoutClassification, 2, 2, 0);
  EXPECT_EQ(empty.SetSize(0, 0), 0);
  EXPECT_TRUE(empty.Picture.isNull());
  LayoutGraphic narrow;
  Preset(narrow, kLayoutClassification, 2, 2, 0);
  narrow.SetSize(100, 1);
  for (int y = 0; y < 100; ++y) EXPECT_NE(Pixel(narrow, 0, y), Rgb(tcolor::kSpeckle));

  // The same size and layout give the same picture.
  LayoutGraphic a, b;
  Preset(a, kLayoutShortLong, 4, 4, 1);
  Preset(b, kLayoutShortLong, 4, 4, 1);
  a.SetSize(240, 320);
  b.SetSize(240, 320);
  EXPECT_EQ(a.Picture, b.Picture);
}

TEST(LayoutGraphicTest, LanesAndCountsOutOfRangeAreNeverRead) {
  App();
  // A hose on lane 0 or on a lane beyond the lane count is not drawn and never hit.
  LayoutGraphic g;
  Preset(g, kLayoutClassification, 2, 4, 0);
  g.Hoses[2].FirstLane = 0;
  g.Hoses[3].LastLane = 3;
  g.ShowChannelLetters = true;
  g.SetSize(200, 300);
  for (int hose : {2, 3}) {
    const int x = g.HoseX[hose];
    EXPECT_EQ(g.HoseAtPoint(x, g.LaneCentreY[0]), 0) << hose;
    EXPECT_NE(Pixel(g, x, g.LaneCentreY[0]), Rgb(tcolor::clBlack)) << hose;
  }
  QImage canvas(300, 200, QImage::Format_RGB32);
  QPainter painter(&canvas);
  g.Paint(painter, 200, 300);  // the letters skip them too
  painter.end();

  // Counts beyond the four records draw as four.
  LayoutGraphic big, four;
  Preset(big, kLayoutShortLong, 4, 4, 0);
  Preset(four, kLayoutShortLong, 4, 4, 0);
  big.HoseCount = 9;
  big.LaneCount = 7;
  big.SetSize(200, 300);
  four.SetSize(200, 300);
  EXPECT_EQ(big.Picture, four.Picture);

  // Height 189 with four lanes and a median: the road is 190 rows, the speckle stays inside.
  LayoutGraphic tall;
  Preset(tall, kLayoutShortLong, 4, 4, 1);
  tall.SetSize(189, 400);
  EXPECT_EQ(CountInRow(tall, 188, tcolor::clGreen), 0);
}

TEST(LayoutGraphicTest, HoseAtPointMarginsAndGaps) {
  App();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LayoutGraphic g;
    Preset(g, kLayoutClassification, 2, 2, 0, 2);
    g.SetScale(scale);
    const int s = static_cast<int>(scale);
    g.SetSize(200 * s, 300 * s);
    const int w1 = 300 * s - 1;
    EXPECT_EQ(g.HoseX[0], w1 / 3 - 15 * s);
    EXPECT_EQ(g.HoseX[1], w1 / 3 - 5 * s);
    const int x = g.HoseX[1];
    const int y = g.LaneCentreY[0];
    EXPECT_EQ(g.HoseAtPoint(x - 2 * s, y), 2);
    EXPECT_EQ(g.HoseAtPoint(x + 2 * s, y), 2);
    EXPECT_EQ(g.HoseAtPoint(x + 2 * s + 1, y), 0);
    EXPECT_EQ(g.HoseAtPoint(x - 2 * s - 1, y), 0);
    // The yellow gap between the hose's two lanes is no hit; the letter's place above lane 1 is.
    EXPECT_EQ(g.HoseAtPoint(x, g.LaneTopY[1] - 1), 0);
    EXPECT_EQ(g.HoseAtPoint(x, g.LaneTopY[0] - g.BandHeight / 2 - 2 * s), 2);
    EXPECT_EQ(g.HoseAtPoint(x, g.LaneTopY[0] - g.BandHeight / 2 - 2 * s - 1), 0);
    // The pen is two design pixels wide.
    EXPECT_EQ(Pixel(g, x - s, y), Rgb(tcolor::clBlack));
    EXPECT_EQ(Pixel(g, x + s - 1, y), Rgb(tcolor::clBlack));
    EXPECT_NE(Pixel(g, x + s, y), Rgb(tcolor::clBlack));
  }
}

TEST(LayoutGraphicTest, DisabledAndHighlightedHoses) {
  App();
  LayoutGraphic g;
  Preset(g, kLayoutClassification, 1, 2, 0, 4);  // hoses 3 and 4 disabled, lying on no lane
  g.Hoses[2].FirstLane = g.Hoses[2].LastLane = 1;
  g.SetSize(200, 300);
  const int y = g.LaneCentreY[0];
  EXPECT_NE(Pixel(g, g.HoseX[2], y), Rgb(tcolor::kDisabledHose));
  g.ShowDisabledHoses = true;
  g.Render();
  EXPECT_EQ(Pixel(g, g.HoseX[2], y), Rgb(tcolor::kDisabledHose));
  g.HighlightedHose = 3;
  g.Render();
  EXPECT_EQ(Pixel(g, g.HoseX[2], y), Rgb(tcolor::clAqua));
  g.HighlightedHose = 1;
  g.Render();
  EXPECT_EQ(Pixel(g, g.HoseX[0], y), Rgb(tcolor::clAqua));
  EXPECT_EQ(Pixel(g, g.HoseX[1], y), Rgb(tcolor::clBlack));
}

TEST(LayoutGraphicTest, CopyCarriesThePictureButNotTheTexts) {
  App();
  LayoutGraphic preset;
  Preset(preset, kLayoutShortLong, 3, 3, 0);
  preset.Caption = "3 hoses";
  preset.Description = "text";
  preset.ShowCaption = true;
  preset.HighlightedHose = 2;
  preset.SetSize(100, 150);

  LayoutGraphic target;
  target.Caption = "mine";
  target = preset;
  EXPECT_EQ(target.Caption, "mine");
  EXPECT_TRUE(target.Description.isEmpty());
  EXPECT_FALSE(target.ShowCaption);
  EXPECT_EQ(target.Picture, preset.Picture);
  EXPECT_EQ(target.HighlightedHose, 2);
  EXPECT_TRUE(static_cast<const LAYOUT_DATA&>(target) == preset);

  // AssignLayout leaves the picture stale until the next Render.
  LayoutGraphic other;
  Preset(other, kLayoutVolume, 1, 1, 0);
  const QImage before = target.Picture;
  target.AssignLayout(other);
  EXPECT_EQ(target.Picture, before);
  target.Render();
  EXPECT_NE(target.Picture, before);
}

TEST(LayoutGraphicTest, LettersAndArrowsAreDrawnOverThePicture) {
  App();
  LayoutGraphic g;
  Preset(g, kLayoutClassification, 1, 2, 0, 2);
  g.SetChannelMap(2, 1, 3, 4);
  g.ShowChannelLetters = true;
  g.ShowDirectionArrows = true;
  g.HighlightedHose = 1;
  QImage canvas(300, 200, QImage::Format_RGB32);
  {
    QPainter painter(&canvas);
    g.Paint(painter, 200, 300);
  }
  // The letter of hose 1 (B) in aqua and of hose 2 (A) in white, in the margin above the lane.
  // Text is smoothed: count pixels that lean to the letter's colour.
  auto aquaLike = [](QRgb p) { return qGreen(p) > qRed(p) + 60 && qBlue(p) > qRed(p) + 60; };
  auto whiteLike = [](QRgb p) { return qRed(p) > 0xD0 && qGreen(p) > 0xD0 && qBlue(p) > 0xD0; };
  auto countNear = [&](int x0, auto like) {
    int n = 0;
    for (int y = 0; y < 14; ++y)  // above the top edge line
      for (int x = x0 - 5; x <= x0 + 5; ++x) n += like(canvas.pixel(x, y));
    return n;
  };
  EXPECT_GT(countNear(g.HoseX[0], aquaLike), 5);
  EXPECT_EQ(countNear(g.HoseX[0] + 30, aquaLike), 0);
  EXPECT_GT(countNear(g.HoseX[1], whiteLike), 5);
  // The arrow of lane 1 (hose 1 to hose 2: to the right) fills (20..50, centre +-2).
  EXPECT_EQ(canvas.pixel(30, g.LaneCentreY[0]) & 0xFFFFFF, Rgb(tcolor::clWhite));
  EXPECT_EQ(canvas.pixel(48, g.LaneCentreY[0]) & 0xFFFFFF, Rgb(tcolor::clWhite));
}

}  // namespace
}  // namespace lwb
