/*
 * Draws a push button from a horizontal strip of equal-width face images and can clip the widget
 * to the face's non-transparent pixels. Each setter stores its value, returns early if it is
 * unchanged, then reshapes and repaints. DoShapeButton masks the widget with the first face's
 * opaque runs and fixes its size to one face, or clears the mask and size limits. At paint time
 * FaceSourceRect picks the strip column for the disabled and pressed states, and an empty result
 * falls back to the plain face colour.
 */
#include "widgets/BitmapButton.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace lwb {

namespace {

// Face counts of zero or less are treated as one, so the width divisions never divide by zero.
int EffectiveFaces(int numFaces) { return std::max(1, numFaces); }

bool Opaque(QRgb pixel, QRgb transparent, int tolerance) {
  const int dr = qRed(pixel) - qRed(transparent);
  const int dg = qGreen(pixel) - qGreen(transparent);
  const int db = qBlue(pixel) - qBlue(transparent);
  // Compares the squared RGB distance with the squared tolerance and ignores alpha. With tolerance
  // 10, a difference of (6, 8, 0) is exactly distance 10, not above it, so that pixel counts as
  // transparent.
  return dr * dr + dg * dg + db * db > tolerance * tolerance;
}

}  // namespace

std::vector<QRect> CollectOpaqueRects(const QImage& face, QRgb transparent, int tolerance) {
  std::vector<QRect> rects;
  // RGB32 stores one 32-bit QRgb per pixel, which the scan-line cast below relies on.
  const QImage img = face.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    int x = 0;
    // Splits each row into runs of opaque pixels, one rect per run and one pixel high. A row T O O
    // T O gives (1, y, 2, 1) and (4, y, 1, 1).
    while (x < img.width()) {
      if (!Opaque(row[x], transparent, tolerance)) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < img.width() && Opaque(row[x], transparent, tolerance)) ++x;
      rects.emplace_back(x0, y, x - x0, 1);
    }
  }
  return rects;
}

QRegion RegionFromFace(const QImage& face, QRgb transparent, int tolerance) {
  const std::vector<QRect> rects = CollectOpaqueRects(face, transparent, tolerance);
  QRegion region;
  // The runs are already in rows from top to bottom, left to right: the banded order a region keeps.
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

// The strip is cut into n equal columns by integer division. Three faces are normal, pressed and
// disabled; with two faces, disabled reuses the normal face. For example, width 90 with 3 faces
// and pressed gives x 30 to 60. With four or more faces, disabled or pressed yields an empty rect.
QRect FaceSourceRect(const QSize& strip, int numFaces, TOwnerDrawState state) {
  const int w = strip.width();
  const int h = strip.height();
  const int n = EffectiveFaces(numFaces);
  const bool disabled = state & odDisabled;
  const bool pressed = state & odSelected;
  auto cols = [h](int x0, int x1) { return QRect(x0, 0, x1 - x0, h); };
  switch (n) {
    case 1: return cols(0, w);
    case 2:
      if (disabled) return cols(0, w / 2);
      return pressed ? cols(w / 2, w) : cols(0, w / 2);
    case 3:
      if (disabled) return cols(w * 2 / 3, w);
      return pressed ? cols(w / 3, w * 2 / 3) : cols(0, w / 3);
    default:
      if (disabled || pressed) return QRect();
      return cols(0, w / n);
  }
}

TBitmapButton::TBitmapButton(QWidget* parent) : TColorButton(parent) { Init(); }

TBitmapButton::TBitmapButton(const QString& caption, QWidget* parent) : TColorButton(caption, parent) { Init(); }

TBitmapButton::~TBitmapButton() = default;

void TBitmapButton::Init() {}

// Pixels left over by the integer division at the strip's right end are never drawn.
int TBitmapButton::FaceWidth() const { return faces_.width() / EffectiveFaces(numFaces_); }

void TBitmapButton::SetFaces(const QImage& faces) {
  faces_ = faces;
  if (faces_.isNull()) {
    // Running SetAutoShape(false) makes DoShapeButton clear the mask and the size limits.
    SetAutoShape(false);
    // Nothing to draw any more: the plain face comes back.
    update();
    return;
  }
  DoShapeButton();
  DoRedrawButton();
}

void TBitmapButton::SetNumFaces(int numFaces) {
  if (numFaces == numFaces_) return;
  numFaces_ = numFaces;
  DoShapeButton();
  DoRedrawButton();
}

void TBitmapButton::SetNoFocusRect(bool on) {
  if (on == noFocusRect_) return;
  noFocusRect_ = on;
  DoRedrawButton();
}

void TBitmapButton::SetAutoShape(bool on) {
  if (on == autoShape_) return;
  // Auto-shape turns on only while a strip is loaded.
  autoShape_ = on && !faces_.isNull();
  DoShapeButton();
  DoRedrawButton();
}

void TBitmapButton::SetTransColor(const QColor& color) {
  if (color == transColor_) return;
  transColor_ = color;
  DoShapeButton();
  DoRedrawButton();
}

void TBitmapButton::SetTransTolerance(int tolerance) {
  if (tolerance == transTolerance_) return;
  transTolerance_ = tolerance;
  DoShapeButton();
  DoRedrawButton();
}

void TBitmapButton::SetBounds(int left, int top, int width, int height) {
  // With auto-shape, the requested size is replaced by one face's size and only the position is
  // kept.
  if (autoShape_ && !faces_.isNull()) {
    width = FaceWidth();
    height = faces_.height();
  }
  setGeometry(left, top, width, height);
}

QImage TBitmapButton::DoCreateDIBSection() const {
  // Only the first face is used, so the mask follows the normal face even while another face is
  // drawn.
  return faces_.copy(0, 0, FaceWidth(), faces_.height()).convertToFormat(QImage::Format_RGB888);
}

void TBitmapButton::DoShapeButton() {
  if (autoShape_ && !faces_.isNull()) {
    // Layouts and resize() keep the button at the size of one face.
    setFixedSize(FaceWidth(), faces_.height());
    // Only the tolerance's low byte is used, so 300 acts as 44.
    const QRegion region = RegionFromFace(DoCreateDIBSection(), transColor_.rgb(), transTolerance_ & 0xFF);
    // An all-transparent face gives an empty region. Any earlier mask then stays, while the fixed
    // size is already applied.
    if (region.isEmpty()) {
      std::fprintf(stderr, "Failed to create region.\n");
      return;
    }
    setMask(region);
  } else {
    clearMask();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TBitmapButton::DoRedrawButton() {
  // The parent area under the button is repainted too, because masked-out parts show the parent.
  if (QWidget* parent = parentWidget()) parent->update(geometry());
  update();
}

void TBitmapButton::DoDrawButtonFace(QPainter& p, TOwnerDrawState state) {
  if (faces_.isNull()) {
    TColorButton::DoDrawButtonFace(p, state);
    return;
  }
  // A disabled widget forces odDisabled even when the caller's state lacks it.
  if (!isEnabled()) state |= odDisabled;
  const QRect source = FaceSourceRect(faces_.size(), numFaces_, state);
  if (source.isEmpty()) {
    // The strip has no face for this state: the plain face colour, no frame.
    p.fillRect(rect(), Color());
    return;
  }
  p.drawImage(rect(), faces_, source);
}

void TBitmapButton::DoDrawButtonText(QPainter& p, TOwnerDrawState state) {
  // The focus flag is cleared before the base class draws the text.
  if (noFocusRect_) state &= ~static_cast<TOwnerDrawState>(odFocused);
  TColorButton::DoDrawButtonText(p, state);
}

}  // namespace lwb
