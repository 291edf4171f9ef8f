// The prepared report saved and loaded again: the same pages in the PDF, and files that are not a
// report, or are damaged, refused with a reason.
#include <sys/stat.h>

#include <QFile>
#include <map>
#include <set>

#include "TestSupport.h"
#include "fixtures/PdfRuns.h"

namespace lwb::report::test {
namespace {

using ReportFileTest = ReportTest;

// Two reports joined: a table that breaks over Letter pages with page numbers, then a landscape page
// with every kind of item (framed and filled texts, a line, a box, a frame of two sides, a coloured
// and an italic text, a text with a line break and one beyond the 8-bit code page).
Document Sample() {
  Document doc = NumberedReport(80, 12);

  Page& page = doc.AddPage(PageSetup::A4(true, MarginsMM{12, 8, 12, 8}));
  TextStyle company;
  company.font.pointSize = 12;
  company.font.bold = true;
  company.align = Qt::AlignHCenter | Qt::AlignTop;
  page.AddText({12, 8, 273, 6.5}, QString::fromUtf8("Stra\u00dfenbau \u0141\u00f3d\u017a & Co"), company);
  TextStyle framed;
  framed.frameSides = kAllSides;
  framed.fill = QColor(230, 230, 230);
  framed.align = Qt::AlignRight | Qt::AlignVCenter;
  page.AddText({12, 20, 40, 10}, QStringLiteral("Start\nTime"), framed);
  TextStyle odd;
  odd.font.italic = true;
  odd.font.family = QStringLiteral("Times New Roman");
  odd.color = QColor(200, 0, 0);
  page.AddText({60, 20, 80, 6}, QStringLiteral("red italic"), odd);
  page.AddLine(12, 35, 285, 35, 0.5);
  page.AddFrame({12, 40, 100, 20}, 0.3, kLeft | kBottom);
  ShapeStyle filled;
  filled.fill = QColor(0, 0, 255, 128);
  page.AddBox({120, 40, 20, 20}, filled);
  return doc;
}

// The text runs of the document's PDF with their fonts and places.
std::vector<std::tuple<int, std::string, std::string, double, int, int>> Runs(const Document& doc, const QString& pdf) {
  QString error;
  EXPECT_TRUE(WritePdf(doc, pdf, &error)) << error.toStdString();
  std::vector<std::tuple<int, std::string, std::string, double, int, int>> out;
  for (const lwb::testing::PdfRun& r : lwb::testing::ReadPdfRuns(pdf.toStdString()).runs)
    out.emplace_back(r.page, r.text, r.family + (r.bold ? " bold" : ""), r.size, static_cast<int>(r.left), static_cast<int>(r.top));
  return out;
}

TEST_F(ReportFileTest, SavedAndLoadedGivesTheSamePdfPages) {
  const Document doc = Sample();
  const QString path = Path(QStringLiteral("report.lwp"));
  QString error;
  // Saved as the preview's Save does it, by the file's type.
  ASSERT_EQ(FormatForFileName(path), SaveFormat::Report);
  ASSERT_TRUE(SaveDocument(doc, path, SaveFormat::Report, &error)) << error.toStdString();
  const std::optional<Document> loaded = LoadReportFile(path, &error);
  ASSERT_TRUE(loaded) << error.toStdString();

  EXPECT_EQ(TextDump(*loaded), TextDump(doc));
  EXPECT_EQ(loaded->title, doc.title);
  const auto before = Runs(doc, Path(QStringLiteral("before.pdf")));
  ASSERT_GT(before.size(), 100u);
  EXPECT_EQ(Runs(*loaded, Path(QStringLiteral("after.pdf"))), before);
  // The colours, fills and frames the dump does not spell out, compared as pictures.
  for (int p = 0; p < doc.PageCount(); p += doc.PageCount() - 1)
    EXPECT_EQ(RenderPageImage(*loaded, p, 60), RenderPageImage(doc, p, 60)) << "page " << p + 1;
  // Items that shared a style share it after loading as well.
  std::map<const TextStyle*, const TextStyle*> sharing;
  std::set<const TextStyle*> distinct;
  for (int p = 0; p < doc.PageCount(); ++p)
    for (size_t i = 0; i < doc.PageAt(p).Items().size(); ++i) {
      const TextStyle* from = doc.PageAt(p).Items()[i].style.get();
      const TextStyle* to = loaded->PageAt(p).Items()[i].style.get();
      if (!from) continue;
      EXPECT_EQ(sharing.emplace(from, to).first->second, to) << "page " << p + 1 << " item " << i;
      distinct.insert(to);
    }
  EXPECT_EQ(distinct.size(), sharing.size());
}

// CRC-32 as zip and PNG use it, to build files that pass the checksum but hold damaged contents.
uint32_t Crc32(const QByteArray& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

QByteArray U32(uint32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// The file (signature, version, body length, body, checksum) with its body changed by `change` and
// the length and checksum made to match again.
QByteArray Resealed(const QByteArray& file, const std::function<void(QByteArray&)>& change) {
  QByteArray body = file.mid(14, file.size() - 18);
  change(body);
  return file.left(10) + U32(static_cast<uint32_t>(body.size())) + body + U32(Crc32(body));
}

TEST_F(ReportFileTest, FilesThatAreNotAReportOrAreDamagedAreRefused) {
  const QByteArray good = ReportFileBytes(Sample());
  ASSERT_TRUE(ReadReportFile(good));
  // Two small reports whose last bytes are known: a page ending in one line (kind, rectangle, shape
  // index), and one ending in the text "X" (kind, rectangle, style index, length, text).
  Document lineDoc;
  lineDoc.AddPage(PageSetup::A4(false)).AddLine(10, 10, 100, 10);
  const QByteArray line = ReportFileBytes(lineDoc);
  Document textDoc;
  textDoc.AddPage(PageSetup::A4(false)).AddText({10, 10, 50, 5}, QStringLiteral("X"), TextStyle{});
  const QByteArray text = ReportFileBytes(textDoc);
  ASSERT_TRUE(ReadReportFile(Resealed(line, [](QByteArray&) {})));  // the helper itself breaks nothing
  constexpr qsizetype kItem = 1 + 32 + 4;
  auto setU32 = [](QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };

  const struct Case {
    const char* what;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"empty", QByteArray(), "not a Larkspur Workbook report"},
      {"a PDF", PdfBytes(Sample()), "not a Larkspur Workbook report"},
      {"a text file", QByteArray("LWB report\nPage 1\n"), "not a Larkspur Workbook report"},
      {"cut short", good.left(good.size() / 2), "cut short"},
      {"a byte added", good + 'x', "cut short"},
      {"one bit flipped", [&] {
         QByteArray b = good;
         b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x10);
         return b;
       }(), "checksum"},
      {"a newer format", [&] {
         QByteArray b = good;
         b[8] = static_cast<char>(kReportFileVersion + 1);
         return b;
       }(), "newer version"},
      {"a title longer than the file", Resealed(good, [&](QByteArray& b) { b[3] = 0x7F; }), "longer than the file"},
      {"more items than the file holds",
       Resealed(line, [&](QByteArray& b) { setU32(b, b.size() - kItem - 4, 0xFFFFFFFFu); }), "does not fit"},
      {"an item of an unknown kind", Resealed(line, [&](QByteArray& b) { b[b.size() - kItem] = 9; }),
       "unknown kind"},
      {"a line without its shape", Resealed(line, [&](QByteArray& b) { setU32(b, b.size() - 4, 1); }),
       "shape the file does not hold"},
      {"a text without its style", Resealed(text, [&](QByteArray& b) { setU32(b, b.size() - 1 - 4 - 4, 7); }),
       "style the file does not hold"},
      {"not a number as a size", Resealed(line, [&](QByteArray& b) {
         for (int i = 0; i < 8; ++i) b[b.size() - 4 - 8 + i] = static_cast<char>(i == 7 ? 0x7F : 0xFF);
       }), "out of range"},
      {"bytes after the last page", Resealed(line, [](QByteArray& b) { b += QByteArray(40, '\0'); }),
       "follow the last page"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(ReadReportFile(c.bytes, &error)) << c.what;
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
  }

  // From a file: the path is named, and a missing file is refused as well.
  QString error;
  EXPECT_FALSE(LoadReportFile(Path(QStringLiteral("missing.lwp")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("missing.lwp"))) << error.toStdString();
  // A pipe chosen by mistake is refused at once, not waited on.
  ASSERT_EQ(mkfifo(Path(QStringLiteral("pipe.lwp")).toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(LoadReportFile(Path(QStringLiteral("pipe.lwp")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
}

}  // namespace
}  // namespace lwb::report::test
