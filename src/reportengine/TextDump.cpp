/*
 * Turns a document into plain text, page by page, so tests can compare what a document holds as
 * strings. TextDump writes one header line per page and then one line per item in the page's
 * order. Num, Quote, AlignText and Sides format the numbers, texts, alignment flags and frame
 * sides. Every text item is also run through TextMeasure::Fit, so a text the page shows smaller,
 * rewrapped or elided carries what is actually drawn. Lines and boxes are written only with
 * geometry; without it only the texts appear.
 */
#include "reportengine/TextDump.h"

#include "reportengine/TextMeasure.h"

namespace lwb::report {

namespace {

// Fixed two decimals, so 10 prints as "10.00" and equal positions always give equal text.
QString Num(double v) {
  return QString::number(v, 'f', 2);
}

// Escaping line breaks keeps a multi-line text on its one dump line, so every item stays exactly
// one line.
QString Quote(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : s) {
    if (c == u'\n') {
      out += QLatin1String("\\n");
    } else if (c == u'\r') {
      out += QLatin1String("\\r");
    } else if (c == u'"') {
      out += QLatin1String("\\\"");
    } else if (c == u'\\') {
      out += QLatin1String("\\\\");
    } else {
      out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

// Right wins over HCenter and Bottom over VCenter; with neither flag the side reads left or top.
// For example, AlignRight|AlignVCenter gives "right|vcenter".
QString AlignText(int align) {
  QString h = (align & Qt::AlignRight)     ? QStringLiteral("right")
              : (align & Qt::AlignHCenter) ? QStringLiteral("center")
                                           : QStringLiteral("left");
  QString v = (align & Qt::AlignBottom)    ? QStringLiteral("bottom")
              : (align & Qt::AlignVCenter) ? QStringLiteral("vcenter")
                                           : QStringLiteral("top");
  return h + QLatin1Char('|') + v;
}

// The letters come in the fixed order L, T, R, B whatever the bit order; no sides gives an empty
// string.
QString Sides(uint8_t sides) {
  QString s;
  if (sides & kLeft) s += QLatin1Char('L');
  if (sides & kTop) s += QLatin1Char('T');
  if (sides & kRight) s += QLatin1Char('R');
  if (sides & kBottom) s += QLatin1Char('B');
  return s;
}

}  // namespace

QString TextDump(const Document& document, bool withGeometry) {
  QString out;
  const int n = document.PageCount();
  for (int p = 0; p < n; ++p) {
    const Page& page = document.PageAt(p);
    const PageSetup& s = page.Setup();
    out += QStringLiteral("page %1 of %2: %3 x %4 mm %5\n")
               .arg(p + 1)
               .arg(n)
               .arg(QString::number(s.WidthMM(), 'f', 1), QString::number(s.HeightMM(), 'f', 1),
                    s.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    for (const Item& item : page.Items()) {
      const RectMM& r = item.rect;
      switch (item.kind) {
        case ItemKind::Text: {
          // A text that does not fit its box as given: also what the page shows of it.
          QString fitted;
          // Fit runs in both modes, so the drawn form shows up with or without geometry.
          const TextMeasure::FittedText fit = TextMeasure::Fit(*item.style, r, item.text);
          if (fit.changed) {
            fitted = QStringLiteral(" shown %1 pt: ").arg(fit.pointSize) +
                     Quote(TextMeasure::FittedLines(fit, item.text).join(QLatin1Char('\n')));
          }
          if (!withGeometry) {
            out += QStringLiteral("text: ") + Quote(item.text) + fitted + QLatin1Char('\n');
            break;
          }
          const TextStyle& st = *item.style;
          QString font = st.font.family + QLatin1Char(' ') + QString::number(st.font.pointSize);
          if (st.font.bold) font += QStringLiteral(" bold");
          if (st.font.italic) font += QStringLiteral(" italic");
          out +=
              QStringLiteral("text %1 %2 %3 %4 %5 %6: %7\n")
                  .arg(Num(r.x), Num(r.y), Num(r.w), Num(r.h), font, AlignText(st.align), Quote(item.text));
          // The " shown ..." part must sit before the newline just appended, hence the insert at
          // size()-1; when the text fits, fitted is empty and nothing moves.
          out.insert(out.size() - 1, fitted);
          break;
        }
        case ItemKind::Line:
          if (withGeometry) {
            out += QStringLiteral("line %1 %2 %3 %4 %5\n")
                       .arg(Num(r.x), Num(r.y), Num(r.Right()), Num(r.Bottom()), Num(item.shape->penWidthMM));
          }
          break;
        case ItemKind::Box:
          if (withGeometry) {
            out += QStringLiteral("box %1 %2 %3 %4").arg(Num(r.x), Num(r.y), Num(r.w), Num(r.h));
            // The fill is written only for a valid colour, by its name such as #e0e0e0.
            if (item.shape->fill.isValid()) out += QStringLiteral(" fill ") + item.shape->fill.name();
            if (item.shape->frameSides != kNoSides) {
              out += QStringLiteral(" frame ") + Sides(item.shape->frameSides) + QLatin1Char(' ') +
                     Num(item.shape->penWidthMM);
            }
            out += QLatin1Char('\n');
          }
          break;
      }
    }
  }
  return out;
}

}  // namespace lwb::report
