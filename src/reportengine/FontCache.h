// Internal: one measured font per report font, shared by measuring and rendering.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "reportengine/Document.h"

namespace lwb::report::detail {

// Metrics are taken at this resolution; millimetres = dots * 25.4 / kDesignDpi.
constexpr double kDesignDpi = 7200.0;  // 100 dots per point: font sizes in whole dots
constexpr double kMmPerDot = 25.4 / kDesignDpi;

struct MeasuredFont {
  Font font;
  QFont qfont;  // resolved for the design resolution
  std::unique_ptr<QFontMetricsF> metrics;
  double ascentMM = 0;
  double descentMM = 0;
  double lineHeightMM = 0;
  double spaceMM = 0;
  QHash<QString, double> widths;  // single-line texts, millimetres

  double LineWidthMM(const QString& line);
};

// Returns the measured font for a report font; entries live as long as the process.
MeasuredFont& Measured(const Font& font);

}  // namespace lwb::report::detail
