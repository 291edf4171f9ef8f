// The owner-drawn and shaped buttons, checked by the pixels they paint.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <string>

#include "ui/UiTestApp.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"
#include "widgets/ImageList.h"

namespace lwb {
namespace {

const QColor kFace(200, 200, 200);
const QColor kLo(0, 0, 255);
const QColor kHi(0, 255, 0);
const QColor kFrame(255, 0, 255);
const QColor kText(255, 0, 0);

// Paints a button in a chosen state into an image, without focus or mouse.
template <class Button>
class Probe : public Button {
 public:
  explicit Probe(const QString& caption) : Button((testing::UiApp(), caption)) {
    QPalette pal = this->palette();
    pal.setColor(QPalette::Shadow, kFrame);
    pal.setColor(QPalette::ButtonText, kText);
    this->setPalette(pal);
    this->SetColor(kFace);
    this->SetColorLo(kLo);
    this->SetColorHi(kHi);
    this->resize(60, 24);
  }
  QImage Paint(TOwnerDrawState state) {
    QImage img(this->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    this->DoDrawButtonFace(p, state);
    this->DoDrawButtonGlyph(p, state);
    this->DoDrawButtonText(p, state);
    return img;
  }
};

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Whether a pixel of caption text in `c` (anti-aliased onto the face) lies at (x, y): nearer to `c`
// than to the face colour.
bool Ink(const QImage& img, int x, int y, const QColor& c) {
  const QColor p = img.pixelColor(x, y);
  auto d = [&p](const QColor& q) {
    const int r = p.red() - q.red(), g = p.green() - q.green(), b = p.blue() - q.blue();
    return r * r + g * g + b * b;
  };
  return d(c) < d(kFace);
}

// Leftmost and rightmost columns with ink of `c` inside the 3D frame, or (-1, -1).
std::pair<int, int> ColumnsOf(const QImage& img, const QColor& c) {
  int lo = -1, hi = -1;
  for (int x = 3; x < img.width() - 3; ++x)
    for (int y = 3; y < img.height() - 3; ++y)
      if (Ink(img, x, y, c)) {
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
  return {lo, hi};
}

int RowOfFirst(const QImage& img, const QColor& c) {
  for (int y = 3; y < img.height() - 3; ++y)
    for (int x = 3; x < img.width() - 3; ++x)
      if (Ink(img, x, y, c)) return y;
  return -1;
}

TEST(ColorButton, RaisedPressedAndFocusedFaces) {
  Probe<TColorButton> b("");
  const int w = 60, h = 24;

  const QImage raised = b.Paint(0);
  EXPECT_EQ(At(raised, 0, 0), kHi);           // top-left highlight
  EXPECT_EQ(At(raised, w - 1, h - 1), kFrame);  // bottom-right frame
  EXPECT_EQ(At(raised, w - 1, 0), kFrame);
  EXPECT_EQ(At(raised, 10, h - 2), kLo);  // inner shadow along the bottom
  EXPECT_EQ(At(raised, w - 2, 10), kLo);  // and the right
  EXPECT_EQ(At(raised, 10, 10), kFace);

  const QImage pressed = b.Paint(odSelected);
  for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}}) EXPECT_EQ(At(pressed, x, y), kLo);
  EXPECT_EQ(At(pressed, 10, h - 2), kFace);  // flat: no inner shadow

  // Focused: a frame-coloured border outside the face, a dotted focus rectangle 4 pixels inside.
  const QImage focused = b.Paint(odFocused);
  EXPECT_EQ(At(focused, 0, 0), kFrame);
  EXPECT_EQ(At(focused, w - 1, h - 1), kFrame);
  EXPECT_EQ(At(focused, 1, 1), kHi);
  EXPECT_EQ(At(focused, 4, 4), kText);
  EXPECT_EQ(At(focused, 3, 4), kFace);

