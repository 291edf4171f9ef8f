// A movable panel with a caption bar that floats on the main window's client area: drag it by its
// caption, minimise collapses it to the caption and back, close hides it and says so, a size grip
// resizes it where it is sizable. Its contents are frames stacked in one place: each shows where the
// others are hidden, and the last raised lies on top.
#pragma once

#include <QFrame>
#include <QPoint>

class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace lwb {

class FloatingPanel : public QFrame {
  Q_OBJECT

 public:
  enum Button : unsigned { NoButtons = 0, MinimizeButton = 1, CloseButton = 2 };

  // `name` becomes the object name (the name under which positions are stored).
  FloatingPanel(const QString& name, const QString& caption, unsigned buttons, bool sizable,
                QWidget* parent = nullptr);
  ~FloatingPanel() override;

  QString Caption() const;
  void SetCaption(const QString& caption);
  // Height of the caption bar in pixels.
  int CaptionHeight() const;

  // Collapsed to the caption bar (the minimise button toggles it).
  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool collapsed);

  bool Movable() const { return movable_; }
  void SetMovable(bool movable) { movable_ = movable; }
  bool Sizable() const { return sizable_; }

  // Adds a frame (or any widget) to the panel's body, stacked with the others.
  void AddFrame(QWidget* frame);
  // The panel's body, where the frames lie.
  QWidget* Body() const { return body_; }
  // Size for a sizable panel when it is expanded.
  void SetExpandedSize(const QSize& size);
  // Moves the panel left and up as far as needed for all of it to lie inside its parent (never past
  // the parent's top-left corner). Done by itself when the panel is shown and, for a panel that is as
  // large as what it shows, whenever that changes its size: no button of a frame is cut off by the
  // window's edge.
  void KeepInsideParent();
  // The same for an area of `area` at the parent's top-left corner (a parent about to take that size).
  void KeepInside(const QSize& area);

 signals:
  // The close button hid the panel.
  void Closed(FloatingPanel* panel);
  void CollapsedChanged(FloatingPanel* panel, bool collapsed);
  void MouseEntered(FloatingPanel* panel);
  void MouseLeft(FloatingPanel* panel);
  // A double click on the caption bar.
  void CaptionDoubleClicked(FloatingPanel* panel);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Grip;
  friend class Grip;

  QWidget* captionBar_ = nullptr;
  QLabel* captionLabel_ = nullptr;
  QToolButton* minimizeButton_ = nullptr;
  QToolButton* closeButton_ = nullptr;
  QWidget* body_ = nullptr;
  QGridLayout* bodyLayout_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  bool collapsed_ = false;
  bool movable_ = true;
  bool sizable_ = false;
  QSize expandedSize_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

// The panel that `widget` lies on (itself, or its nearest ancestor panel), or null.
FloatingPanel* PanelOf(QWidget* widget);

// Raises the floating panel under every left press anywhere in the application, and lets the press go
// on to its control. Install with qApp->installEventFilter().
class PanelRaiser : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void PanelRaised(FloatingPanel* panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lwb
