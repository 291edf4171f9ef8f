/*
 * Paints a push button itself: paintEvent reads the current state from DrawState and calls the
 * three virtual steps face, glyph and caption in that order, so a subclass can replace one step
 * and keep the others. The face step covers the whole widget rectangle, and the glyph and caption
 * draw over it. Each setter compares with the stored value and asks for a repaint only on a
 * change. The helpers in the unnamed namespace draw lines and rectangles as one-pixel fills.
 */
#include "widgets/ColorButton.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/ImageList.h"

namespace lwb {

namespace {

// Rectangles below are in the edge convention of the drawing code: left/top inclusive, right/bottom
// exclusive, as (l, t, r, b).
struct Edges {
  int l, t, r, b;
};

// Fills columns x0 to x1-1 of row y; an empty or reversed span, such as x0 = x1 = 5, draws
// nothing.
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
  if (x1 > x0) p.fillRect(QRect(x0, y, x1 - x0, 1), c);
}

void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
  if (y1 > y0) p.fillRect(QRect(x, y0, 1, y1 - y0), c);
}

// Outline in `pen`, inside in `brush`.
void Rectangle(QPainter& p, const Edges& e, const QColor& pen, const QColor& brush) {
  // A rectangle with no width or height draws nothing; in one only one or two pixels wide the
  // outline covers the whole fill.
  if (e.r <= e.l || e.b <= e.t) return;
  p.fillRect(QRect(e.l, e.t, e.r - e.l, e.b - e.t), brush);
  HLine(p, e.l, e.r, e.t, pen);
  HLine(p, e.l, e.r, e.b - 1, pen);
  VLine(p, e.l, e.t, e.b, pen);
  VLine(p, e.r - 1, e.t, e.b, pen);
}

// The pixels of `image` that show: not transparent and not white.
QImage Silhouette(const QImage& image, const QColor& color) {
  // Converting to ARGB32 lets each pixel be read as one QRgb with alpha, whatever format the glyph
  // came in.
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const QRgb c = color.rgb();
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      // White is tested on the RGB bits only, so a white pixel is dropped whatever its alpha;
      // pixels with alpha below 128 are dropped too, and every pixel kept becomes the one flat
      // colour.
      const bool white = (in[x] & 0xFFFFFFu) == 0xFFFFFFu;
      if (qAlpha(in[x]) >= 128 && !white) o[x] = c;
    }
  }
  return out;
}

}  // namespace

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) { Init(); }

TColorButton::TColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) { Init(); }

TColorButton::~TColorButton() = default;

void TColorButton::Init() {
  colorLo_ = palette().color(QPalette::Dark);
  colorHi_ = palette().color(QPalette::Light);
  // The face covers the whole button: nothing behind it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// An invalid color_ means no colour was set, so the face follows the palette's button colour,
// including later palette changes.
QColor TColorButton::Color() const { return color_.isValid() ? color_ : palette().color(QPalette::Button); }

void TColorButton::SetColor(const QColor& color) {
  // Because of the isValid test, setting the palette colour while none is stored still stores it
  // and stops the face from following the palette; passing an invalid colour returns the face to
  // the palette colour.
  if (color == Color() && color_.isValid()) return;
  color_ = color;
  update();
}

void TColorButton::SetColorLo(const QColor& color) {
  if (color == colorLo_) return;
  colorLo_ = color;
  update();
}

void TColorButton::SetColorHi(const QColor& color) {
  if (color == colorHi_) return;
  colorHi_ = color;
  update();
}

void TColorButton::SetGlyphIndex(int index) {
  if (index == glyphIndex_) return;
  glyphIndex_ = index;
  update();
}

void TColorButton::SetGlyphs(const ImageList* glyphs) {
  if (glyphs == glyphs_) return;
  glyphs_ = glyphs;
  update();
}

void TColorButton::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  update();
}

void TColorButton::SetOffset(int offset) {
  if (offset == offset_) return;
  offset_ = offset;
  update();
}

QColor TColorButton::WindowFrameColor() const { return palette().color(QPalette::Shadow); }

// The flags combine: a focused button held down gives odFocused | odSelected = 5.
TOwnerDrawState TColorButton::DrawState() const {
  TOwnerDrawState s = 0;
  if (hasFocus()) s |= odFocused;
  if (isDown()) s |= odSelected;
  if (!isEnabled()) s |= odDisabled;
  return s;
}

void TColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TOwnerDrawState state = DrawState();
  DoDrawButtonFace(p, state);
  DoDrawButtonGlyph(p, state);
  DoDrawButtonText(p, state);
}

void TColorButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // These changes alter the disabled look, the caption metrics and the palette colours. colorLo_
  // and colorHi_ keep the values read in Init.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::PaletteChange)
    update();
}

void TColorButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TColorButton::DoDrawButtonFace(QPainter& p, TOwnerDrawState state) {
  const QColor face = Color();
  const QColor frame = WindowFrameColor();
  Edges r{0, 0, width(), height()};
  // The default or focused button gets an outer frame-coloured rectangle, and everything after it
  // works one pixel further in.
  if (isDefault() || (state & odFocused)) {
    Rectangle(p, r, frame, face);
    r = {r.l + 1, r.t + 1, r.r - 1, r.b - 1};
  }
  if (state & odSelected) {
    // Pressed: a flat face with a shadow-coloured border.
    Rectangle(p, r, colorLo_, face);
    return;
  }
  if (r.r > r.l && r.b > r.t) p.fillRect(QRect(r.l, r.t, r.r - r.l, r.b - r.t), face);
  // Raised 3D frame: highlight at the top and left, the frame colour at the bottom and right.
  HLine(p, r.l, r.r - 1, r.t, colorHi_);
  VLine(p, r.l, r.t, r.b - 1, colorHi_);
  HLine(p, r.l, r.r, r.b - 1, frame);
  VLine(p, r.r - 1, r.t, r.b, frame);
  // After this second shrink the inner shadow lies one pixel inside the outer frame: for an
  // unfocused button 80 wide the frame is column 79 and the shadow column 78.
  r = {r.l + 1, r.t + 1, r.r - 1, r.b - 1};
  // The inner shadow along the bottom and right edges.
  HLine(p, 1, r.r - 1, r.b - 1, colorLo_);
  VLine(p, r.r - 1, r.t, r.b, colorLo_);
}

void TColorButton::DoDrawButtonGlyph(QPainter& p, TOwnerDrawState state) {
  if (!glyphs_ || glyphIndex_ < 0) return;
  const QPixmap glyph = glyphs_->Image(glyphIndex_);
  if (glyph.isNull()) return;
  const int gw = glyphs_->Width();
  const int gh = glyphs_->Height();
  // Glyph and caption are placed as one block: centred, with width 100, a caption 40 wide (t = 42)
  // and a glyph 16 wide, x = (100 - 42 - 16) * 0.5 = 21.
  const int t = QFontMetrics(font()).horizontalAdvance(text()) + 2;
  int x = 0;
  switch (alignment_) {
    case taLeftJustify: x = offset_; break;
    case taRightJustify: x = width() - t - gw - offset_; break;
    case taCenter: x = static_cast<int>((width() - t - gw) * 0.5); break;
  }
  // Height 24 with a glyph 16 high gives y = (24 - 16 + 2) * 0.5 = 5.
  int y = static_cast<int>((height() - gh + 2) * 0.5);
  // Pressed, the glyph moves one pixel down and right, as the caption does.
  if (state & odSelected) {
    ++x;
    ++y;
  }
  // A disabled glyph is drawn as two silhouettes: ColorHi one pixel down and right, then ColorLo
  // over it, which gives an engraved look.
  if (!isEnabled() || (state & odDisabled)) {
    const QImage image = glyph.toImage();
    p.drawImage(x + 1, y + 1, Silhouette(image, colorHi_));
    p.drawImage(x, y, Silhouette(image, colorLo_));
  } else {
    p.drawPixmap(x, y, glyph);
  }
}

void TColorButton::DoDrawButtonText(QPainter& p, TOwnerDrawState state) {
  const QString caption = text();
  if (!caption.isEmpty()) {
    p.setFont(font());
    QRect r(0, 0, width(), height());
    int flags = Qt::AlignTop | Qt::TextShowMnemonic;
    switch (alignment_) {
      case taLeftJustify:
        flags |= Qt::AlignLeft;
        r.setLeft(r.left() + offset_);
        break;
      case taRightJustify:
        flags |= Qt::AlignRight;
        r.setRight(r.right() - offset_);
        break;
      case taCenter: flags |= Qt::AlignHCenter; break;
    }
    // The flags align to the top, so the rectangle's top is moved down to centre the text: height
    // 24 with a font 16 high puts it at 4.
    r.setTop(r.top() + (height() - QFontMetrics(font()).height()) / 2);
    // With a glyph the text's left edge moves past the glyph's width plus 6 pixels, whatever the
    // alignment.
    if (glyphs_ && glyphIndex_ >= 0) r.setLeft(r.left() + glyphs_->Width() + 6);
    if (state & odSelected) r.translate(1, 1);
    // A disabled caption is drawn once, in ColorHi and shifted one pixel.
    if (!isEnabled() || (state & odDisabled)) {
      p.setPen(colorHi_);
      p.drawText(r.translated(1, 1), flags, caption);
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(r, flags, caption);
    }
  }
  // The focus dots are drawn even when there is no caption.
  if (state & odFocused) {
    // Dotted focus rectangle four pixels inside the edge.
    const QRect f = rect().adjusted(4, 4, -4, -4);
    if (f.width() > 0 && f.height() > 0) {
      const QColor c = palette().color(QPalette::ButtonText);
      // Every second pixel is set: for a button 80 wide the top and bottom dots are at x = 4, 6,
      // …, 74.
      for (int x = f.left(); x <= f.right(); x += 2) {
        p.fillRect(QRect(x, f.top(), 1, 1), c);
        p.fillRect(QRect(x, f.bottom(), 1, 1), c);
      }
      for (int y = f.top(); y <= f.bottom(); y += 2) {
        p.fillRect(QRect(f.left(), y, 1, 1), c);
        p.fillRect(QRect(f.right(), y, 1, 1), c);
      }
    }
  }
}

}  // namespace lwb
