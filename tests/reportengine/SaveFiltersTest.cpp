// The preview's saving filters: every format read back holds the cells of the text dump.
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using SaveFiltersTest = ReportTest;

// A table over two pages with the awkward characters of each format in its cells.
Document TwoPageTable() {
  // Seventy rows under a repeated page header must break over two pages. The cells hold ';' and
  // '"' for CSV, CR LF for every format, '<&>' for HTML and XML, and "007" and "12.5" to check how
  // values are typed as strings or numbers.
  Document doc;
  doc.title = QStringLiteral("Tables & <more>");
  ReportBuilder b(doc, PageSetup::Letter(false));
  Band title(10);
  title.AddText({0, 0, 100, 6}, QStringLiteral("Daily Vehicle Volume Report"), TextStyle{});
  // Setting the header as the page header repeats it on every page, which is why the title appears
  // twice in the dump.
  b.SetPageHeader(title);
  CrossTab t = NumberedTable(70, 4);
  t.SetCell(0, 0, QStringLiteral("a;b"));
  t.SetCell(0, 1, QStringLiteral("say \"x\""));
  t.SetCell(0, 2, QStringLiteral("two\r\nlines"));
  t.SetCell(0, 3, QStringLiteral("<&>"));
  t.SetCell(1, 0, QStringLiteral("007"));
  t.SetCell(1, 1, QStringLiteral("12.5"));
  b.AddTable(t);
  b.Finish();
  return doc;
}

QString Unescape(QString s) {
  s.replace(QLatin1String("\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\r"), QLatin1String("\r"));
  s.replace(QLatin1String("\\\""), QLatin1String("\""));
  s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  return s;
}

// Texts of the dump, line breaks as "\n", sorted.
QStringList DumpCells(const Document& d) {
  QStringList cells;
  for (const QString& line : TextDump(d, false).split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("text: \""))) continue;
    // The prefix `text: "` is 7 characters, and the closing quote is dropped as well. For `text:
    // "a;b"` (11 characters), mid(7, 3) gives "a;b".
    QString t = Unescape(line.mid(7, line.size() - 8));
    // CR LF is folded to LF so that cell texts compare the same whichever line break a format
    // writes.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cells << t;
  }
  cells.sort();
  return cells;
}

QString XmlUnescape(QString s) {
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  // "&amp;" is replaced last, so "&amp;lt;" becomes the literal "&lt;" and not "<".
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return s;
}

QStringList Matches(const QString& text, const QString& pattern) {
  QStringList out;
  // DotMatchesEverything lets a lazy capture span cells that contain line breaks.
  QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
  for (auto it = re.globalMatch(text); it.hasNext();) {
    const QString v = XmlUnescape(it.next().captured(1));
    // Empty captures are dropped and the result is sorted, so cells are compared as a multiset
    // regardless of order or blank padding.
    if (!v.isEmpty()) out << v;
  }
  out.sort();
  return out;
}

// Semicolon-separated fields with quotes, rows ending in CR LF.
std::vector<QStringList> ParseCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one literal quote and both characters are
      // consumed.
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += c;
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u';') {
      row << field;
      field.clear();
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      row << field;
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // A final row that does not end in CR LF is not added.
  return rows;
}

