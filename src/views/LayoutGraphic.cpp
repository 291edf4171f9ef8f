/*
 * Draws a road layout into a cached RGB32 picture and hit-tests it. Render paints the verge, road,
 * lanes, dashes, edge lines, speckle, median strip and hoses, and records the lane and hose
 * positions (LaneTopY, LaneCentreY, HoseX, BandHeight) that the letters, arrows and HoseAtPoint
 * read later. SetSize renders again only when the size or scale has changed. Paint draws the
 * cached picture and then adds the letters, arrows and caption with QPainter on every call.
 * PaintWidget and ToPicture work in device pixels, so picture and mouse coordinates share one
 * space.
 */
#include "views/LayoutGraphic.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>
#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// Fills (l, t, r, b), right and bottom exclusive, clipped to the image.
void FillRect(QImage& image, int l, int t, int r, int b, TColor color) {
  // Clips to the image; a rectangle that is empty after clipping draws nothing.
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, image.width());
  b = std::min(b, image.height());
  if (l >= r || t >= b) return;
  const uint32_t rgb = ToRgb(color);
  for (int y = t; y < b; ++y) {
    // Writes whole 32-bit pixels, which fits the Format_RGB32 picture that SetSize creates.
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::fill(line + l, line + r, rgb);
  }
}

// The speckle's generator: the same sequence from the same seed, so a picture depends only on its size
// and layout.
class SpeckleRandom {
 public:
  explicit SpeckleRandom(uint32_t seed) : seed_(seed) {}
  // A draw in 0 .. range - 1.
  uint32_t Next(uint32_t range) {
    // A linear congruential step on 32-bit state that wraps modulo 2^32.
    seed_ = seed_ * 134775813u + 1u;
    // The high 32 bits of state × range always fall below range, e.g. state 2^31 with range 10
    // gives 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * range) >> 32);
  }

 private:
  uint32_t seed_;
};

// 10 points at 96 pixels per inch.
constexpr double kTenPointPixels = 10.0 * 96.0 / 72.0;

QColor ToQColor(TColor c) { return QColor::fromRgb(ToRgb(c)); }

}  // namespace

LayoutGraphic::LayoutGraphic() = default;

LayoutGraphic& LayoutGraphic::operator=(const LayoutGraphic& other) {
  // Guards self-assignment; Copy also takes the cached picture and the positions, so a copy can
  // paint without rendering first.
  if (this != &other) Copy(other);
  return *this;
}

void LayoutGraphic::Copy(const LayoutGraphic& other) {
  if (this == &other) return;
  Picture = other.Picture;
  renderedScale_ = other.renderedScale_;
  std::copy(std::begin(other.LaneCentreY), std::end(other.LaneCentreY), LaneCentreY);
  std::copy(std::begin(other.HoseX), std::end(other.HoseX), HoseX);
  std::copy(std::begin(other.LaneTopY), std::end(other.LaneTopY), LaneTopY);
  BandHeight = other.BandHeight;
  HighlightedHose = other.HighlightedHose;
  ShowDirectionArrows = other.ShowDirectionArrows;
  ShowChannelLetters = other.ShowChannelLetters;
  ShowDisabledHoses = other.ShowDisabledHoses;
  LAYOUT_DATA::operator=(other);
}

LayoutGraphic& LayoutGraphic::AssignLayout(const LAYOUT_DATA& layout) {
  // Only the layout part is replaced; the picture is not rendered again here (SetLayout does
  // that).
  if (static_cast<const LAYOUT_DATA*>(this) != &layout) LAYOUT_DATA::operator=(layout);
  return *this;
}

int LayoutGraphic::SetLayout(const LAYOUT_DATA& layout) {
  AssignLayout(layout);
  Render();
  return 0;
}

// A zero or negative scale falls back to 1.
void LayoutGraphic::SetScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }

int LayoutGraphic::SetSize(int height, int width) {
  height = std::max(height, 0);
  width = std::max(width, 0);
  // An unchanged size and scale keep the cached picture, so changed layout fields need Render,
  // SetLayout or Repaint to show.
  if (Picture.width() == width && Picture.height() == height && renderedScale_ == scale_) return 0;
  // A zero dimension gives a null image; Render's clipping and its speckle guard then draw
  // nothing.
  Picture = width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
  Render();
  return 0;
}

