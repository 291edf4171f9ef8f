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

}  // namespace TextMeasure
}  // namespace lwb::report
