// The program's colour values (red in the lowest byte; 0xFF000000 plus an index for a system colour)
// as Qt colours and back.
#pragma once

#include <QColor>

#include "study/QualityMeter.h"

namespace lwb {

// A system colour takes the application palette's colour of that role (the button face for the
// colours this program stores).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

}  // namespace lwb
