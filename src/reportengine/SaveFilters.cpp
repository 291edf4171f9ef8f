/*
 * Writes a prepared Document as text for other programs: each page's text items become a grid of
 * rows and columns, and the grids are written page after page as semicolon-separated CSV, one HTML
 * table per page, a spreadsheet XML workbook or an XLSX package. PageGrid builds a grid by
 * clustering the items' top and left positions and joining texts that land in one cell; Grids
 * collects one grid per page. The XLSX package is a ZIP of stored entries built here. SaveDocument
 * chooses the writer, passes PDF and report files to their own writers, and writes through
 * QSaveFile.
 */
#include "reportengine/SaveFilters.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/BinaryIO.h"
#include "reportengine/Render.h"
#include "reportengine/ReportFile.h"

namespace lwb::report {

namespace {

// Positions within this distance (mm) count as one row or one column.
constexpr double kTolerance = 0.5;

// A sorted value starts a new cluster when it lies more than kTolerance past the current cluster's
// first value, not past the previous value. Example: 10.0, 10.3, 20.0, 20.2 give starts 10.0 and
// 20.0. An empty input gives no starts.
std::vector<double> Clusters(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> starts;
  for (double v : values) {
    if (starts.empty() || v - starts.back() > kTolerance) starts.push_back(v);
  }
  return starts;
}

size_t IndexOf(const std::vector<double>& starts, double v) {
  // upper_bound finds the first start above v + kTolerance, and the one before it is the cluster
  // taken. Example: starts {10.0, 20.0} and v = 10.3 search for 10.8, land at index 1 and take 0.
  // The max with 0 keeps the result at 0 when no start qualifies.
  auto it = std::upper_bound(starts.begin(), starts.end(), v + kTolerance);
  return static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - starts.begin()) - 1));
}

QString Joined(const QString& a, const QString& b) {
  // Texts that share a cell are joined with one space, in the order the page holds the items.
  return a.isEmpty() ? b : a + QLatin1Char(' ') + b;
}

// Texts of a document in the order they are written out: the grids of all pages, one after another.
std::vector<TextGrid> Grids(const Document& d) {
  std::vector<TextGrid> grids;
  for (int p = 0; p < d.PageCount(); ++p) grids.push_back(PageGrid(d.PageAt(p)));
  return grids;
}

