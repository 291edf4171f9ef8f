/*
 * Paints report pages with QPainter for every kind of output. PageRenderer walks a page's items in
 * list order: it batches runs of lines, fills and frames boxes, and fits, aligns and draws texts
 * using font caches that last for one page. PdfBytes renders all pages through QPdfWriter and then
 * appends an incremental update that rewrites the PDF's document information; WritePdf stores
 * those bytes through a QSaveFile. RenderPageImage and SavePagePng paint one page onto a white
 * raster image, where glyphs are scaled to their widths on paper.
 */
#include "reportengine/Render.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "reportengine/FontCache.h"
#include "reportengine/TextMeasure.h"

namespace lwb::report {

namespace {

// Per-render state: device fonts per text style, the painter's current font and pen.
class PageRenderer {
 public:
  PageRenderer(QPainter& painter, double dpm)
      : p_(painter),
        dpm_(dpm),
        // Raster devices (pictures, the preview) set fonts in whole pixels, which makes texts a few
        // per cent wider or narrower than on paper; their glyphs are scaled back to the paper's size
        // so that a text fits its box as it does in the PDF.
        matchPaper_(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster) {}

  // Items are painted in list order, so a later item covers an earlier one where they overlap.
  void Render(const Page& page) {
    const auto& items = page.Items();
    const size_t n = items.size();
    for (size_t i = 0; i < n;) {
      const Item& item = items[i];
      if (item.kind == ItemKind::Line) {
        // Consecutive lines with one pen go out in one call.
        size_t j = i;
        lines_.clear();
        // A run is grouped by the shape pointer, not by equal pen values. Each line goes from its
        // rect's top-left to its bottom-right corner, so a rect of zero height gives a horizontal
        // line.
        while (j < n && items[j].kind == ItemKind::Line && items[j].shape == item.shape) {
          const RectMM& r = items[j].rect;
          lines_.append(QLineF(r.x * dpm_, r.y * dpm_, r.Right() * dpm_, r.Bottom() * dpm_));
          ++j;
        }
        SetPen(*item.shape);
        p_.drawLines(lines_);
        i = j;
        continue;
      }
      if (item.kind == ItemKind::Box) {
        DrawBox(item.rect, *item.shape);
      } else {
        DrawText(item);
      }
      ++i;
    }
  }

 private:
  // What a text style draws with: its measurements, the device font, a 1-based id into the font
  // tables (0 meaning none), and the glyph scale.
  struct StyleSlot {
    detail::MeasuredFont* measured = nullptr;
    QFont deviceFont;
    int fontId = 0;
    double scale = 1.0;  // device glyphs to the paper's size
  };

  QRectF Dev(const RectMM& r) const { return QRectF(r.x * dpm_, r.y * dpm_, r.w * dpm_, r.h * dpm_); }

  void SetPen(const ShapeStyle& s) {
    QPen pen(s.penColor);
    pen.setWidthF(std::max(0.0, s.penWidthMM) * dpm_);
    pen.setCapStyle(Qt::SquareCap);
    p_.setPen(pen);
    // DrawText sets its pen from a cached colour. Any line or frame pen replaces that pen, so the
    // cache is marked stale here.
    penColorValid_ = false;
  }

  void DrawFrame(const RectMM& r, uint8_t sides, double widthMM, const QColor& color) {
    if (sides == kNoSides || widthMM <= 0) return;
    ShapeStyle s;
    s.penWidthMM = widthMM;
    s.penColor = color;
    SetPen(s);
    const QRectF d = Dev(r);
    // All four sides go out as one rectangle with no brush, so a fill painted just before it stays
    // visible.
    if (sides == kAllSides) {
      p_.setBrush(Qt::NoBrush);
      p_.drawRect(d);
      return;
    }
    if (sides & kLeft) p_.drawLine(d.topLeft(), d.bottomLeft());
    if (sides & kTop) p_.drawLine(d.topLeft(), d.topRight());
    if (sides & kRight) p_.drawLine(d.topRight(), d.bottomRight());
    if (sides & kBottom) p_.drawLine(d.bottomLeft(), d.bottomRight());
  }

