// A button whose face is a picture: a strip of one to three faces side by side (normal, pressed,
// disabled) replaces the coloured face, while caption, glyph and focus rectangle are still drawn on
// top. With AutoShape on, the button takes the size of one face and is clipped to the face's outline:
// pixels within a tolerance of the transparent colour are cut away, so only the visible part takes
// clicks.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <vector>

#include "widgets/ColorButton.h"

namespace lwb {

// The opaque runs of `face`, row by row from the top, each row from left to right, as one-pixel-high
// rectangles. A pixel is opaque when its colour lies farther than `tolerance` from `transparent`.
std::vector<QRect> CollectOpaqueRects(const QImage& face, QRgb transparent, int tolerance);
// The outline of `face` as a region; empty when no pixel is opaque.
QRegion RegionFromFace(const QImage& face, QRgb transparent, int tolerance);
// The columns of a strip of `numFaces` faces (below 1 counts as 1) that a button in `state` draws;
// empty when it draws none.
QRect FaceSourceRect(const QSize& strip, int numFaces, TOwnerDrawState state);

class TBitmapButton : public TColorButton {
  Q_OBJECT

 public:
  explicit TBitmapButton(QWidget* parent = nullptr);
  explicit TBitmapButton(const QString& caption, QWidget* parent = nullptr);
  ~TBitmapButton() override;

  const QImage& Faces() const { return faces_; }
  // Copies the strip. An empty strip switches AutoShape off.
  void SetFaces(const QImage& faces);
  int NumFaces() const { return numFaces_; }
  // Any value is kept; below 1 counts as 1.
  void SetNumFaces(int numFaces);
  bool NoFocusRect() const { return noFocusRect_; }
  void SetNoFocusRect(bool on);
  bool AutoShape() const { return autoShape_; }
  void SetAutoShape(bool on);
  QColor TransColor() const { return transColor_; }
  void SetTransColor(const QColor& color);
  int TransTolerance() const { return transTolerance_; }
  // Only the low byte (0..255) is used.
  void SetTransTolerance(int tolerance);

  // Moves and sizes the button; with AutoShape on, the size is that of one face.
  void SetBounds(int left, int top, int width, int height);
  // Width of one face of the strip.
  int FaceWidth() const;

 protected:
  // Sizes the button and sets or removes its outline. A face that leaves nothing opaque says so on
  // standard error and keeps the outline the button had.
  virtual void DoShapeButton();
  // The first face, 24-bit.
  virtual QImage DoCreateDIBSection() const;
  // Repaints the parent's area under the button, which a changed outline may uncover.
  virtual void DoRedrawButton();

  void DoDrawButtonFace(QPainter& p, TOwnerDrawState state) override;
  void DoDrawButtonText(QPainter& p, TOwnerDrawState state) override;

 private:
  void Init();

  QImage faces_;
  int numFaces_ = 2;
  bool noFocusRect_ = false;
  bool autoShape_ = false;
  QColor transColor_{255, 0, 255};
  int transTolerance_ = 0;
};

}  // namespace lwb
