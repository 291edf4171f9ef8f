// The preview window under the offscreen platform, and printing through a printer set up in code.
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using PreviewPrintTest = ReportTest;

// Builds three pages, each marked "page number N" so that pdftotext output shows which pages came
// through. Only the third passes true to Letter(), and the tests treat that page as landscape: its
// pixmap is wider than tall and pdfinfo reports it as 792 x 612.
Document ThreePages() {
  Document doc;
  doc.title = QStringLiteral("Preview");
  for (int i = 1; i <= 3; ++i) {
    doc.AddPage(PageSetup::Letter(i == 3))
        .AddText({20, 20, 100, 10}, QStringLiteral("page number %1").arg(i), TextStyle{});
  }
  return doc;
}

TEST_F(PreviewPrintTest, PreviewOpensNavigatesZoomsSavesAndCloses) {
  const Document doc = ThreePages();
  PreviewWindow w(doc);
  w.open();  // not exec(): no modal wait in a test
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(w.PageCountText(), "of 3");
  // A non-null pixmap shows that the first page has already been rendered when the window opens,
  // before any navigation.
  EXPECT_FALSE(w.PageView()->pixmap().isNull());

  auto* next = w.findChild<QToolButton*>(QStringLiteral("ButtonNext"));
  auto* last = w.findChild<QToolButton*>(QStringLiteral("ButtonLast"));
  auto* first = w.findChild<QToolButton*>(QStringLiteral("ButtonFirst"));
  auto* pageBox = w.findChild<QSpinBox*>(QStringLiteral("EditPage"));
  ASSERT_TRUE(next && last && first && pageBox);
  // On page 0 there is nothing before, so the First button starts disabled.
  EXPECT_FALSE(first->isEnabled());
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(w.CurrentPage(), 1);
  // The spin box counts from 1 while CurrentPage() counts from 0, so page index 1 shows as 2.
  EXPECT_EQ(pageBox->value(), 2);
  QTest::mouseClick(last, Qt::LeftButton);
  EXPECT_EQ(w.CurrentPage(), 2);
  // On the last page the Next button is disabled.
  EXPECT_FALSE(next->isEnabled());
  const QSize landscape = w.PageView()->pixmap().size();
  EXPECT_GT(landscape.width(), landscape.height());
  // The window itself handles Page Up and steps back one page, from index 2 to 1.
  QTest::keyClick(&w, Qt::Key_PageUp);
  EXPECT_EQ(w.CurrentPage(), 1);
  // Setting the spin box moves the page as well: value 1 maps to index 0.
  pageBox->setValue(1);
  EXPECT_EQ(w.CurrentPage(), 0);
  // An out-of-range page is clamped to the last index, 2, rather than refused.
  w.SetPage(99);
  EXPECT_EQ(w.CurrentPage(), 2);

  w.SetZoom(1.0);
  const int at100 = w.PageView()->pixmap().width();
  w.SetZoom(2.0);
  // Doubling the zoom doubles the pixmap width, with 2 pixels of slack for rounding.
  EXPECT_NEAR(w.PageView()->pixmap().width(), 2 * at100, 2);
  EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("ComboZoom"))->currentText(), "200%");
  w.SetFit(PreviewWindow::Fit::WholePage);
  // Choosing a fit mode replaces the percentage in the zoom combo with the mode's name.
  EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("ComboZoom"))->currentText(), "Whole page");

  EXPECT_EQ(PreviewWindow::SaveFilterNames().size(), 6);
  QString error;
  ASSERT_TRUE(w.SaveTo(Path(QStringLiteral("p.pdf")), SaveFormat::Pdf, &error)) << error.toStdString();
  // RunTool returns an empty string when pdftotext fails, so a failed run also fails this check.
  EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {Path(QStringLiteral("p.pdf")), QStringLiteral("-")})
                  .contains(QStringLiteral("page number 3")));

  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  // Closing through the Close button hides the window and leaves the dialog result Accepted.
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(PreviewPrintTest, PrintsEveryPageOrTheChosenRangeWithEachPagesPaper) {
  const Document doc = ThreePages();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(Path(QStringLiteral("all.pdf")));
  QString error;
  ASSERT_TRUE(PrintOn(printer, doc, &error)) << error.toStdString();
  const QString text =
      RunTool(QStringLiteral("pdftotext"), {Path(QStringLiteral("all.pdf")), QStringLiteral("-")});
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(text.contains(QStringLiteral("page number %1").arg(i))) << i;
  const QString info =
      RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("3"), Path(QStringLiteral("all.pdf"))});
  // 612 x 792 points is US Letter portrait (8.5 x 11 inches at 72 points per inch). Page 3's
  // swapped size shows that each page is printed on its own paper orientation.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+612 x 792"))));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+792 x 612"))))
      << info.toStdString();

  QPrinter range(QPrinter::HighResolution);
  range.setOutputFormat(QPrinter::PdfFormat);
  range.setOutputFileName(Path(QStringLiteral("range.pdf")));
  range.setPrintRange(QPrinter::PageRange);
  // From and to are 1-based, so 2..3 should leave out the first page's text.
  range.setFromTo(2, 3);
  ASSERT_TRUE(PrintOn(range, doc, &error));
  const QString two =
      RunTool(QStringLiteral("pdftotext"), {Path(QStringLiteral("range.pdf")), QStringLiteral("-")});
  EXPECT_FALSE(two.contains(QStringLiteral("page number 1")));
  EXPECT_TRUE(two.contains(QStringLiteral("page number 2")));
  EXPECT_TRUE(two.contains(QStringLiteral("page number 3")));

  // An empty document with default options reports NoPages.
  EXPECT_EQ(PrintDocument(Document{}, PrintOptions{}, &error), PrintResult::NoPages);
  PrintOptions missing;
  missing.printerName = QStringLiteral("no such printer here");
  EXPECT_EQ(PrintDocument(doc, missing, &error), PrintResult::NoPrinter);
  // The error text names the printer that was asked for.
  EXPECT_TRUE(error.contains(QStringLiteral("no such printer here")));
}

}  // namespace
}  // namespace lwb::report::test