// Clamping keeps every per-hose and per-lane array index in range.
int LayoutGraphic::HoseTotal() const { return std::clamp<int32_t>(HoseCount, 0, kMaxHoses); }
int LayoutGraphic::LaneTotal() const { return std::clamp<int32_t>(LaneCount, 0, kMaxLanes); }

bool LayoutGraphic::HoseDrawable(int j) const {
  const HOSE_DATA& h = Hoses[j];
  // Both lanes must lie in 1..LaneTotal, which keeps the LaneTopY lookups by FirstLane - 1 and
  // LastLane - 1 in range.
  return h.FirstLane >= 1 && h.FirstLane <= LaneTotal() && h.LastLane >= 1 && h.LastLane <= LaneTotal();
}

int LayoutGraphic::Px(double designPixels) const {
  // Design pixels to device pixels, rounded; at scale 1.5, Px(10) is 15.
  return static_cast<int>(std::lround(designPixels * scale_));
}

int LayoutGraphic::Render() {
  renderedScale_ = scale_;
  const int W1 = Picture.width() - 1;
  const int H1 = Picture.height() - 1;
  // For a picture 201 pixels high: H1 200, band 32, gap trunc(1.6 + 0.5) = 2, margin 16, strip 16.
  BandHeight = static_cast<int32_t>(std::trunc(H1 * 0.16));
  const int gap = static_cast<int>(std::trunc(BandHeight * 0.05 + 0.5));
  const int margin = BandHeight / 2;
  const int stripHeight = BandHeight / 2;
  const int lanes = LaneTotal();
  const int median = Median;

  // The verge, then the road surface from the top.
  FillRect(Picture, 0, 0, W1 + 1, H1 + 1, tcolor::clGreen);
  // With those numbers, two lanes and a median make 3 slots of step 34, so the road is 34 × 3 + 32
  // = 134 pixels high.
  const int slotCount = lanes + (median != 0 ? 1 : 0);
  const int step = BandHeight + gap;
  const int roadHeight = step * slotCount + 2 * margin;
  FillRect(Picture, 0, 0, W1 + 1, roadHeight, tcolor::clGray);

  // Lanes; the median takes one lane-sized slot after the first `median` lanes.
  int k = 0;
  for (int s = 0; s < slotCount && k < lanes; ++s) {
    // With median 1, the lanes take slots 0 and 2; lane 0's top is 16 + 0 + 1 = 17 and its centre
    // 33.
    if (median > 0 && s == median) continue;
    LaneTopY[k] = margin + s * step + gap / 2;
    LaneCentreY[k] = LaneTopY[k] + BandHeight / 2;
    ++k;
  }

  // Yellow separators above every lane but the first, cut into dashes.
  for (int lane = 1; lane < lanes; ++lane)
    FillRect(Picture, 0, LaneTopY[lane] - gap, W1, LaneTopY[lane], tcolor::kLaneMarking);
  // Grey is painted over every other twentieth of the width, centred on even multiples of u. With
  // W1 400 (u 20) the grey covers -10..10, 30..50 and so on, which leaves yellow dashes at 10..30,
  // 50..70.
  const int u = W1 / 20;
  for (int i = 0; i <= 20; i += 2)
    FillRect(Picture, u * i - u / 2, margin + gap, u * i - u / 2 + u, margin + step * slotCount - gap, tcolor::clGray);

  // White edge lines, and the lines that bound the median slot.
  auto whiteLine = [&](int y) { FillRect(Picture, 0, y, W1, y + gap, tcolor::clWhite); };
  // Lines gap pixels high, centred on the road's top and bottom slot boundaries.
  whiteLine(margin - gap / 2);
  whiteLine(margin + step * slotCount - gap / 2);
  if (median != 0) {
    whiteLine(margin + step * median - gap / 2);
    whiteLine(margin + step * (median + 1) - gap / 2);
  }

  // Speckle over the road, kept inside the picture (the road can be taller than it).
  if (W1 > 0 && roadHeight > 0) {
    const int64_t area = static_cast<int64_t>(W1) * roadHeight;
    // A quarter of the road area is drawn per pass. The second pass, in road grey, continues the
    // same fixed-seed sequence and clears part of the first pass's speckle.
    const int64_t n = area / 4;
    SpeckleRandom random(1);
    const int height = Picture.height();
    for (int pass = 0; pass < 2; ++pass) {
      const uint32_t rgb = ToRgb(pass == 0 ? tcolor::kSpeckle : tcolor::clGray);
      for (int64_t i = 0; i < n; ++i) {
        const uint32_t r = random.Next(static_cast<uint32_t>(area));
        // The draw is split into row r / W1 and column r % W1, so the column stays below W1; rows
        // past the picture are skipped.
        const int y = static_cast<int>(r / static_cast<uint32_t>(W1));
        if (y >= height) continue;
        reinterpret_cast<uint32_t*>(Picture.scanLine(y))[r % static_cast<uint32_t>(W1)] = rgb;
      }
    }
  }

  if (median != 0) {
    // The green strip is centred in the median slot; with median 1 it spans 16 + 34 + 1 + 16 - 8 =
    // 59 to 75.
    const int top = margin + step * median + gap / 2 + BandHeight / 2 - stripHeight / 2;
    FillRect(Picture, 0, top, W1, top + stripHeight, tcolor::clGreen);
  }

  // Hoses, 10 design pixels apart, the first 15 left of the first third of the width.
  const int hoses = HoseTotal();
  // With W1 300 at scale 1, hose 0 sits at x 85 and hose 1 at 95.
  for (int j = 0; j < hoses; ++j) HoseX[j] = W1 / 3 + Px(10 * j - 15);
  // At least one device pixel wide at any scale.
  const int pen = std::max(1, Px(2));
  for (int j = 0; j < hoses; ++j) {
    const HOSE_DATA& h = Hoses[j];
    if (!HoseDrawable(j)) continue;
    // HighlightedHose is 1-based, so 0 highlights none.
    const bool highlighted = j + 1 == HighlightedHose;
    TColor color;
    if (h.Enabled)
      color = highlighted ? tcolor::clAqua : tcolor::clBlack;
    else if (ShowDisabledHoses)
      color = highlighted ? tcolor::clAqua : tcolor::kDisabledHose;
    else
      continue;
    const int left = HoseX[j] - pen / 2;
    // Runs from the first lane's top to one past the last lane's bottom; a FirstLane after
    // LastLane gives an empty rectangle.
    FillRect(Picture, left, LaneTopY[h.FirstLane - 1], left + pen, LaneTopY[h.LastLane - 1] + BandHeight + 1,
             color);
  }
  return 0;
}

