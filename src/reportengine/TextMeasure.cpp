#include "reportengine/TextMeasure.h"

#include <QFontDatabase>
#include <QImage>
#include <QStringView>
#include <algorithm>
#include <cmath>

#include "reportengine/FontCache.h"

namespace lwb::report {

namespace {

// The metric twins that keep pages the same as on the machines the layouts were drawn for.
QString ResolveFamily(const QString& family) {
  struct Twin {
    const char* name;
    const char* twin;
  };
  static const Twin twins[] = {{"Arial", "Liberation Sans"},
                               {"Helvetica", "Liberation Sans"},
                               {"Times New Roman", "Liberation Serif"},
                               {"Courier New", "Liberation Mono"}};
  for (const Twin& t : twins) {
    if (family.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
      static const bool have[] = {QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")),
                                  QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")),
                                  QFontDatabase::hasFamily(QStringLiteral("Liberation Serif")),
                                  QFontDatabase::hasFamily(QStringLiteral("Liberation Mono"))};
      if (have[&t - twins]) return QString::fromLatin1(t.twin);
      return family;
    }
  }
  return family;
}

const QImage& DesignDevice() {
  static const QImage image = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    const int dpm = static_cast<int>(std::lround(detail::kDesignDpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return image;
}

void SplitParagraphs(const QString& text, QStringList& out) {
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    QChar c = text[i];
    if (c == u'\n' || c == u'\r') {
      out.append(text.mid(start, i - start));
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  out.append(text.mid(start));
}

bool HasBreak(const QString& text) {
  for (QChar c : text) {
    if (c == u'\n' || c == u'\r') return true;
  }
  return false;
}

}  // namespace

QFont ToQFont(const Font& font) {
  QFont f(ResolveFamily(font.family));
  f.setPointSizeF(font.pointSize > 0 ? font.pointSize : 8.0);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  // Unhinted outlines scale linearly, so what was measured at the design resolution holds on paper
  // and on screen alike.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

namespace detail {

double MeasuredFont::LineWidthMM(const QString& line) {
  auto it = widths.constFind(line);
  if (it != widths.constEnd()) return *it;
  const double w = metrics->horizontalAdvance(line) * kMmPerDot;
  if (widths.size() > 200000) widths.clear();  // bound the cache on endless distinct texts
  widths.insert(line, w);
  return w;
}

MeasuredFont& Measured(const Font& font) {
  static std::vector<std::unique_ptr<MeasuredFont>> fonts;
  static MeasuredFont* last = nullptr;
  if (last && last->font == font) return *last;
  for (auto& f : fonts) {
    if (f->font == font) {
      last = f.get();
      return *f;
    }
  }
  auto m = std::make_unique<MeasuredFont>();
  m->font = font;
  m->qfont = QFont(ToQFont(font), &DesignDevice());
  m->metrics = std::make_unique<QFontMetricsF>(m->qfont, &DesignDevice());
  m->ascentMM = m->metrics->ascent() * kMmPerDot;
  m->descentMM = m->metrics->descent() * kMmPerDot;
  m->lineHeightMM = m->metrics->lineSpacing() * kMmPerDot;
  m->spaceMM = m->metrics->horizontalAdvance(QLatin1Char(' ')) * kMmPerDot;
  fonts.push_back(std::move(m));
  last = fonts.back().get();
  return *last;
}

}  // namespace detail

namespace TextMeasure {

double WidthMM(const Font& font, const QString& text) {
  detail::MeasuredFont& m = detail::Measured(font);
  if (!HasBreak(text)) return m.LineWidthMM(text);
  QStringList lines;
  SplitParagraphs(text, lines);
  double w = 0;
  for (const QString& l : lines) w = std::max(w, m.LineWidthMM(l));
  return w;
}

double LineHeightMM(const Font& font) {
  return detail::Measured(font).lineHeightMM;
}
double AscentMM(const Font& font) {
  return detail::Measured(font).ascentMM;
}

QStringList Lines(const Font& font, const QString& text, double innerWidthMM, bool wordWrap) {
  detail::MeasuredFont& m = detail::Measured(font);
  QStringList paragraphs;
  SplitParagraphs(text, paragraphs);
  if (!wordWrap) return paragraphs;
  // A small tolerance keeps a text that was measured to fit exactly from breaking on rounding.
  const double limit = innerWidthMM + 1e-6;
  QStringList out;
  for (const QString& para : paragraphs) {
    if (m.LineWidthMM(para) <= limit) {
      out.append(para);
      continue;
    }
    QString line;
    const QStringList words = para.split(QLatin1Char(' '));
    for (const QString& word : words) {
      QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (m.metrics->horizontalAdvance(candidate) * detail::kMmPerDot <= limit) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) {
        out.append(line);
        line.clear();
      }
      // The word alone: break it between characters when it is wider than the line.
      QString piece;
      for (QChar c : word) {
        QString next = piece + c;
        if (!piece.isEmpty() && m.metrics->horizontalAdvance(next) * detail::kMmPerDot > limit) {
          out.append(piece);
          piece = QString(c);
        } else {
          piece = next;
        }
      }
      line = piece;
    }
    out.append(line);
  }
  return out;
}

double ItemWidthMM(const TextStyle& style, const QString& text) {
  return WidthMM(style.font, text) + 2 * style.paddingXMM;
}

double ItemHeightMM(const TextStyle& style, const QString& text, double itemWidthMM) {
  const QStringList lines = Lines(style.font, text, itemWidthMM - 2 * style.paddingXMM, style.wordWrap);
  const detail::MeasuredFont& m = detail::Measured(style.font);
  const qsizetype n = std::max<qsizetype>(1, lines.size());
  return (n - 1) * m.lineHeightMM + m.ascentMM + m.descentMM + 2 * style.paddingYMM;
}

// ---- Fitting ----

namespace {

constexpr double kFitEps = 0.01;  // mm: a text measured to fit exactly keeps fitting after rounding
const QString kEllipsis = QStringLiteral("...");

double BlockHeightMM(const detail::MeasuredFont& m, qsizetype lines) {
  return (std::max<qsizetype>(lines, 1) - 1) * m.lineHeightMM + m.ascentMM + m.descentMM;
}

// The room the drawn lines may take, as the renderer places them: an aligned side keeps its padding,
// a centred text may use the whole box.
double DrawnRoomW(const TextStyle& s, const RectMM& r) {
  return (s.align & Qt::AlignHCenter) ? r.w : r.w - s.paddingXMM;
}
double DrawnRoomH(const TextStyle& s, const RectMM& r) {
  return (s.align & Qt::AlignVCenter) ? r.h : r.h - s.paddingYMM;
}

// Paragraphs broken at blanks to the width, words kept whole; false when a word alone is wider (it
// then stands on a line of its own).
bool WrapAtBlanks(detail::MeasuredFont& m, const QStringList& paragraphs, double width, QStringList& out) {
  bool whole = true;
  for (const QString& para : paragraphs) {
    if (m.LineWidthMM(para) <= width + kFitEps) {
      out.append(para);
      continue;
    }
    QString line;
    for (const QString& word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (line.isEmpty() || m.LineWidthMM(candidate) <= width + kFitEps) {
        line = candidate;
      } else {
        out.append(line);
        line = word;
      }
      if (m.LineWidthMM(word) > width + kFitEps) whole = false;
    }
    out.append(line);
  }
  return whole;
}

double Widest(detail::MeasuredFont& m, const QStringList& lines) {
  double w = 0;
  for (const QString& l : lines) w = std::max(w, m.LineWidthMM(l));
  return w;
}

// The line cut so that it and "..." take at most the width; `always` marks it as cut even when it fits
// (lines dropped after it).
QString Elide(detail::MeasuredFont& m, const QString& line, double width, bool always) {
  if (!always && m.LineWidthMM(line) <= width + kFitEps) return line;
  qsizetype lo = 0, hi = line.size();  // the longest prefix that fits lies in [lo, hi]
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (m.LineWidthMM(line.left(mid).trimmed() + kEllipsis) <= width + kFitEps) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return line.left(lo).trimmed() + kEllipsis;
}

}  // namespace

Font FittedText::FontOf(const TextStyle& style) const {
  Font f = style.font;
  f.pointSize = pointSize;
  return f;
}

QStringList FittedLines(const FittedText& fitted, const QString& text) {
  return fitted.oneLine ? QStringList{text} : fitted.lines;
}

FittedText Fit(const TextStyle& style, const RectMM& r, const QString& text) {
  FittedText out;
  out.pointSize = style.font.pointSize;
  if (text.isEmpty()) return out;
  detail::MeasuredFont& m = detail::Measured(style.font);
  const double roomW = DrawnRoomW(style, r) + kFitEps;
  const double roomH = DrawnRoomH(style, r) + kFitEps;
  const double innerW = r.w - 2 * style.paddingXMM;

  // As given: the usual case, one line that fits.
  const bool oneParagraph = !HasBreak(text);
  if (oneParagraph) {
    out.widestMM = m.LineWidthMM(text);
    if (out.widestMM <= roomW && BlockHeightMM(m, 1) <= roomH) return out;
    if (!style.clip && !style.wordWrap) return out;  // allowed to run past its box
  }
  QStringList paragraphs;
  SplitParagraphs(text, paragraphs);
  if (!oneParagraph || style.wordWrap) {
    const QStringList lines = style.wordWrap ? Lines(style.font, text, innerW, true) : paragraphs;
    const double widest = Widest(m, lines);
    if (!style.clip || (widest <= roomW && BlockHeightMM(m, lines.size()) <= roomH)) {
      out.oneLine = false;
      out.lines = lines;
      out.widestMM = widest;
      return out;
    }
  }

  // Smaller, in half points, down to the floor: on its own lines, else broken at blanks.
  out.changed = true;
  out.oneLine = false;
  const double fitW = std::max(0.0, innerW) + kFitEps;
  const double floorSize = std::min(kMinFitPointSize, style.font.pointSize);
  Font font = style.font;
  auto tryAt = [&](double size) {
    font.pointSize = size;
    detail::MeasuredFont& f = detail::Measured(font);
    const double widest = Widest(f, paragraphs);
    if (widest <= fitW && BlockHeightMM(f, paragraphs.size()) <= roomH) {
      out.pointSize = size;
      out.lines = paragraphs;
      out.widestMM = widest;
      return true;
    }
    if (BlockHeightMM(f, paragraphs.size() + 1) > roomH) return false;  // no room for another line
    QStringList wrapped;
    if (!WrapAtBlanks(f, paragraphs, fitW - kFitEps, wrapped) || BlockHeightMM(f, wrapped.size()) > roomH) return false;
    out.pointSize = size;
    out.lines = wrapped;
    out.widestMM = Widest(f, wrapped);
    return true;
  };
  for (double size = std::ceil(style.font.pointSize * 2 - 1e-9) / 2 - 0.5; size > floorSize + 1e-9; size -= 0.5) {
    if (tryAt(size)) return out;
  }
  if (tryAt(floorSize)) return out;

  // At the floor: as many lines as the box holds, the last one and any too wide cut and elided.
  font.pointSize = floorSize;
  detail::MeasuredFont& f = detail::Measured(font);
  QStringList lines;
  WrapAtBlanks(f, paragraphs, fitW - kFitEps, lines);
  qsizetype keep = 1;
  while (keep < lines.size() && BlockHeightMM(f, keep + 1) <= roomH) ++keep;
  const bool dropped = keep < lines.size();
  lines.resize(keep);
  for (qsizetype i = 0; i < lines.size(); ++i)
    lines[i] = Elide(f, lines[i], fitW - kFitEps, dropped && i + 1 == lines.size());
  out.pointSize = floorSize;
  out.lines = lines;
  out.widestMM = Widest(f, lines);
  return out;
}

}  // namespace TextMeasure
}  // namespace lwb::report