  // The default button has the outer border too, without the focus rectangle.
  b.setDefault(true);
  const QImage def = b.Paint(0);
  EXPECT_EQ(At(def, 0, 0), kFrame);
  EXPECT_EQ(At(def, 4, 4), kFace);
}

TEST(ColorButton, CaptionPlacementPressedAndDisabled) {
  Probe<TColorButton> b("Wide");
  const QImage normal = b.Paint(0);
  const auto [l, r] = ColumnsOf(normal, kText);
  ASSERT_GE(l, 0);
  const int top = RowOfFirst(normal, kText);

  // Pressed: one pixel right and down.
  const QImage pressed = b.Paint(odSelected);
  EXPECT_EQ(ColumnsOf(pressed, kText), (std::pair{l + 1, r + 1}));
  EXPECT_EQ(RowOfFirst(pressed, kText), top + 1);

  // Disabled: once, in the highlight colour, one pixel right and down.
  b.setEnabled(false);
  const QImage disabled = b.Paint(0);
  EXPECT_EQ(ColumnsOf(disabled, kText).first, -1);
  EXPECT_EQ(ColumnsOf(disabled, kHi).first, l + 1);
  b.setEnabled(true);

  // Right alignment with offset 8 ends the caption within 8 pixels of the right edge.
  b.SetAlignment(taRightJustify);
  b.SetOffset(8);
  const auto right = ColumnsOf(b.Paint(0), kText);
  EXPECT_LE(right.second, 60 - 8 - 1);
  EXPECT_GE(right.second, 60 - 8 - 3);
}

TEST(ColorButton, GlyphBesideCaptionAndDisabledSilhouettes) {
  testing::UiApp();
  ImageList glyphs(8, 8);
  QPixmap dot(8, 8);
  dot.fill(QColor(0, 0, 200));
  glyphs.Add(dot);

  Probe<TColorButton> plain("Go");
  Probe<TColorButton> indexless("Go");
  indexless.SetGlyphs(&glyphs);
  indexless.SetGlyphIndex(-1);
  // An index below 0 draws no glyph and leaves the caption where it was.
  EXPECT_EQ(plain.Paint(0), indexless.Paint(0));

  Probe<TColorButton> withGlyph("Go");
  withGlyph.SetGlyphs(&glyphs);
  withGlyph.SetGlyphIndex(0);
  withGlyph.SetAlignment(taLeftJustify);
  const QImage img = withGlyph.Paint(0);
  // Glyph at the offset, caption after glyph width + 6.
  const int y = (24 - 8 + 2) / 2;
  EXPECT_EQ(At(img, 6, y), QColor(0, 0, 200));
  EXPECT_EQ(At(img, 5, y), kFace);
  EXPECT_GE(ColumnsOf(img, kText).first, 6 + 8 + 6);

  // Disabled: a highlight silhouette one pixel right and down under a shadow silhouette.
  withGlyph.setEnabled(false);
  const QImage dis = withGlyph.Paint(0);
  EXPECT_EQ(At(dis, 6, y), kLo);
  EXPECT_EQ(At(dis, 6 + 8, y + 8), kHi);
  EXPECT_EQ(At(dis, 6 + 8, y + 1), kHi);
}

TEST(ColorButton, DoubleClickClicksTwice) {
  testing::UiApp();
  TColorButton b("Twice");
  b.resize(60, 24);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  QSignalSpy clicks(&b, &QPushButton::clicked);
  QTest::mouseDClick(b.windowHandle(), Qt::LeftButton, {}, QPoint(30, 12));
  EXPECT_EQ(clicks.count(), 2);
}

// A strip of `n` faces of 40 x 20, face i filled with colour i of the list.
QImage Strip(int n) {
  static const QColor colours[] = {QColor(10, 10, 10), QColor(20, 20, 20), QColor(30, 30, 30)};
  QImage img(40 * n, 20, QImage::Format_RGB32);
  QPainter p(&img);
  for (int i = 0; i < n; ++i) p.fillRect(QRect(40 * i, 0, 40, 20), colours[i % 3]);
  return img;
}

TEST(BitmapButton, FaceColumnsForEachState) {
  struct Case {
    int width, faces;
    TOwnerDrawState state;
    int x0, x1;
  };
  const Case cases[] = {
      {120, 3, 0, 0, 40},           {120, 3, odSelected, 40, 80},
      {120, 3, odDisabled, 80, 120}, {120, 3, odDisabled | odSelected, 80, 120},
      {80, 2, 0, 0, 40},            {80, 2, odSelected, 40, 80},
      {80, 2, odDisabled, 0, 40},    {40, 1, odSelected, 0, 40},
      {40, 0, odSelected, 0, 40},    {40, -3, 0, 0, 40},  // below 1 counts as 1
      {160, 4, 0, 0, 40},           {160, 4, odSelected, 0, 0},
      {100, 3, odSelected, 33, 66},
  };
  for (const Case& c : cases) {
    const QRect r = FaceSourceRect(QSize(c.width, 20), c.faces, c.state);
    SCOPED_TRACE(c.width * 1000 + c.faces * 10 + static_cast<int>(c.state));
    if (c.x1 == c.x0) {
      EXPECT_TRUE(r.isEmpty());
    } else {
      EXPECT_EQ(r, QRect(c.x0, 0, c.x1 - c.x0, 20));
    }
  }
}

TEST(BitmapButton, DrawsTheFaceOfItsState) {
  Probe<TBitmapButton> b("");
  b.SetNumFaces(3);
  b.SetFaces(Strip(3));
  EXPECT_EQ(At(b.Paint(0), 30, 12), QColor(10, 10, 10));
  EXPECT_EQ(At(b.Paint(odSelected), 30, 12), QColor(20, 20, 20));
  b.setEnabled(false);
  EXPECT_EQ(At(b.Paint(0), 30, 12), QColor(30, 30, 30));
  // No focus rectangle when it is switched off.
  b.setEnabled(true);
  EXPECT_EQ(At(b.Paint(odFocused), 4, 4), kText);
  b.SetNoFocusRect(true);
  EXPECT_EQ(At(b.Paint(odFocused), 4, 4), QColor(10, 10, 10));
}

TEST(BitmapButton, TransparencyTolerance) {
  const QRgb fuchsia = qRgb(255, 0, 255);
  struct Case {
    QRgb pixel;
    int tolerance;
    bool opaque;
  };
  const Case cases[] = {
      {qRgb(255, 0, 255), 0, false}, {qRgb(254, 0, 255), 0, true},
      {qRgb(250, 0, 250), 10, false},  // distance about 7.07
      {qRgb(240, 0, 255), 10, true},   // distance 15
      {qRgb(245, 0, 255), 10, false},  // exactly 10 still counts as transparent
  };
  for (const Case& c : cases) {
    QImage img(1, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, c.pixel);
    EXPECT_EQ(CollectOpaqueRects(img, fuchsia, c.tolerance).size(), c.opaque ? 1u : 0u) << std::hex << c.pixel;
  }
}

TEST(BitmapButton, RunsBecomeRowsOfRectangles) {
  QImage img(6, 2, QImage::Format_RGB32);
  img.fill(qRgb(255, 0, 255));
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(1, 0, qRgb(0, 0, 0));
  img.setPixel(4, 0, qRgb(0, 0, 0));
  img.setPixel(5, 1, qRgb(0, 0, 0));
  const std::vector<QRect> runs = CollectOpaqueRects(img, qRgb(255, 0, 255), 0);
  const std::vector<QRect> expected = {QRect(0, 0, 2, 1), QRect(4, 0, 1, 1), QRect(5, 1, 1, 1)};
  EXPECT_EQ(runs, expected);
  const QRegion region = RegionFromFace(img, qRgb(255, 0, 255), 0);
  EXPECT_TRUE(region.contains(QPoint(1, 0)));
  EXPECT_FALSE(region.contains(QPoint(2, 0)));
  EXPECT_TRUE(region.contains(QPoint(5, 1)));
}

// A 2-face strip of 40 x 20 faces with a fuchsia corner cut out of the first face.
QImage CutCornerStrip() {
  QImage img = Strip(2);
  QPainter p(&img);
  p.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 255));
  return img;
}

