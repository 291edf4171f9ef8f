// A label under the object name by which the screens and their tests find it.
#pragma once

#include <QLabel>
#include <QString>

#include "widgets/Named.h"

namespace lwb {

// A label showing `text` in `parent`, named `name` (a null name leaves it unnamed).
inline QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  return Named<QLabel>(name, parent, text);
}

}  // namespace lwb
