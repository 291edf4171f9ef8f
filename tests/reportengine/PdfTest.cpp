// PDF output read back with the poppler tools; page pictures.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using PdfTest = ReportTest;

// A report of a few hundred rows and more columns than fit, on Letter portrait, then one landscape page.
Document BigTable(int rows, int cols) {
  // The numbered table report on Letter portrait, then a second builder on the same document adds
  // one landscape page holding a 14 pt title, so the last page is the only one not part of the
  // table.
  Document doc = NumberedReport(rows, cols);
  ReportBuilder land(doc, PageSetup::Letter(true));
  Band band(10);
  TextStyle big;
  big.font.pointSize = 14;
  band.AddText({0, 0, 200, 10}, QStringLiteral("Weekly Volumes"), big);
  land.AddBand(band);
  return doc;
}

TEST_F(PdfTest, TableReadsBackFromThePdfWithMetadataAndTheEmbeddedFont) {
  const int rows = 300, cols = 30;
  const Document doc = BigTable(rows, cols);
  const QString pdf = Path(QStringLiteral("table.pdf"));
  QString error;
  // On failure WritePdf returns false and fills the error text shown here.
  ASSERT_TRUE(WritePdf(doc, pdf, &error)) << error.toStdString();
  const int pages = doc.PageCount();

  // pdfinfo pads its labels into a column, hence the \s+ between label and value.
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_FALSE(info.isEmpty());
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Daily Vehicle Volume Report\\n"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Larkspur Workbook\\n"))))
      << info.toStdString();
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Larkspur Workbook PDF Export\\n"))));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Larkspur Workbook\\n"))));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));
  // Given a first and last page, pdfinfo prints a size line for each page: 215.9 mm is 612 pt at
  // 72 pt per inch, so the first page is portrait and the last, the landscape one, is 792 x 612.
  const QString sizes =
      RunTool(QStringLiteral("pdfinfo"),
              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), pdf});
  EXPECT_TRUE(
      sizes.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+612 x 792 pts \\(letter\\)"))))
      << sizes.toStdString();
  EXPECT_TRUE(sizes.contains(
      QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+792 x 612 pts \\(letter\\)").arg(pages))))
      << sizes.toStdString();
  // -meta prints the XMP metadata, where the author and the subject appear as rdf:li entries.
  const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
  EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>Larkspur Workbook</rdf:li>"))) << meta.toStdString();
  EXPECT_TRUE(meta.contains(QStringLiteral("Larkspur Workbook PDF Export</rdf:li>")));

  // The columns are name, type, encoding and embedded; the Arial text is written with the
  // Liberation Sans font it is measured with, and that font is embedded.
  const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
  EXPECT_TRUE(fonts.contains(
      QRegularExpression(QStringLiteral("LiberationSans\\s+CID TrueType\\s+Identity-H\\s+yes"))))
      << fonts.toStdString();

  // One page at a time, numbered from 1; -layout keeps each table row on one line of text in
  // column order, which the row and header patterns below rely on.
  auto page = [&](int n) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                    QString::number(n), pdf, QStringLiteral("-")});
  };
  // Every cell exactly once in the whole document, and every table page headed by the corner, the
  // column headers of its cells and the row headers of its rows.
  static const QRegularExpression cellRe(QStringLiteral("\\br(\\d+)c(\\d+)\\b"));
  std::vector<int> seen(static_cast<size_t>(rows * cols), 0);
  // The last page is the landscape title, left out here; the page header counts only the table
  // pages, hence "of pages - 1".
  for (int n = 1; n < pages; ++n) {
    const QString text = page(n);
    ASSERT_FALSE(text.isEmpty()) << n;
    EXPECT_TRUE(text.contains(QStringLiteral("Start"))) << n;
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages - 1)));
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A set of whole words, so looking for R1 cannot match inside R10.
    const QSet<QString> wordSet(words.begin(), words.end());
    for (auto it = cellRe.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      const int r = m.captured(1).toInt(), c = m.captured(2).toInt();
      // A number past the table would index outside seen, so the run stops here.
      ASSERT_TRUE(r < rows && c < cols);
      ++seen[static_cast<size_t>(r * cols + c)];
      EXPECT_TRUE(wordSet.contains(QStringLiteral("R%1").arg(r))) << n << " row " << r;
      EXPECT_TRUE(wordSet.contains(QStringLiteral("H%1").arg(c))) << n << " column " << c;
    }
  }
  // Every entry equal to 1 means no cell is missing or shown twice.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), rows * cols);
  const QString first = page(1);
  EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Start\\s+H0\\s+H1\\s+H2"))));
  EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("R0\\s+r0c0\\s+r0c1\\s+r0c2"))));
  EXPECT_TRUE(first.contains(QStringLiteral("Page 1 of %1").arg(pages - 1)));
  const QString last = page(pages - 1);
  EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("Start\\s+H\\d+"))));
  // The last table page ends with the last row, whose line closes with the last cell, r299c29.
  EXPECT_TRUE(last.contains(
      QRegularExpression(QStringLiteral("R%1\\s+r%1c\\d+.*r%1c%2\\n").arg(rows - 1).arg(cols - 1))))
      << last.toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("Page %1 of %1").arg(pages - 1)));
  // pdftotext numbers from 1, so page(pages) is the landscape page.
  EXPECT_TRUE(page(pages).contains(QStringLiteral("Weekly Volumes")));
}

