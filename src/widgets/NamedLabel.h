// A label under the object name by which the screens and their tests find it.
#pragma once

#include <QLabel>
#include <QString>

namespace lwb {

// A label showing `text` in `parent`, named `name` (a null name leaves it unnamed).
inline QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(name);
  return label;
}

}  // namespace lwb
