/*
 * Paints the program's picture with QPainter at any square size, and gathers several sizes of it
 * into the window icon.
 */
#include "ui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace lwb {

// Every shape is given in a 64-unit square and then scaled, so at size 16 one unit is a quarter
// pixel and at 128 it is two pixels.
QPixmap ProgramPicture(int size) {
  if (size < 1) return QPixmap();
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 64-unit square.
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1d, 0x3b, 0x5c));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  // The road and its two hoses.
  p.setBrush(QColor(0x55, 0x5b, 0x63));
  p.drawRect(QRectF(2, 40, 60, 16));
  p.setBrush(QColor(0xf2, 0xf2, 0xf2));
  p.drawRect(QRectF(20, 40, 2.5, 16));
  p.drawRect(QRectF(30, 40, 2.5, 16));
  p.setBrush(QColor(0xf5, 0xc5, 0x18));
  // The dashed centre line of the road: dashes start at x 6, 18, 30, 42 and 54, five in all.
  for (int x = 6; x < 62; x += 12) p.drawRect(QRectF(x, 47, 6, 2));
  // The stem and the flowers of the spike, smallest at the top.
  p.setPen(QPen(QColor(0x4c, 0x9a, 0x4a), 2.2));
  p.drawLine(QPointF(46, 44), QPointF(46, 8));
  p.setPen(Qt::NoPen);
  const struct {
    double x, y, r;
  } flowers[] = {{46, 10, 3.0}, {43, 16, 3.8}, {49.5, 21, 4.2}, {42.5, 27, 4.6}, {50, 33, 5.0}, {45, 38, 5.2}};
  for (const auto& f : flowers) {
    p.setBrush(QColor(0x8e, 0x6b, 0xd8));
    p.drawEllipse(QPointF(f.x, f.y), f.r, f.r);
    p.setBrush(QColor(0xe8, 0xdc, 0xff));
    // Each flower is a purple disc with a pale centre of 35% of its radius.
    p.drawEllipse(QPointF(f.x, f.y), f.r * 0.35, f.r * 0.35);
  }
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int s : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPicture(s));
  return icon;
}

}  // namespace lwb
