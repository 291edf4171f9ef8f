// A plain drawing surface whose paint, mouse and resize events go to the screen that owns it.
#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <functional>

namespace lwb {

class PaintBox : public QWidget {
 public:
  explicit PaintBox(QWidget* parent = nullptr) : QWidget(parent) {
    // Mouse tracking sends moves to OnMouseMove even when no button is held.
    setMouseTracking(true);
    // Qt does not clear the widget before painting, so OnPaint has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // Each callback is optional: an event whose callback is unset does nothing.
  std::function<void(QPainter&)> OnPaint;
  std::function<void(const QPointF&)> OnMouseMove;
  std::function<void(const QPointF& local, const QPoint& global)> OnMouseDown;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (OnPaint) OnPaint(painter);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Positions are in the widget's own coordinates; OnMouseDown also gets the screen position,
    // rounded to whole pixels.
    if (OnMouseMove) OnMouseMove(event->position());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (OnMouseDown) OnMouseDown(event->position(), event->globalPosition().toPoint());
  }
  void resizeEvent(QResizeEvent*) override {
    if (OnResize) OnResize();
  }
};

}  // namespace lwb
