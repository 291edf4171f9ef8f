// Text measured with the real font metrics, in millimetres, at a fixed design resolution so that
// pages break the same whatever the screen or printer. Needs a QGuiApplication (any platform,
// "offscreen" included); main thread only. Widths are cached per font and text.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "reportengine/Document.h"

namespace lwb::report {

// The QFont a report font stands for ("Arial" is set in Liberation Sans when that is installed).
QFont ToQFont(const Font& font);

namespace TextMeasure {

// Width of the widest line of the text (lines split at "\n", "\r\n", "\r"), no padding.
double WidthMM(const Font& font, const QString& text);
// Distance from one baseline to the next, and from a line's top to its baseline.
double LineHeightMM(const Font& font);
double AscentMM(const Font& font);
// The lines a text shows in an inner width (without padding): explicit line breaks always, and with
// wordWrap long lines break at blanks (a word longer than the width breaks between characters).
QStringList Lines(const Font& font, const QString& text, double innerWidthMM, bool wordWrap);
// Outer size of a text item that shows the whole text on its lines, padding included.
double ItemWidthMM(const TextStyle& style, const QString& text);
double ItemHeightMM(const TextStyle& style, const QString& text, double itemWidthMM);

}  // namespace TextMeasure
}  // namespace lwb::report