void LayoutGraphic::Paint(QPainter& painter, int height, int width) {
  // The letters, arrows and caption are drawn over the picture on each paint and are never cached
  // in it.
  SetSize(height, width);
  painter.drawImage(0, 0, Picture);
  if (ShowChannelLetters) DrawChannelLetters(painter);
  if (ShowDirectionArrows) DrawDirectionArrows(painter);
  if (ShowCaption) DrawCaptionOn(painter, height, width);
}

void LayoutGraphic::PaintWidget(QWidget* box, QPainter& painter) {
  if (box == nullptr) return;
  const double ratio = box->devicePixelRatioF();
  // The scale includes the device ratio, so Px yields device pixels. The painter is scaled back by
  // 1 / ratio, so at ratio 2 a 100 × 50 widget gets a 200 × 100 picture drawn at logical size.
  SetScale(ScreenScale * ratio);
  painter.save();
  painter.scale(1.0 / ratio, 1.0 / ratio);
  Paint(painter, static_cast<int>(std::lround(box->height() * ratio)),
        static_cast<int>(std::lround(box->width() * ratio)));
  painter.restore();
}

void LayoutGraphic::Repaint(QWidget* box, QPainter& painter) {
  // Renders even when the size is unchanged, which picks up changed layout fields.
  Render();
  PaintWidget(box, painter);
}

// Only the picture goes to the bitmap, without letters, arrows or caption.
void LayoutGraphic::PaintToBitmap(QImage* bitmap) {
  if (bitmap == nullptr) return;
  SetSize(bitmap->height(), bitmap->width());
  QPainter p(bitmap);
  p.drawImage(0, 0, Picture);
}

