/*
 * Converts the program's stored colours to Qt colours and back: a value whose top byte is 0xFF is
 * a system-colour index resolved through the application palette, and any other value is unpacked
 * as red, green and blue bytes from the lowest byte up.
 */
#include "views/ColorConversion.h"

#include <QApplication>
#include <QPalette>

namespace lwb {

namespace {
constexpr TColor kSystemColorFlag = 0xFF000000u;
constexpr TColor kSystemWindow = 5, kSystemWindowText = 8, kSystemHighlight = 13, kSystemHighlightText = 14;
}  // namespace

QColor ToQColor(TColor color) {
  if ((color & kSystemColorFlag) == kSystemColorFlag) {
    const QPalette palette = QApplication::palette();
    switch (color & 0xFFu) {
      case kSystemWindow:
        return palette.color(QPalette::Base);
      case kSystemWindowText:
        return palette.color(QPalette::Text);
      case kSystemHighlight:
        return palette.color(QPalette::Highlight);
      case kSystemHighlightText:
        return palette.color(QPalette::HighlightedText);
      default:
        return palette.color(QPalette::Button);
    }
  }
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

TColor FromQColor(const QColor& color) {
  // toRgb first, so the channels read correctly whatever spec the colour holds; the packed result
  // always has a zero top byte, so it is never read back as a system colour.
  const QColor rgb = color.toRgb();
  return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8) |
         (static_cast<TColor>(rgb.blue()) << 16);
}

}  // namespace lwb
