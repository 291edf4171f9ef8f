// Where the main window and its floating panels stand: read at the first show and written at exit
// (registry <root>\Positions), brought back on screen, cascaded, and a panel fitted into the window.
#pragma once

#include <QList>
#include <string>

class QMainWindow;
class QWidget;

namespace lwb {

class FloatingPanel;

class PanelPositions {
 public:
  // `window`, `clientArea` (the panels' parent) and `registryRoot` outlive this object.
  PanelPositions(QMainWindow& window, QWidget& clientArea, const std::string& registryRoot)
      : window_(window), clientArea_(clientArea), registryRoot_(registryRoot) {}

  // Every floating panel, in creation order.
  void Add(FloatingPanel* panel) { panels_.push_back(panel); }
  const QList<FloatingPanel*>& Panels() const { return panels_; }

  void Load();
  void Save() const;
  // Moves panels that lie beyond the client area's edges 20 pixels inside them.
  void BringOnScreen();
  // The visible panels, collapsed, one caption below and right of the other, back to front.
  void Cascade();
  // Grows the window (within its screen) and moves the panel so that the whole panel is in view.
  void FitInWindow(FloatingPanel* panel);

 private:
  QMainWindow& window_;
  QWidget& clientArea_;
  const std::string& registryRoot_;
  QList<FloatingPanel*> panels_;
};

}  // namespace lwb
