/*
 * Fixes the global view scale once from the primary screen's logical density over 96, never below
 * 1; Scaled rounds design pixels at that scale.
 */
#include "widgets/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace lwb {

float ScreenScale = 1.0f;

float ScreenScaleFor(double logicalDpi) {
  // Written as a negation so a NaN density also gives 1.
  if (!(logicalDpi > 0)) return 1.0f;
  return static_cast<float>(std::max(1.0, logicalDpi / 96.0));
}

void FixScreenScale() {
  static bool fixed = false;
  if (fixed) return;
  fixed = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    ScreenScale = ScreenScaleFor(screen->logicalDotsPerInchX());
}

int Scaled(double designPixels) { return static_cast<int>(std::lround(designPixels * ScreenScale)); }

}  // namespace lwb