  void DrawBox(const RectMM& r, const ShapeStyle& s) {
    if (s.fill.isValid()) p_.fillRect(Dev(r), s.fill);
    DrawFrame(r, s.frameSides, s.penWidthMM, s.penColor);
  }

  // Slots are cached by style pointer, so a style met again skips the search of the font list.
  StyleSlot& Slot(const TextStyle* style) {
    auto it = slots_.find(style);
    if (it != slots_.end()) return it->second;
    return slots_.emplace(style, FontSlot(style->font)).first->second;
  }

  // One device font per report font.
  StyleSlot FontSlot(const Font& font) {
    StyleSlot slot;
    slot.measured = &detail::Measured(font);
    // Fonts are compared by value, so styles that share a font share one device font, scale and
    // id. The currentFont_ check then skips setFont between them.
    for (size_t k = 0; k < fontKeys_.size(); ++k) {
      if (fontKeys_[k] == font) {
        slot.fontId = static_cast<int>(k) + 1;
        slot.deviceFont = deviceFonts_[k];
      }
    }
    if (slot.fontId == 0) {
      fontKeys_.push_back(font);
      // The device font is built for the painter's device, so its pixel size follows that device's
      // resolution.
      deviceFonts_.push_back(QFont(ToQFont(font), p_.device()));
      // Only raster devices get a measured scale; PDF writers and printers keep 1.0.
      fontScales_.push_back(matchPaper_ ? PaperScale(*slot.measured, deviceFonts_.back()) : 1.0);
      slot.fontId = static_cast<int>(fontKeys_.size());
      slot.deviceFont = deviceFonts_.back();
    }
    slot.scale = fontScales_[static_cast<size_t>(slot.fontId - 1)];
    return slot;
  }

  // How much the device's glyphs must be scaled to take the paper's width (outlines are unhinted, so
  // one factor holds for every text of the font).
  double PaperScale(detail::MeasuredFont& m, const QFont& deviceFont) {
    static const QString sample = QStringLiteral("The quick brown fox 0123456789 (s/n# ABCDEFGHIJKLMNOPQRSTUVWXYZ)");
    const double device = QFontMetricsF(deviceFont, p_.device()).horizontalAdvance(sample);
    const double paper = m.LineWidthMM(sample) * dpm_;
    if (device <= 0 || paper <= 0) return 1.0;
    // For example, a sample 100 mm wide on paper at 4 dots/mm is 400 dots; if the device font
    // draws it 390 dots wide, its glyphs are scaled by about 1.026.
    const double scale = paper / device;
    // A difference under 0.1% counts as none, so DrawText uses its plain drawText path with no
    // transform.
    return std::abs(scale - 1) < 1e-3 ? 1.0 : scale;
  }