void LayoutGraphic::DrawChannelLetters(QPainter& painter) const {
  QFont font(kSansFamily);
  font.setPixelSize(std::max(1, Px(kTenPointPixels)));
  painter.save();
  painter.setFont(font);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics metrics(font);
  for (int j = 0; j < HoseTotal(); ++j) {
    const HOSE_DATA& h = Hoses[j];
    const int c = ChannelMap[j];
    // A hose is lettered only when it is enabled, drawable and mapped to a channel from 1 to
    // kMaxHoses, which maps to 'A' onward.
    if (!h.Enabled || c < 1 || c > kMaxHoses || !HoseDrawable(j)) continue;
    painter.setPen(ToQColor(j + 1 == HighlightedHose ? tcolor::clAqua : tcolor::clWhite));
    const QString letter(QChar(64 + c));
    const int x = HoseX[j] - metrics.horizontalAdvance(letter) / 2;
    // The letter sits half a band plus 2 design pixels above the first lane; drawText takes a
    // baseline, so the ascent is added.
    const int y = LaneTopY[h.FirstLane - 1] - BandHeight / 2 - Px(2);
    painter.drawText(x, y + metrics.ascent(), letter);
  }
  painter.restore();
}

void LayoutGraphic::DrawDirectionArrows(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(ToQColor(tcolor::clWhite));
  painter.setBrush(ToQColor(tcolor::clWhite));
  for (int k = 0; k < LaneTotal(); ++k) {
    const LANE_DATA& lane = Lanes[k];
    if (lane.SecondHose <= 0) continue;
    const int cy = LaneCentreY[k];
    auto pt = [&](int x, int dy) { return QPoint(Px(x), cy + Px(dy)); };
    QPolygon arrow;
    // A lane whose primary hose comes before its second gets a right-pointing arrow (tip at 50
    // design pixels); otherwise the tip points left at 20. Offsets are from the left edge and from
    // the lane centre.
    if (lane.PrimaryHose < lane.SecondHose)
      arrow << pt(20, 2) << pt(40, 2) << pt(40, 4) << pt(50, 0) << pt(40, -4) << pt(40, -2) << pt(20, -2);
    else
      arrow << pt(50, 2) << pt(30, 2) << pt(30, 4) << pt(20, 0) << pt(30, -4) << pt(30, -2) << pt(50, -2);
    painter.drawPolygon(arrow);
  }
  painter.restore();
}

void LayoutGraphic::DrawCaptionOn(QPainter& painter, int height, int width) const {
  const int strip = Px(20);
  painter.save();
  painter.fillRect(QRect(0, height - strip, width, strip), ToQColor(tcolor::clWhite));
  QFont font(kSerifFamily);
  font.setPixelSize(std::max(1, Px(kTenPointPixels)));
  painter.setFont(font);
  painter.setPen(ToQColor(tcolor::clBlack));
  const QFontMetrics metrics(font);
  // The two caption lines side by side, as one line of text.
  QString text = Caption;
  // Line breaks become spaces, and the text is centred in a white strip 20 design pixels high at
  // the bottom.
  text.replace("\r\n", " ");
  const int x = width / 2 - metrics.horizontalAdvance(text) / 2;
  const int y = (height - strip) + strip / 2 - metrics.height() / 2;
  painter.drawText(x, y + metrics.ascent(), text);
  painter.restore();
}

int LayoutGraphic::HoseAtPoint(int x, int y) const {
  // Returns a 1-based hose number, or 0 for none; on overlap, the last matching hose wins.
  int result = 0;
  const int margin = Px(2);
  for (int j = 0; j < HoseTotal(); ++j) {
    const HOSE_DATA& h = Hoses[j];
    if (x < HoseX[j] - margin || x > HoseX[j] + margin) continue;
    if (h.FirstLane <= 0 || h.LastLane <= 0 || !HoseDrawable(j)) continue;
    const int firstTop = LaneTopY[h.FirstLane - 1];
    // Matches the letter area above the first lane, up to half a band plus the margin above that
    // lane's top.
    bool match = y < firstTop && y >= firstTop - BandHeight / 2 - margin;
    // Otherwise matches inside any lane band from FirstLane through LastLane inclusive.
    for (int lane = h.FirstLane; lane <= h.LastLane && !match; ++lane)
      match = LaneTopY[lane - 1] <= y && y <= LaneTopY[lane - 1] + BandHeight;
    if (match) result = j + 1;
  }
  return result;
}

QPoint LayoutGraphic::ToPicture(const QWidget* box, const QPointF& point) {
  const double ratio = box ? box->devicePixelRatioF() : 1.0;
  // A null box counts as ratio 1. Flooring gives the device-pixel picture coordinates that
  // HoseAtPoint expects.
  return QPoint(static_cast<int>(std::floor(point.x() * ratio)), static_cast<int>(std::floor(point.y() * ratio)));
}

}  // namespace lwb