// Line breaks inside one cell as "\n".
QString OneBreak(const QString& s) {
  QString t = s;
  // CRLF is replaced first, so it becomes one break rather than two.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

QString CsvField(const QString& s) {
  const QString t = OneBreak(s);
  // A field stays bare unless it holds the ';' separator, a quote or a break, or begins or ends in
  // whitespace; He said "hi" becomes "He said ""hi""".
  if (!t.contains(QLatin1Char(';')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n')) &&
      t.trimmed() == t) {
    return t;
  }
  QString q = t;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Characters XML 1.0 allows, escaped.
QString XmlText(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : OneBreak(s)) {
    const char16_t u = c.unicode();
    // Control characters other than tab and newline, and U+FFFE and U+FFFF, are dropped as XML 1.0
    // forbids them; OneBreak has already turned carriage returns into newlines.
    if (u < 0x20 && u != u'\t' && u != u'\n') continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    switch (u) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A plain decimal number that a spreadsheet may keep as a number without changing how it reads.
bool IsPlainNumber(const QString& s) {
  // Accepts an optional minus, ASCII digits without a leading zero and an optional fraction of at
  // least one digit, in at most 15 characters. "12", "0.5" and "-3.25" pass; "007", "1.", ".5",
  // "1e3", "+4" and "1,000" stay text.
  if (s.isEmpty() || s.size() > 15) return false;
  qsizetype i = 0;
  if (s[0] == u'-') ++i;
  const qsizetype digitsStart = i;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
  const qsizetype intDigits = i - digitsStart;
  if (intDigits == 0) return false;
  if (intDigits > 1 && s[digitsStart] == u'0') return false;  // leading zeros are text
  if (i == s.size()) return true;
  if (s[i] != u'.') return false;
  ++i;
  const qsizetype frac = i;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
  return i == s.size() && i > frac;
}

QString ColumnName(size_t index) {
  QString name;
  // Bijective base 26: subtracting 1 before each step makes 'A' stand for 1, not 0. Example: index
  // 27 gives n = 28, rem 1 → "B", then n = 1, rem 0 → "AB"; 25 gives "Z" and 26 "AA".
  size_t n = index + 1;
  while (n > 0) {
    const size_t rem = (n - 1) % 26;
    name.prepend(QChar(static_cast<char16_t>(u'A' + rem)));
    n = (n - 1) / 26;
  }
  return name;
}

// ---- a small ZIP writer (entries stored, which every reader takes) ----

uint32_t Crc32(const QByteArray& data) {
  return platform::Crc32(std::span(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())));
}

// Little-endian, low byte first, as ZIP fields are stored.
void Put16(QByteArray& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(QByteArray& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Each entry gets a local header, its name and its bytes, plus a central directory record holding
// that header's offset; the end record gives the entry count and the directory's size and offset.
// Method 0 stores data uncompressed, so both size fields equal data.size(). Sizes and offsets are
// 32-bit and counts 16-bit, with no ZIP64 records.
QByteArray Zip(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
  QByteArray out;
  QByteArray central;
  const uint32_t dosTime = 0;
  const uint32_t dosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  for (const auto& [name, data] : entries) {
    const uint32_t crc = Crc32(data);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0x0800);  // names in UTF-8
    Put16(out, 0);       // stored
    Put16(out, dosTime);
    Put16(out, dosDate);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(data.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);
    out += name;
    out += data;

    // Same fields as the local header, preceded by version made by, then zero extra, comment, disk
    // and attribute fields and the local header's offset.
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0x0800);
    Put16(central, 0);
    Put16(central, dosTime);
    Put16(central, dosDate);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(data.size()));
    Put32(central, static_cast<uint32_t>(data.size()));
    Put16(central, static_cast<uint32_t>(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  const uint32_t centralAt = static_cast<uint32_t>(out.size());
  out += central;
  // End of central directory: disk numbers 0, entry counts for this disk and in total, the
  // directory's size and offset, no comment.
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralAt);
  Put16(out, 0);
  return out;
}

}  // namespace

TextGrid PageGrid(const Page& page) {
  std::vector<const Item*> texts;
  std::vector<double> tops;
  std::vector<double> lefts;
  for (const Item& item : page.Items()) {
    // Only non-empty texts count; lines, boxes and empty texts neither fill a cell nor create a
    // row or column, so a page without texts gives an empty grid.
    if (item.kind != ItemKind::Text || item.text.isEmpty()) continue;
    texts.push_back(&item);
    tops.push_back(item.rect.y);
    lefts.push_back(item.rect.x);
  }
  const std::vector<double> rows = Clusters(tops);
  const std::vector<double> cols = Clusters(lefts);
  TextGrid grid(rows.size(), std::vector<QString>(cols.size()));
  for (const Item* item : texts) {
    // The cell is chosen by the text's top-left corner alone; a text spanning several columns sits
    // in the first.
    QString& cell = grid[IndexOf(rows, item->rect.y)][IndexOf(cols, item->rect.x)];
    cell = Joined(cell, item->text);
  }
  return grid;
}

QByteArray CsvBytes(const Document& document) {
  QString out;
  // Rows of all pages follow one another with no separator, and rows from different pages can have
  // different numbers of fields.
  for (const TextGrid& grid : Grids(document)) {
    for (const auto& row : grid) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c > 0) out += QLatin1Char(';');
        out += CsvField(row[c]);
      }
      out += QLatin1String("\r\n");
    }
  }
  return out.toUtf8();
}

