// The push button of every form and frame: it paints its own face in a chosen colour with a one-pixel
// 3D frame, can show a glyph from an image list beside its caption, aligns both left, right or centred,
// and has distinct pressed, focused and disabled looks. Qt does the button behaviour (clicks, keys,
// default button, focus); this class only paints.
#pragma once

#include <QColor>
#include <QPushButton>

class QPainter;

namespace lwb {

class ImageList;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What the face, glyph and caption are drawn for.
enum OwnerDrawState : unsigned { odSelected = 1u << 0, odDisabled = 1u << 1, odFocused = 1u << 2 };
using TOwnerDrawState = unsigned;

class TColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* parent = nullptr);
  explicit TColorButton(const QString& caption, QWidget* parent = nullptr);
  ~TColorButton() override;

  // Face colour (the palette's button colour until set).
  QColor Color() const;
  void SetColor(const QColor& color);
  // Border of the pressed face, inner shadow of the raised face, lower pass of a disabled glyph.
  QColor ColorLo() const { return colorLo_; }
  void SetColorLo(const QColor& color);
  // Top-left frame of the raised face, disabled caption, upper pass of a disabled glyph.
  QColor ColorHi() const { return colorHi_; }
  void SetColorHi(const QColor& color);
  // Index of the glyph in Glyphs(); below 0 draws none.
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int index);
  // Borrowed image list of the glyphs, or null.
  const ImageList* Glyphs() const { return glyphs_; }
  void SetGlyphs(const ImageList* glyphs);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // Distance of caption or glyph from the left (right) edge for left (right) alignment.
  int Offset() const { return offset_; }
  void SetOffset(int offset);

  // The state the button is painted in now.
  TOwnerDrawState DrawState() const;

 protected:
  // The three steps of painting, in the order face, glyph, caption.
  virtual void DoDrawButtonFace(QPainter& p, TOwnerDrawState state);
  virtual void DoDrawButtonText(QPainter& p, TOwnerDrawState state);
  virtual void DoDrawButtonGlyph(QPainter& p, TOwnerDrawState state);

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // A double click acts as a second press, so it clicks twice.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  // The system colour of window frames (outer border of the focused or default button).
  QColor WindowFrameColor() const;

 private:
  void Init();

  QColor color_;  // invalid: the palette's button colour
  QColor colorLo_;
  QColor colorHi_;
  int glyphIndex_ = 0;
  const ImageList* glyphs_ = nullptr;
  TAlignment alignment_ = taCenter;
  int offset_ = 6;
};

}  // namespace lwb