TEST_F(SaveFiltersTest, EveryFormatHoldsTheCellsOfTheTextDump) {
  const Document doc = TwoPageTable();
  ASSERT_EQ(doc.PageCount(), 2);
  const QStringList expected = DumpCells(doc);
  ASSERT_EQ(expected.count(QStringLiteral("Daily Vehicle Volume Report")), 2);

  QString error;
  for (SaveFormat f : {SaveFormat::Csv, SaveFormat::Html, SaveFormat::Xlsx, SaveFormat::ExcelXml}) {
    // Each file is named by the format's integer value, so the format comes only from the argument
    // and never from the extension.
    const QString path = Path(QStringLiteral("table.%1").arg(static_cast<int>(f)));
    ASSERT_TRUE(SaveDocument(doc, path, f, &error)) << error.toStdString();
  }
  // If the open fails, only a non-fatal expectation fails, and the parsers then get an empty
  // string.
  auto read = [&](SaveFormat f) {
    QFile file(Path(QStringLiteral("table.%1").arg(static_cast<int>(f))));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
  };

  // CSV: rows of the grid; the first page starts with its title, then the header row.
  const std::vector<QStringList> csv = ParseCsv(read(SaveFormat::Csv));
  QStringList csvCells;
  for (const QStringList& row : csv) {
    for (const QString& c : row) {
      if (!c.isEmpty()) csvCells << c;
    }
  }
  csvCells.sort();
  EXPECT_EQ(csvCells, expected);
  ASSERT_GE(csv.size(), 3u);
  // Row 0 holds the page title. Row 1 is the header row, led by the table's corner text.
  EXPECT_EQ(csv[1], QStringList({"Start\nTime", "H0", "H1", "H2", "H3"}));
  EXPECT_EQ(csv[2], QStringList({"R0", "a;b", "say \"x\"", "two\nlines", "<&>"}));

  QString html = read(SaveFormat::Html);
  html.replace(QLatin1String("<br>"), QLatin1String("\n"));
  EXPECT_EQ(Matches(html, QStringLiteral("<td>(.*?)</td>")), expected);
  // One table per page, so two in all.
  EXPECT_EQ(html.count(QLatin1String("<table")), 2);

  const QString xml = read(SaveFormat::ExcelXml);
  EXPECT_EQ(Matches(xml, QStringLiteral("<Data ss:Type=\"\\w+\">(.*?)</Data>")), expected);
  EXPECT_TRUE(xml.contains(QStringLiteral("<Data ss:Type=\"Number\">12.5</Data>")));
  // The number is typed Number, while "007" stays a String so its leading zeros survive.
  EXPECT_TRUE(xml.contains(QStringLiteral("<Data ss:Type=\"String\">007</Data>")));

  // XLSX, read with an independent ZIP reader.
  const QString sheet =
      RunTool(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                              "assert z.testzip() is None; "
                              "assert '[Content_Types].xml' in z.namelist(); "
                              "sys.stdout.write(z.read('xl/worksheets/sheet1.xml').decode())"),
               Path(QStringLiteral("table.%1").arg(static_cast<int>(SaveFormat::Xlsx)))});
  // The output is empty if python fails or any assert in the script fails, because RunTool returns
  // "" on a non-zero exit.
  ASSERT_FALSE(sheet.isEmpty());
  QStringList xlsx = Matches(sheet, QStringLiteral("<t xml:space=\"preserve\">(.*?)</t>")) +
                     Matches(sheet, QStringLiteral("<v>(.*?)</v>"));
  xlsx.sort();
  EXPECT_EQ(xlsx, expected);
  // Row 4 is R1, after the title, header and R0 rows. Column C is data column 1, after the row
  // headers in column A, so cell (1, 1) = "12.5" lands in C4.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C4\"><v>12.5</v></c>"))) << sheet.left(600).toStdString();
}

// Extensions match without regard to case, and a name with no extension falls back to PDF.
TEST_F(SaveFiltersTest, FormatsByFileNameAndEmptyDocuments) {
  const struct {
    const char* name;
    SaveFormat format;
  } cases[] = {{"a.pdf", SaveFormat::Pdf},   {"a.CSV", SaveFormat::Csv},   {"a.htm", SaveFormat::Html},
               {"a.html", SaveFormat::Html}, {"a.xlsx", SaveFormat::Xlsx}, {"a.xml", SaveFormat::ExcelXml},
               {"a.LWP", SaveFormat::Report}, {"a", SaveFormat::Pdf}};
  for (const auto& c : cases) EXPECT_EQ(FormatForFileName(QString::fromLatin1(c.name)), c.format) << c.name;
  QString error;
  EXPECT_FALSE(SaveDocument(Document{}, Path(QStringLiteral("e.csv")), SaveFormat::Csv, &error));
  // Saving an empty document fails and leaves no file behind.
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("e.csv"))));
}

}  // namespace
}  // namespace lwb::report::test
