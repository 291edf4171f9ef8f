/*
 * Builds a panel that floats inside a parent widget: a raised frame with a caption bar, optional
 * minimize and close buttons, and a body whose grid cell (0, 0) stacks the added frames. The panel
 * filters its caption bar's mouse events to drag itself and to report double clicks. Collapsing
 * hides the body and, for a sizable panel, shrinks it to the caption; expanding restores
 * expandedSize_, which the grip and SetExpandedSize also set. Showing the panel, and resizing a
 * fixed one, pull it back inside the parent. PanelRaiser, as an event filter, raises the panel
 * that contains a widget getting a left press.
 */
#include "widgets/FloatingPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/ScreenScale.h"

namespace lwb {

// The corner handle of a sizable panel: dragging it resizes the panel.
class FloatingPanel::Grip : public QWidget {
 public:
  // The grip is a child of the body and sits in grid cell (1, 0) at the bottom right.
  explicit Grip(FloatingPanel* panel) : QWidget(panel->body_), panel_(panel) {
    setFixedSize(Scaled(12), Scaled(12));
    setCursor(Qt::SizeFDiagCursor);
    setObjectName("SizeGrip");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Dark);
    // Three diagonal strokes, 3, 6 and 9 pixels from the corner.
    for (int i = 0; i < 3; ++i) {
      const int d = 3 + i * 3;
      p.setPen(dark);
      p.drawLine(width() - d, height() - 1, width() - 1, height() - d);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // A move computes the size from this starting point and size, not from the previous move.
    start_ = e->globalPosition().toPoint();
    startSize_ = panel_->size();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QPoint d = e->globalPosition().toPoint() - start_;
    const QSize min = panel_->minimumSizeHint();
    // The size is clamped to minimumSizeHint: starting at 200x150, a drag of (-180, 10) with a
    // minimum width of 120 gives 120x160.
    panel_->resize(std::max(min.width(), startSize_.width() + d.x()),
                   std::max(min.height(), startSize_.height() + d.y()));
    // The size set by dragging becomes the size restored after a collapse.
    panel_->expandedSize_ = panel_->size();
  }

