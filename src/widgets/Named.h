// Widgets made under the object name by which the screens and their tests find them.
#pragma once

#include <utility>

class QWidget;

namespace lwb {

// A new `W` in `parent`, named `name` (a null name leaves it unnamed). The further arguments go to
// W's constructor before the parent, in Qt's order: Named<QLabel>("LabelNote", this, "Note:") makes
// `new QLabel("Note:", this)`. A null parent makes a widget that a layout takes later.
template <typename W, typename... Args>
W* Named(const char* name, QWidget* parent, Args&&... args) {
  auto* widget = new W(std::forward<Args>(args)..., parent);
  if (name != nullptr) widget->setObjectName(name);
  return widget;
}

}  // namespace lwb
