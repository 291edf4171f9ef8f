#include "widgets/ScreenScale.h"

#include <cmath>

namespace lwb {

float ScreenScale = 1.0f;

int Scaled(double designPixels) { return static_cast<int>(std::lround(designPixels * ScreenScale)); }

}  // namespace lwb