  void DrawText(const Item& item) {
    const TextStyle& s = *item.style;
    const RectMM& r = item.rect;
    if (s.fill.isValid()) p_.fillRect(Dev(r), s.fill);
    if (s.frameSides != kNoSides) DrawFrame(r, s.frameSides, s.frameWidthMM, s.frameColor);
    // Fill and frame are still drawn for an empty text.
    if (item.text.isEmpty()) return;
    // The text as it fits its box: smaller, broken anew or elided when it does not fit as given.
    const TextMeasure::FittedText fit = TextMeasure::Fit(s, r, item.text);
    StyleSlot fitted;
    // A fitted font differs from the style's font, so it gets a slot that is not cached per style.
    // FontSlot still reuses a device font already made for an equal font.
    if (fit.changed) fitted = FontSlot(fit.FontOf(s));
    const StyleSlot& slot = fit.changed ? fitted : Slot(&s);
    detail::MeasuredFont& m = *slot.measured;
    const int h = s.align & Qt::AlignHorizontal_Mask;
    const int v = s.align & Qt::AlignVertical_Mask;
    const QString* lines = fit.oneLine ? &item.text : fit.lines.constData();
    const qsizetype count = fit.oneLine ? 1 : fit.lines.size();
    const double widest = fit.widestMM;
    // For example, 3 lines with a line height of 5 mm, ascent 3.5 and descent 1 make a block 10 +
    // 4.5 = 14.5 mm tall.
    const double blockH = (count - 1) * m.lineHeightMM + m.ascentMM + m.descentMM;
    double top;
    // Bottom and top alignment keep the vertical padding, but centring uses the whole box height.
    if (v & Qt::AlignBottom) {
      top = r.Bottom() - s.paddingYMM - blockH;
    } else if (v & Qt::AlignVCenter) {
      top = r.y + (r.h - blockH) / 2;
    } else {
      top = r.y + s.paddingYMM;
    }
    // Only a text too tall for its box even at the smallest size still needs cutting at the box.
    const double roomW = (h & Qt::AlignHCenter) ? r.w : r.w - s.paddingXMM;
    // The 0.01 mm tolerance stops measuring rounding from turning on the clip for text that fits.
    const bool clip = s.clip && (widest > roomW + 0.01 || top < r.y - 0.01 || top + blockH > r.Bottom() + 0.01);
    if (clip) {
      // The clip is saved so it can be removed after this text only.
      p_.save();
      // On pixels the clip takes every pixel the box touches, as a rectangle clip rounds otherwise
      // and would cut the antialiased edge of a glyph that paper shows inside the box.
      p_.setClipRect(matchPaper_ ? QRectF(Dev(r).toAlignedRect()) : Dev(r), Qt::IntersectClip);
    }
    if (currentFont_ != slot.fontId) {
      p_.setFont(slot.deviceFont);
      currentFont_ = slot.fontId;
    }
    if (!penColorValid_ || penColor_ != s.color) {
      p_.setPen(s.color);
      penColor_ = s.color;
      penColorValid_ = true;
    }
    for (qsizetype i = 0; i < count; ++i) {
      const QString& line = lines[i];
      double x = r.x + s.paddingXMM;
      if (h & (Qt::AlignRight | Qt::AlignHCenter)) {
        // A single line's width is already known from the fit; broken lines are measured one by
        // one.
        const double w = fit.oneLine ? widest : m.LineWidthMM(line);
        // Centring ignores padding. For example, a 20 mm line in a 50 mm box at x = 10 starts at
        // 10 + 15 = 25 mm.
        x = (h & Qt::AlignRight) ? r.Right() - s.paddingXMM - w : r.x + (r.w - w) / 2;
      }
      const double baseline = top + m.ascentMM + i * m.lineHeightMM;
      if (slot.scale == 1.0) {
        p_.drawText(QPointF(x * dpm_, baseline * dpm_), line);
      } else {
        // Scaling about the baseline point keeps the text's start and baseline where unscaled text
        // would sit. The kept transform is put back before the next line.
        const QTransform kept = p_.transform();
        p_.translate(x * dpm_, baseline * dpm_);
        p_.scale(slot.scale, slot.scale);
        p_.drawText(QPointF(0, 0), line);
        p_.setTransform(kept);
      }
    }
    if (clip) {
      p_.restore();
      // restore() brings back the font and pen from before save(), so both caches are reset to
      // force setting them again.
      currentFont_ = 0;
      penColorValid_ = false;
    }
  }

