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

// Texts are never made smaller than this to fit their box (nor enlarged to it when already smaller).
constexpr double kMinFitPointSize = 6.0;

// How a text item shows its text in its box. A text that fits as given is drawn as given (its lines as
// the style says). One that does not is set smaller, step by step down to kMinFitPointSize, on its own
// lines or broken at blanks when the box is tall enough; what still does not fit at that size is cut at
// the last line the box holds and elided with "...". A style without clip lets its text run past the
// box as given. Every output (screen, printer, PDF) draws this.
struct FittedText {
  bool changed = false;   // smaller, broken anew or elided
  double pointSize = 0;   // the size the text is drawn in
  bool oneLine = true;    // the text itself on one line; else `lines`
  QStringList lines;
  double widestMM = 0;    // width of the widest line (0 when none was needed to decide)
  // The font drawn: the style's font at pointSize.
  Font FontOf(const TextStyle& style) const;
};
FittedText Fit(const TextStyle& style, const RectMM& rect, const QString& text);
// The lines a fitted text shows, one line of the text itself included.
QStringList FittedLines(const FittedText& fitted, const QString& text);

}  // namespace TextMeasure
}  // namespace lwb::report