 private:
  FloatingPanel* panel_;
  QPoint start_;
  QSize startSize_;
};

FloatingPanel::FloatingPanel(const QString& name, const QString& caption, unsigned buttons, bool sizable,
                             QWidget* parent)
    : QFrame(parent), sizable_(sizable) {
  setObjectName(name);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setAutoFillBackground(true);

  captionBar_ = new QWidget(this);
  captionBar_->setObjectName("CaptionBar");
  captionBar_->setAutoFillBackground(true);
  QPalette cp = captionBar_->palette();
  // The caption bar uses the highlight colour, with caption and button glyphs in the
  // highlighted-text colour.
  cp.setColor(QPalette::Window, cp.color(QPalette::Highlight));
  cp.setColor(QPalette::WindowText, cp.color(QPalette::HighlightedText));
  cp.setColor(QPalette::ButtonText, cp.color(QPalette::HighlightedText));
  captionBar_->setPalette(cp);
  // The panel filters the caption bar's events to drag the panel and catch double clicks.
  captionBar_->installEventFilter(this);
  auto* bar = new QHBoxLayout(captionBar_);
  bar->setContentsMargins(Scaled(4), 0, 0, 0);
  bar->setSpacing(0);
  captionLabel_ = new QLabel(caption, captionBar_);
  // The label lets mouse events through, so a press on the caption text still starts a drag.
  captionLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = captionLabel_->font();
  f.setBold(true);
  captionLabel_->setFont(f);
  bar->addWidget(captionLabel_, 1);
  // The caption is at least 18 scaled pixels high, or the font height plus 4; the buttons are
  // squares of this height.
  const int h = std::max(Scaled(18), QFontMetrics(f).height() + 4);
  captionBar_->setFixedHeight(h);
  auto makeButton = [&](const char* objName, const QString& glyph, const QString& tip) {
    auto* b = new QToolButton(captionBar_);
    b->setObjectName(objName);
    b->setAutoRaise(true);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setFixedSize(h, h);
    // Clicking a caption button does not take the focus away from the panel's content.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
  };
  if (buttons & MinimizeButton) {
    minimizeButton_ = makeButton("MinimizeButton", QString::fromUtf8("\u2013"), tr("Minimize"));
    connect(minimizeButton_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
  }
  if (buttons & CloseButton) {
    closeButton_ = makeButton("CloseButton", QString::fromUtf8("\u00d7"), tr("Close"));
    connect(closeButton_, &QToolButton::clicked, this, [this] {
      // Closing only hides the panel; it is not deleted.
      hide();
      emit Closed(this);
    });
  }

  body_ = new QWidget(this);
  body_->setObjectName("Body");
  bodyLayout_ = new QGridLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(0);
  layout_->addWidget(captionBar_);
  layout_->addWidget(body_, 1);
  if (sizable_) {
    auto* grip = new Grip(this);
    bodyLayout_->addWidget(grip, 1, 0, Qt::AlignRight | Qt::AlignBottom);
  } else {
    // A fixed panel is as large as what it shows.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
  }
}

FloatingPanel::~FloatingPanel() = default;

QString FloatingPanel::Caption() const { return captionLabel_->text(); }

void FloatingPanel::SetCaption(const QString& caption) { captionLabel_->setText(caption); }

int FloatingPanel::CaptionHeight() const { return captionBar_->maximumHeight(); }

void FloatingPanel::SetCollapsed(bool collapsed) {
  if (collapsed == collapsed_) return;
  collapsed_ = collapsed;
  if (collapsed) {
    // The size is saved before shrinking so that expanding restores it.
    if (sizable_) expandedSize_ = size();
    // The caption keeps the panel's width.
    captionBar_->setMinimumWidth(width() - 2 * (lineWidth() + 1));
    body_->hide();
    // Each side adds the frame's line width and the layout's one-pixel margin: a caption 18 high
    // with a line width of 1 gives 22.
    if (sizable_) resize(width(), CaptionHeight() + 2 * (lineWidth() + 1));
  } else {
    captionBar_->setMinimumWidth(0);
    body_->show();
    if (sizable_ && expandedSize_.isValid()) resize(expandedSize_);
  }
  // Activating the layout applies the hidden or shown body at once.
  layout_->activate();
  // The minimize button shows a restore glyph while collapsed.
  if (minimizeButton_) minimizeButton_->setText(collapsed ? QString::fromUtf8("\u25a1") : QString::fromUtf8("\u2013"));
  emit CollapsedChanged(this, collapsed);
}

void FloatingPanel::AddFrame(QWidget* frame) {
  frame->setParent(body_);
  // Frames share one place: the one in front covers the others.
  frame->setAutoFillBackground(true);
  bodyLayout_->addWidget(frame, 0, 0);
}

void FloatingPanel::KeepInsideParent() {
  const QWidget* area = parentWidget();
  // Does nothing without a parent or while the parent is hidden.
  if (area == nullptr || !area->isVisible()) return;
  KeepInside(area->size());
}

void FloatingPanel::KeepInside(const QSize& area) {
  QPoint at = pos();
  // min then max: with an area 300 wide, a panel 120 wide at x 250 moves to 180; a panel wider
  // than the area ends at 0.
  at.setX(std::max(0, std::min(at.x(), area.width() - width())));
  at.setY(std::max(0, std::min(at.y(), area.height() - height())));
  if (at != pos()) move(at);
}

void FloatingPanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  KeepInsideParent();
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A sizable panel keeps the size and place its user gives it.
  if (!sizable_ && isVisible()) KeepInsideParent();
}

void FloatingPanel::SetExpandedSize(const QSize& size) {
  expandedSize_ = size;
  if (!collapsed_) resize(size);
}

void FloatingPanel::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  emit MouseEntered(this);
}

void FloatingPanel::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  emit MouseLeft(this);
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != captionBar_) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton && movable_ && parentWidget()) {
        dragging_ = true;
        // The press point in panel coordinates is kept, so the same point of the panel stays under
        // the cursor during the drag.
        dragOffset_ = captionBar_->mapTo(this, e->position().toPoint());
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        // The cursor's global position is mapped into the parent, then the press offset is
        // subtracted.
        move(parentWidget()->mapFromGlobal(e->globalPosition().toPoint()) - dragOffset_);
        return true;
      }
      break;
    }
    // A release always ends a drag and is still passed on.
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      break;
    case QEvent::MouseButtonDblClick:
      // A double click with any button is consumed and reported.
      emit CaptionDoubleClicked(this);
      return true;
    default: break;
  }
  return QFrame::eventFilter(watched, event);
}

FloatingPanel* PanelOf(QWidget* widget) {
  // Starts at the widget itself and returns the nearest panel among its ancestors, or null if
  // there is none.
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* panel = qobject_cast<FloatingPanel*>(w)) return panel;
  return nullptr;
}

bool PanelRaiser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) {
      if (FloatingPanel* panel = PanelOf(static_cast<QWidget*>(watched))) {
        panel->raise();
        emit PanelRaised(panel);
      }
    }
  }
  // Returning false lets the press still reach its target.
  return false;
}

}  // namespace lwb