  QPainter& p_;
  double dpm_;
  std::unordered_map<const TextStyle*, StyleSlot> slots_;
  std::vector<Font> fontKeys_;
  std::vector<QFont> deviceFonts_;
  std::vector<double> fontScales_;
  bool matchPaper_;
  int currentFont_ = 0;
  QColor penColor_;
  bool penColorValid_ = false;
  QList<QLineF> lines_;
};

QByteArray XmlEscape(const QString& s) {
  // toHtmlEscaped escapes <, >, & and the double quote, which is enough for XML element text.
  return s.toHtmlEscaped().toUtf8();
}

// Builds an XMP packet holding the title, author, subject, creator tool and producer, each
// escaped. Title and subject are given as language-default alternatives.
QByteArray Xmp(const Document& d, const QString& producer) {
  QByteArray x;
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
  x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
  x += "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
  x += "   <dc:format>application/pdf</dc:format>\n";
  x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(d.title) +
       "</rdf:li></rdf:Alt></dc:title>\n";
  x += "   <dc:creator><rdf:Seq><rdf:li>" + XmlEscape(d.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
  x += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(d.subject) +
       "</rdf:li></rdf:Alt></dc:description>\n";
  x += "   <xmp:CreatorTool>" + XmlEscape(d.creator) + "</xmp:CreatorTool>\n";
  x += "   <pdf:Producer>" + XmlEscape(producer) + "</pdf:Producer>\n";
  x += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return x;
}

// A PDF text string: UTF-16BE with its byte-order mark, in hex.
QByteArray PdfString(const QString& s) {
  QByteArray out = "<FEFF";
  // Adding 0x10000 and keeping the last four hex digits zero-pads each UTF-16 unit. For example,
  // 'A' (0x41) becomes 0x10041, which gives "0041".
  for (QChar c : s) out += QByteArray::number(c.unicode() + 0x10000, 16).right(4).toUpper();
  out += ">";
  return out;
}

// The writer of our toolkit version sets only title and creator in the document information; author
// and subject go in through an incremental update that replaces the information dictionary.
bool AddInfoUpdate(QByteArray& pdf, const Document& d, const QString& producer) {
  // Only the newest trailer and startxref are read. If any needed piece is missing, the function
  // returns false before touching the bytes.
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  const qsizetype startAt = pdf.lastIndexOf("startxref");
  if (trailerAt < 0 || startAt < trailerAt) return false;
  const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
  static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
  static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
  static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
  static const QRegularExpression startRe(QStringLiteral("startxref\\s+(\\d+)"));
  const auto size = sizeRe.match(trailer);
  const auto info = infoRe.match(trailer);
  const auto root = rootRe.match(trailer);
  const auto start = startRe.match(QString::fromLatin1(pdf.mid(startAt, 64)));
  if (!size.hasMatch() || !root.hasMatch() || !start.hasMatch()) return false;
  int infoObj = 0;
  int size_n = size.captured(1).toInt();
  // An existing information object of generation 0 is replaced under its own number. Otherwise a
  // new object takes the number /Size, and /Size grows by one; for example, Size 12 gives object
  // 12 and Size 13.
  if (info.hasMatch() && info.captured(2).toInt() == 0) {
    infoObj = info.captured(1).toInt();
  } else {
    infoObj = size_n++;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const int offsetMin = now.offsetFromUtc() / 60;
  // A PDF date with the UTC offset as HH'mm'. For example, an offset of -300 minutes gives
  // -05'00'.
  const QString date = QStringLiteral("D:%1%2%3'%4'")
                           .arg(now.toString(QStringLiteral("yyyyMMddHHmmss")))
                           .arg(offsetMin < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(std::abs(offsetMin) / 60, 2, 10, QLatin1Char('0'))
                           .arg(std::abs(offsetMin) % 60, 2, 10, QLatin1Char('0'));
  // The appended object must start on a line of its own.
  if (!pdf.endsWith('\n')) pdf += '\n';
  const qsizetype objAt = pdf.size();
  pdf += QByteArray::number(infoObj) + " 0 obj\n<<\n/Title " + PdfString(d.title) + "\n/Author " +
         PdfString(d.author) + "\n/Subject " + PdfString(d.subject) + "\n/Creator " + PdfString(d.creator) +
         "\n/Producer " + PdfString(producer) + "\n/CreationDate (" + date.toLatin1() + ")\n>>\nendobj\n";
  const qsizetype xrefAt = pdf.size();
  // The new cross-reference section has the required free entry for object 0 and one in-use entry,
  // with a 10-digit byte offset, pointing at the new information object.
  pdf += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(infoObj) + " 1\n" +
         QByteArray::number(objAt).rightJustified(10, '0') + " 00000 n \n";
  // /Prev links to the earlier cross-reference, so readers still find every other object. /Info
  // now names the new dictionary.
  pdf += "trailer\n<<\n/Size " + QByteArray::number(size_n) + "\n/Root " + root.captured(1).toLatin1() + " " +
         root.captured(2).toLatin1() + " R\n/Info " + QByteArray::number(infoObj) + " 0 R\n/Prev " +
         start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
  return true;
}

}  // namespace

QPageLayout PageLayoutOf(const PageSetup& s) {
  // FuzzyMatch lets sizes close to a standard paper be treated as that paper, such as Letter.
  const QPageSize size(QSizeF(s.paperWidthMM, s.paperHeightMM), QPageSize::Millimeter, QString(),
                       QPageSize::FuzzyMatch);
  return QPageLayout(size, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void RenderPage(QPainter& painter, const Page& page, double dotsPerMM) {
  PageRenderer r(painter, dotsPerMM);
  r.Render(page);
}

QByteArray PdfBytes(const Document& document) {
  if (document.PageCount() == 0) return {};
  // The producer names the Qt version the code was built with.
  const QString producer = QStringLiteral("Qt " QT_VERSION_STR);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // The writer's resolution equals the dpm used for painting, so device fonts are sized as the
    // layout measured them.
    writer.setResolution(static_cast<int>(detail::kDesignDpi));
    writer.setTitle(document.title);
    writer.setCreator(document.creator);
    writer.setDocumentXmpMetadata(Xmp(document, producer));
    writer.setPageLayout(PageLayoutOf(document.PageAt(0).Setup()));
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    const double dpm = detail::kDesignDpi / 25.4;
    for (int i = 0; i < document.PageCount(); ++i) {
      const Page& page = document.PageAt(i);
      if (i > 0) {
        writer.setPageLayout(PageLayoutOf(page.Setup()));
        writer.newPage();
      }
      RenderPage(painter, page, dpm);
    }
    painter.end();
  }
  QByteArray pdf = buffer.data();
  // If the update cannot be added, the PDF is returned as the writer made it.
  AddInfoUpdate(pdf, document, producer);
  return pdf;
}

bool WritePdf(const Document& document, const QString& path, QString* error) {
  if (document.PageCount() == 0) {
    if (error) *error = QStringLiteral("The report has no pages.");
    return false;
  }
  const QByteArray pdf = PdfBytes(document);
  if (pdf.isEmpty()) {
    if (error) *error = QStringLiteral("The PDF could not be made.");
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
  // write leaves any old file untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QImage RenderPageImage(const Document& document, int pageIndex, double dpi) {
  if (pageIndex < 0 || pageIndex >= document.PageCount() || dpi <= 0) return {};
  const Page& page = document.PageAt(pageIndex);
  const double dpm = dpi / 25.4;
  // Sizes are rounded to whole pixels. For example, A4 at 100 dpi (3.937 dots/mm) gives 827 by
  // 1169 pixels.
  QImage image(static_cast<int>(std::lround(page.Setup().WidthMM() * dpm)),
               static_cast<int>(std::lround(page.Setup().HeightMM() * dpm)), QImage::Format_RGB32);
  // The image's own resolution is set to the dpi because device fonts take their size from it; 100
  // dpi gives 3937 dots per metre.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  QPainter painter(&image);
  // A raster painter makes the renderer scale glyphs to their paper widths, and antialiasing
  // smooths both shapes and text.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  RenderPage(painter, page, dpm);
  painter.end();
  return image;
}

bool SavePagePng(const Document& document, int pageIndex, const QString& path, double dpi, QString* error) {
  const QImage image = RenderPageImage(document, pageIndex, dpi);
  // Any null image is reported as a missing page.
  if (image.isNull()) {
    if (error) *error = QStringLiteral("There is no page %1.").arg(pageIndex + 1);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace lwb::report