TEST(BitmapButton, AutoShapeSizesAndClipsToTheFace) {
  testing::UiApp();
  QWidget parent;
  TBitmapButton b("", &parent);
  b.SetFaces(CutCornerStrip());
  b.SetAutoShape(true);
  EXPECT_EQ(b.size(), QSize(40, 20));
  b.SetBounds(5, 6, 200, 100);
  EXPECT_EQ(b.geometry(), QRect(5, 6, 40, 20));
  b.resize(200, 100);
  EXPECT_EQ(b.size(), QSize(40, 20));
  EXPECT_FALSE(b.mask().contains(QPoint(3, 3)));
  EXPECT_TRUE(b.mask().contains(QPoint(20, 15)));

  // A face that is all transparent says so and keeps the outline it had.
  QImage allClear(80, 20, QImage::Format_RGB32);
  allClear.fill(QColor(255, 0, 255));
  ::testing::internal::CaptureStderr();
  b.SetFaces(allClear);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to create region."), std::string::npos);
  EXPECT_FALSE(b.mask().contains(QPoint(3, 3)));
  EXPECT_TRUE(b.mask().contains(QPoint(20, 15)));

  // An empty strip switches AutoShape off and removes the outline.
  b.SetFaces(CutCornerStrip());
  b.SetFaces(QImage());
  EXPECT_FALSE(b.AutoShape());
  EXPECT_TRUE(b.mask().isEmpty());
  b.resize(120, 30);
  EXPECT_EQ(b.size(), QSize(120, 30));
  // AutoShape cannot be switched on without faces.
  b.SetAutoShape(true);
  EXPECT_FALSE(b.AutoShape());
}

TEST(BitmapButton, ClicksOnlyOnItsVisiblePart) {
  testing::UiApp();
  QWidget parent;
  parent.resize(100, 60);
  TBitmapButton b("", &parent);
  b.SetFaces(CutCornerStrip());
  b.SetAutoShape(true);
  b.move(10, 10);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // Through the window, so that Qt finds the widget under the point as it does for a real click.
  QWindow* window = parent.windowHandle();
  QSignalSpy clicks(&b, &QPushButton::clicked);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10 + 30, 10 + 15));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10 + 3, 10 + 3));
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace lwb