QByteArray HtmlBytes(const Document& document) {
  QString out =
      QStringLiteral(
          "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
          "<style>table{border-collapse:collapse;margin-bottom:2em}td{border:1px solid #999;padding:1px 4px;"
          "font-family:Arial,sans-serif;font-size:8pt;white-space:pre}</style>\n</head>\n<body>\n")
          .arg(XmlText(document.title));
  int page = 0;
  for (const TextGrid& grid : Grids(document)) {
    out += QStringLiteral("<table id=\"page%1\">\n").arg(++page);
    for (const auto& row : grid) {
      out += QLatin1String("<tr>");
      for (const QString& cell : row) {
        QString t = XmlText(cell);
        // Escaping before inserting <br> keeps the tags themselves from being escaped.
        t.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        out += QLatin1String("<td>") + t + QLatin1String("</td>");
      }
      out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("</table>\n");
  }
  out += QLatin1String("</body>\n</html>\n");
  return out.toUtf8();
}

QByteArray ExcelXmlBytes(const Document& document) {
  QString out = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      "<Worksheet ss:Name=\"Report\">\n<Table>\n");
  // One worksheet holds the rows of all pages, stacked.
  for (const TextGrid& grid : Grids(document)) {
    for (const auto& row : grid) {
      out += QLatin1String("<Row>");
      for (const QString& cell : row) {
        if (cell.isEmpty()) {
          // Empty cells are still written, since cells without an index fill the next column in
          // turn and skipping one would shift later cells left.
          out += QLatin1String("<Cell/>");
        } else {
          out += QStringLiteral("<Cell><Data ss:Type=\"%1\">%2</Data></Cell>")
                     .arg(IsPlainNumber(cell) ? QStringLiteral("Number") : QStringLiteral("String"),
                          XmlText(cell));
        }
      }
      out += QLatin1String("</Row>\n");
    }
  }
  out += QLatin1String("</Table>\n</Worksheet>\n</Workbook>\n");
  return out.toUtf8();
}

QByteArray XlsxBytes(const Document& document) {
  QString sheet = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
  // r is the 1-based sheet row and keeps counting across pages, so each page starts below the
  // previous one.
  size_t r = 0;
  for (const TextGrid& grid : Grids(document)) {
    for (const auto& row : grid) {
      ++r;
      sheet += QStringLiteral("<row r=\"%1\">").arg(r);
      for (size_t c = 0; c < row.size(); ++c) {
        const QString& cell = row[c];
        // Empty cells can be skipped because each written cell carries its own reference, e.g.
        // "C5" for c = 2 and r = 5.
        if (cell.isEmpty()) continue;
        const QString ref = ColumnName(c) + QString::number(r);
        if (IsPlainNumber(cell)) {
          sheet += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell);
        } else {
          // xml:space="preserve" keeps leading and trailing spaces of the text.
          sheet += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
                       .arg(ref, XmlText(cell));
        }
      }
      sheet += QLatin1String("</row>");
    }
  }
  sheet += QLatin1String("</sheetData></worksheet>");
  const QByteArray contentTypes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "</Types>";
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  const QByteArray workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const QByteArray workbookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  // Content types, the root relationship to the workbook, the workbook naming one sheet, and the
  // workbook's relationship to that sheet's XML.
  return Zip({{"[Content_Types].xml", contentTypes},
              {"_rels/.rels", rels},
              {"xl/workbook.xml", workbook},
              {"xl/_rels/workbook.xml.rels", workbookRels},
              {"xl/worksheets/sheet1.xml", sheet.toUtf8()}});
}

SaveFormat FormatForFileName(const QString& path) {
  // The suffix is compared in lower case, so "Report.CSV" gives Csv; an unknown or missing suffix
  // falls back to Pdf.
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("csv")) return SaveFormat::Csv;
  if (ext == QLatin1String("htm") || ext == QLatin1String("html")) return SaveFormat::Html;
  if (ext == QLatin1String("xlsx")) return SaveFormat::Xlsx;
  if (ext == QLatin1String("xml")) return SaveFormat::ExcelXml;
  if (ext == kReportFileSuffix) return SaveFormat::Report;
  return SaveFormat::Pdf;
}

bool SaveDocument(const Document& document, const QString& path, SaveFormat format, QString* error) {
  // PDF and report files go to their own writers before the empty-document check, which covers
  // only the four grid formats.
  if (format == SaveFormat::Pdf) return WritePdf(document, path, error);
  if (format == SaveFormat::Report) return WriteReportFile(document, path, error);
  if (document.PageCount() == 0) {
    if (error) *error = QStringLiteral("The report has no pages.");
    return false;
  }
  QByteArray data;
  switch (format) {
    case SaveFormat::Csv:
      data = CsvBytes(document);
      break;
    case SaveFormat::Html:
      data = HtmlBytes(document);
      break;
    case SaveFormat::Xlsx:
      data = XlsxBytes(document);
      break;
    case SaveFormat::ExcelXml:
      data = ExcelXmlBytes(document);
      break;
    case SaveFormat::Pdf:
    case SaveFormat::Report:
      break;
  }
  // QSaveFile replaces the file at path only on commit, so a failed open, short write or commit
  // leaves any existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace lwb::report
