/*
 * Keeps the main window's geometry and each floating panel's top-left corner in the registry under
 * <root>\Positions, one integer per value, with panel values keyed by the panel's object name.
 * Load and Save walk the same panel list and use the same value names, so a panel must keep its
 * object name between runs to find its place again. BringOnScreen, Cascade and FitInWindow only
 * move or resize widgets and read or write no settings.
 */
#include "ui/PanelPositions.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "platform/Registry.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

// Each missing value leaves the current one in place. An error on the window values, or on one
// panel, skips only that part, and a key that cannot be opened leaves everything as it is.
void PanelPositions::Load() {
  try {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(registryRoot_ + "\\Positions")) return;
    try {
      QRect g = window_.geometry();
      if (reg.ValueExists("MainFormTop")) g.moveTop(reg.ReadInteger("MainFormTop"));
      if (reg.ValueExists("MainFormLeft")) g.moveLeft(reg.ReadInteger("MainFormLeft"));
      if (reg.ValueExists("MainFormHeight")) g.setHeight(reg.ReadInteger("MainFormHeight"));
      if (reg.ValueExists("MainFormWidth")) g.setWidth(reg.ReadInteger("MainFormWidth"));
      window_.setGeometry(g);
      if (reg.ValueExists("MainFormState")) {
        // These are the numbers Save writes: 1 is minimized, 2 is maximized, and any other value
        // is normal.
        switch (reg.ReadInteger("MainFormState")) {
          case 1: window_.setWindowState(Qt::WindowMinimized); break;
          case 2: window_.setWindowState(Qt::WindowMaximized); break;
          default: window_.setWindowState(Qt::WindowNoState); break;
        }
      }
    } catch (const platform::RegistryError&) {
      // The remaining window values keep their places.
    }
    // Panels get back only their top-left corners; their sizes are not stored.
    for (FloatingPanel* panel : panels_) {
      try {
        const std::string name = panel->objectName().toStdString();
        QPoint at = panel->pos();
        if (reg.ValueExists(name + "Top")) at.setY(reg.ReadInteger(name + "Top"));
        if (reg.ValueExists(name + "Left")) at.setX(reg.ReadInteger(name + "Left"));
        panel->move(at);
      } catch (const platform::RegistryError&) {
      }
    }
  } catch (const platform::RegistryError&) {
  }
}

void PanelPositions::Save() const {
  try {
    platform::Registry reg;
    if (!reg.OpenKey(registryRoot_ + "\\Positions", true)) return;
    try {
      // A maximized or minimized window stores its restored geometry, so Load sets the normal-size
      // frame and the state value then puts the window back into its state.
      const QRect g = window_.isMaximized() || window_.isMinimized() ? window_.normalGeometry() : window_.geometry();
      reg.WriteInteger("MainFormTop", g.top());
      reg.WriteInteger("MainFormLeft", g.left());
      reg.WriteInteger("MainFormHeight", g.height());
      reg.WriteInteger("MainFormWidth", g.width());
      reg.WriteInteger("MainFormState", window_.isMinimized() ? 1 : window_.isMaximized() ? 2 : 0);
    } catch (const platform::RegistryError&) {
    }
    for (FloatingPanel* panel : panels_) {
      try {
        const std::string name = panel->objectName().toStdString();
        reg.WriteInteger(name + "Top", panel->y());
        reg.WriteInteger(name + "Left", panel->x());
      } catch (const platform::RegistryError&) {
      }
    }
    reg.CloseKey();
  } catch (const platform::RegistryError&) {
  }
}

// Only the top-left corner is tested. In an 800x600 client area a panel at (900, -5) moves to
// (780, 20), while one at (790, 10) stays where it is.
void PanelPositions::BringOnScreen() {
  const int w = clientArea_.width();
  const int h = clientArea_.height();
  for (FloatingPanel* panel : panels_) {
    QPoint at = panel->pos();
    if (at.x() > w) at.setX(w - 20);
    if (at.y() > h) at.setY(h - 20);
    if (at.x() < 0) at.setX(20);
    if (at.y() < 0) at.setY(20);
    panel->move(at);
  }
}

void PanelPositions::Cascade() {
  // Each visible panel sits its own caption height plus 4 pixels down and right of the one before:
  // with 18-pixel captions the corners are (10,10), (32,32), (54,54).
  int x = 10, y = 10;
  // Back to front: the order of the children is the stacking order.
  for (QObject* child : clientArea_.children()) {
    auto* panel = qobject_cast<FloatingPanel*>(child);
    if (!panel || !panel->isVisible()) continue;
    panel->SetCollapsed(true);
    panel->move(x, y);
    x += panel->CaptionHeight() + 4;
    y += panel->CaptionHeight() + 4;
  }
}

void PanelPositions::FitInWindow(FloatingPanel* panel) {
  // Pending layout requests are handled first, so adjustSize measures the panel with its current
  // contents.
  QApplication::sendPostedEvents(panel, QEvent::LayoutRequest);
  panel->adjustSize();
  // A window too small for the panel grows as far as its screen allows (the client area grows with it).
  QSize client = clientArea_.size();
  // For example, a 600x400 panel in a 500x450 client area misses (100, 0). An 800x600 window then
  // asks for 900x600, which is clipped to the screen's free area but never below 800x600.
  const QSize missing(std::max(0, panel->width() - client.width()), std::max(0, panel->height() - client.height()));
  // A maximized or full-screen window keeps its size, and the panel is only moved.
  if ((missing.width() > 0 || missing.height() > 0) && !window_.isMaximized() && !window_.isFullScreen()) {
    QSize grown = window_.size() + missing;
    // Never smaller than it is: a window already larger than its screen keeps its size.
    if (const QScreen* screen = window_.screen())
      grown = grown.boundedTo(screen->availableGeometry().size()).expandedTo(window_.size());
    // The client area is taken to grow by exactly what the window grew, because the window's frame
    // and bars keep their size.
    client += grown - window_.size();
    window_.resize(grown);
  }
  // Then the panel moves in as far as needed to show its right and bottom edges.
  panel->KeepInside(client);
}

}  // namespace lwb
