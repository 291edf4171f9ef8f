// A road layout that draws itself: a top view of the road with its lanes, an optional median, the lane
// markings and the hoses laid across the lanes. The road is rendered once into an image (in device
// pixels) and blitted on every paint; the channel letters, travel arrows and caption strip are drawn
// over it by Paint. The setup frames, the layout chooser and the preferences screen use it.
//
// Sizes: the picture's proportions follow its size; the fixed sizes (hose offsets, pen, hit margin,
// arrows, caption strip, fonts) are design pixels times Scale(), which callers set to the screen scale
// times the device pixel ratio. At scale 1 every pixel is as designed.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

#include "study/RoadLayout.h"

class QPainter;
class QWidget;
class QPointF;
class QPoint;

namespace lwb {

// A colour value with red in the lowest byte, blue in the third (0x33CCEE is red EE, green CC, blue 33).
using TColor = uint32_t;

namespace tcolor {
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor kLaneMarking = 0x33CCEE;
inline constexpr TColor kSpeckle = 0x777777;
inline constexpr TColor kDisabledHose = 0x222222;
}  // namespace tcolor

// The 32-bit image pixel (0xAARRGGBB) of a colour value.
inline uint32_t ToRgb(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

class LayoutGraphic : public LAYOUT_DATA {
 public:
  LayoutGraphic();
  LayoutGraphic(const LayoutGraphic&) = delete;
  // Copy: the picture, geometry, highlight and two of the flags go with the layout; Caption,
  // Description and ShowCaption stay.
  LayoutGraphic& operator=(const LayoutGraphic& other);
  void Copy(const LayoutGraphic& other);

  // The layout part only; the picture stays stale until the next Render.
  LayoutGraphic& AssignLayout(const LAYOUT_DATA& layout);
  // AssignLayout, then Render. Returns 0.
  int SetLayout(const LAYOUT_DATA& layout);
  // Resizes the picture (device pixels) and renders it, unless it already has this size at the
  // current scale. Returns 0.
  int SetSize(int height, int width);
  // Draws the road picture. Returns 0.
  int Render();

  // Design pixels to device pixels; set before sizing. A new scale renders again at the next SetSize.
  void SetScale(double scale);
  double Scale() const { return scale_; }

  // Sizes the picture to (height, width) device pixels and draws it at (0, 0) of the painter, which
  // paints in device pixels, then the overlays that the flags ask for: letters, arrows, caption.
  void Paint(QPainter& painter, int height, int width);
  // Paint on a widget: the scale becomes ScreenScale times the widget's pixel ratio and the painter
  // is switched to device pixels for the drawing.
  void PaintWidget(QWidget* box, QPainter& painter);
  // Render, then PaintWidget (after the layout or the highlight changed).
  void Repaint(QWidget* box, QPainter& painter);
  // Sizes the picture to the image and copies it in; no overlays (thumbnails). Nothing for null.
  void PaintToBitmap(QImage* bitmap);

  void DrawChannelLetters(QPainter& painter) const;
  void DrawDirectionArrows(QPainter& painter) const;
  void DrawCaptionOn(QPainter& painter, int height, int width) const;

  // 1-based hose under the point (picture pixels), 0 when none. Uses the geometry of the last Render.
  int HoseAtPoint(int x, int y) const;
  // A widget's point (logical pixels) in picture pixels.
  static QPoint ToPicture(const QWidget* box, const QPointF& point);

  // The rendered picture (device pixels).
  QImage Picture;
  int32_t LaneCentreY[4] = {};
  int32_t HoseX[4] = {};
  int32_t BandHeight = 0;
  int32_t LaneTopY[4] = {};
  int32_t HighlightedHose = 0;
  bool ShowDirectionArrows = false;
  bool ShowChannelLetters = false;
  bool ShowDisabledHoses = false;
  bool ShowCaption = false;
  QString Caption;
  QString Description;

 private:
  // Hose and lane counts as far as the four records go.
  int HoseTotal() const;
  int LaneTotal() const;
  // Whether hose j (0-based) lies on lanes that exist.
  bool HoseDrawable(int j) const;
  int Px(double designPixels) const;

  double scale_ = 1.0;
  double renderedScale_ = 1.0;
};

// The font families that stand for the designs' Arial and Times.
inline constexpr const char* kSansFamily = "Liberation Sans";
inline constexpr const char* kSerifFamily = "Liberation Serif";

}  // namespace lwb