TEST_F(PdfTest, FailuresLeaveTheOldFileAndSayWhy) {
  const QString pdf = Path(QStringLiteral("keep.pdf"));
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  QString error;
  // Neither failure writes keep.pdf: the empty document fails on the existing file, and the second
  // write names a folder that does not exist, which the error must mention.
  EXPECT_FALSE(WritePdf(Document{}, pdf, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(WritePdf(BigTable(2, 2), Path(QStringLiteral("no/such/folder/x.pdf")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder"))) << error.toStdString();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The earlier content is still there after the failed write.
  EXPECT_EQ(f.readAll(), "old");
}

TEST_F(PdfTest, PagePictureShowsInkWhereTheTextIs) {
  Document doc;
  Page& p = doc.AddPage(PageSetup::Letter(false));
  TextStyle big;
  big.font.pointSize = 20;
  p.AddText({20, 20, 100, 12}, QStringLiteral("Larkspur"), big);
  ShapeStyle box;
  box.fill = QColor(Qt::black);
  p.AddBox({100, 200, 10, 10}, box);
  const QString png = Path(QStringLiteral("page.png"));
  // At 50 dpi a Letter page is 215.9 / 25.4 × 50 ≈ 425 pixels wide.
  ASSERT_TRUE(SavePagePng(doc, 0, png, 50));
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), std::lround(215.9 / 25.4 * 50));
  auto dark = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
    }
    return n;
  };
  // Pixels per millimetre at 50 dpi, about 1.97.
  const double d = 50 / 25.4;
  EXPECT_GT(dark(QRect(20 * d, 20 * d, 60 * d, 12 * d)), 20);
  // An area 40 mm below the text, with nothing on it, must have no dark pixels.
  EXPECT_EQ(dark(QRect(20 * d, 60 * d, 60 * d, 60 * d)), 0);
  // The inside of the black box, kept 1 mm from each edge, must be mostly dark.
  EXPECT_GT(dark(QRect(101 * d, 201 * d, 8 * d, 8 * d)), 100);
  // Page 1 does not exist in this one-page document, so nothing is saved.
  EXPECT_FALSE(SavePagePng(doc, 1, png));
}

// Ink of a page picture at 200 dpi inside a rectangle given in millimetres.
int Ink(const QImage& image, const RectMM& r) {
  // Pixels per millimetre at 200 dpi, about 7.87; the bounds are cut to whole pixels, and gray
  // below 160 counts as ink.
  const double d = 200 / 25.4;
  int n = 0;
  for (int y = static_cast<int>(r.y * d); y < static_cast<int>(r.Bottom() * d); ++y) {
    for (int x = static_cast<int>(r.x * d); x < static_cast<int>(r.Right() * d); ++x)
      n += qGray(image.pixel(x, y)) < 160;
  }
  return n;
}

TEST_F(PdfTest, AlignmentAndClippingPlaceTheInk) {
  Document doc;
  Page& p = doc.AddPage(PageSetup::Letter(false));
  TextStyle right;
  right.font.pointSize = 12;
  right.align = Qt::AlignRight | Qt::AlignBottom;
  right.paddingXMM = 1;
  // With right alignment and 1 mm padding, the text ends at 20 + 60 - 1 = 79 mm and its line sits
  // on the box bottom at 40 mm.
  p.AddText({20, 20, 60, 20}, QStringLiteral("8888"), right);
  TextStyle centre = right;
  centre.align = Qt::AlignHCenter | Qt::AlignVCenter;
  p.AddText({20, 50, 60, 20}, QStringLiteral("8888"), centre);
  TextStyle clipped;
  clipped.font.pointSize = 12;
  p.AddText({20, 80, 10, 8}, QStringLiteral("a text far wider than its box"), clipped);
  TextStyle open = clipped;
  open.clip = false;
  p.AddText({20, 100, 10, 8}, QStringLiteral("a text far wider than its box"), open);
  const QImage image = RenderPageImage(doc, 0, 200);
  const double w = TextMeasure::WidthMM(right.font, QStringLiteral("8888"));
  const double lineH = TextMeasure::LineHeightMM(right.font);
  // Right and bottom: the text ends at the right padding, its line sits at the bottom.
  EXPECT_GT(Ink(image, {80 - 1 - w, 40 - lineH, w, lineH}), 200);
  // Nothing left of the text, with 0.5 mm to spare.
  EXPECT_EQ(Ink(image, {20, 20, 60 - 1.5 - w, 20}), 0);
  // Nothing in the last 0.8 mm of the box, which lies inside the 1 mm padding.
  EXPECT_EQ(Ink(image, {80 - 0.8, 20, 0.8, 20}), 0);
  // Nothing above the bottom line, again with 0.5 mm to spare.
  EXPECT_EQ(Ink(image, {20, 20, 60, 20 - lineH - 0.5}), 0);
  // Centred both ways: the same ink left and right of the middle, none near the edges.
  const int left = Ink(image, {20, 50, 30, 20});
  const int rightHalf = Ink(image, {50, 50, 30, 20});
  // The two halves may differ by a tenth of the left half's ink plus 5 pixels.
  EXPECT_NEAR(left, rightHalf, left / 10 + 5);
  // The top 6 mm of the 20 mm box must be empty, since the line is centred near 60 mm.
  EXPECT_EQ(Ink(image, {20, 50, 60, 6}), 0);
  EXPECT_EQ(Ink(image, {20, 50, 50 - w / 2 - 20 - 0.5, 20}), 0);
  // Clipped text leaves no ink past its box; unclipped text runs on.
  EXPECT_GT(Ink(image, {20, 80, 10, 8}), 50);
  // The box ends at 30 mm; from 30.3 mm on, the clipped text leaves no ink, while the unclipped
  // one 20 mm lower runs on past its box.
  EXPECT_EQ(Ink(image, {30.3, 80, 60, 8}), 0);
  EXPECT_GT(Ink(image, {30.3, 100, 60, 8}), 100);
}

}  // namespace
}  // namespace lwb::report::test
