// The preview's load, save, page setup, edit and tools, driven through its buttons with the dialogs
// replaced by answers, under the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <utility>

#include "TestSupport.h"

namespace lwb::report::test {
namespace {

// Every page names itself; the table report of `rows` rows breaks over as many pages as the paper needs.
Document TableReport(const PageSetup& paper, int rows = 120, int columns = 14) {
  Document doc;
  doc.title = QStringLiteral("Table");
  ReportBuilder b(doc, paper);
  Band header(8);
  TextStyle title;
  title.font.pointSize = 12;
  title.font.bold = true;
  title.align = Qt::AlignHCenter | Qt::AlignTop;
  header.AddText({0, 0, paper.ContentRect().w, 6}, QStringLiteral("County Roads"), title);
  b.SetPageHeader(header);
  Band footer(5);
  footer.AddText({0, 0, 60, 5}, QStringLiteral("Page [PAGE#]"), TextStyle{});
  b.SetPageFooter(footer);
  b.AddTable(NumberedTable(rows, columns));
  b.Finish();
  return doc;
}

// Every item of every page inside the page's printable area.
::testing::AssertionResult AllInsidePrintableArea(const Document& doc) {
  for (int p = 0; p < doc.PageCount(); ++p) {
    const RectMM area = doc.PageAt(p).Setup().ContentRect();
    for (const Item& item : doc.PageAt(p).Items()) {
      const RectMM& r = item.rect;
      const double left = std::min(r.x, r.Right()), right = std::max(r.x, r.Right());
      const double top = std::min(r.y, r.Bottom()), bottom = std::max(r.y, r.Bottom());
      if (left < area.x - 0.01 || top < area.y - 0.01 || right > area.Right() + 0.01 || bottom > area.Bottom() + 0.01)
        return ::testing::AssertionFailure() << "page " << p + 1 << ": \"" << item.text.toStdString() << "\" at "
                                             << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<QString> AllTexts(const Document& doc) {
  std::vector<QString> texts;
  for (int p = 0; p < doc.PageCount(); ++p)
    for (const QString& t : doc.PageAt(p).Texts()) texts.push_back(t);
  return texts;
}

class PreviewCommandsTest : public ReportTest {
 protected:
  // A preview whose dialogs answer from the members and record what they were asked.
  std::unique_ptr<PreviewWindow> Open(Document doc, PreviewOptions options = {}) {
    auto w = std::make_unique<PreviewWindow>(std::move(doc), nullptr, std::move(options));
    PreviewWindow::Dialogs& d = w->PreviewDialogs();
    // Each answer is given once; the next dialog is cancelled.
    d.saveFile = [this](const QString&, const QString& start, const QStringList&, QString* filter) {
      askedIn << start;
      if (!saveFilter.isEmpty()) *filter = saveFilter;
      return std::exchange(saveAnswer, QString());
    };
    d.openFile = [this](const QString&, const QString& folder, const QString&) {
      askedIn << folder;
      return openAnswer;
    };
    d.pageSetup = [this](const PageSetup& current) {
      shownSetup = current;
      return setupAnswer;
    };
    d.warning = [this](const QString&, const QString& text) { warnings << text; };
    d.confirm = [this](const QString&, const QString& text) {
      questions << text;
      return confirmAnswer;
    };
    d.unsaved = [this](const QString& caption, const QString&) {
      questions << caption;
      return unsavedAnswer;
    };
    w->open();
    return w;
  }
  void Click(PreviewWindow& w, const char* name) {
    auto* b = w.findChild<QToolButton*>(QLatin1String(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void Trigger(PreviewWindow& w, const char* name) {
    auto* a = w.ToolsMenu()->findChild<QAction*>(QLatin1String(name));
    if (!a) {
      for (QAction* each : w.ToolsMenu()->actions())
        if (each->objectName() == QLatin1String(name)) a = each;
    }
    ASSERT_TRUE(a) << name;
    a->trigger();
  }

  QStringList askedIn, warnings, questions;
  QString saveAnswer, saveFilter, openAnswer;
  bool confirmAnswer = false;
  PreviewWindow::UnsavedAnswer unsavedAnswer = PreviewWindow::UnsavedAnswer::Cancel;
  std::optional<PageSetup> setupAnswer;
  PageSetup shownSetup;
};

TEST_F(PreviewCommandsTest, SaveAndLoadStartInTheExportFolderAndADamagedFileChangesNothing) {
  PreviewOptions options;
  options.folder = Path(QStringLiteral("exports"));
  auto w = Open(TableReport(PageSetup::Letter(false)), options);

  // Saved as a report: the type comes from the chosen filter when the name has no suffix.
  saveAnswer = Path(QStringLiteral("saved"));
  saveFilter = PreviewWindow::SaveFilterNames().back();
  Click(*w, "ButtonSave");
  EXPECT_EQ(askedIn, QStringList{options.folder});
  ASSERT_TRUE(QFile::exists(Path(QStringLiteral("saved.lwp"))));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(' ').toStdString();
  const QString saved = TextDump(w->Doc());

  // Another preview loads it; what it refuses leaves its pages as they were.
  options.folder = Path(QStringLiteral("other exports"));
  Document three;
  for (int i = 1; i <= 3; ++i) three.AddPage(PageSetup::A4(false)).AddText({20, 20, 80, 8}, QStringLiteral("page %1").arg(i), TextStyle{});
  auto other = Open(three, options);
  other->SetPage(2);
  {
    QFile bad(Path(QStringLiteral("damaged.lwp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    QFile good(Path(QStringLiteral("saved.lwp")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    bad.write(good.readAll().chopped(9));
  }
  ASSERT_TRUE(WritePdf(three, Path(QStringLiteral("foreign.lwp"))));
  for (const char* refused : {"damaged.lwp", "foreign.lwp", "missing.lwp"}) {
    warnings.clear();
    openAnswer = Path(QLatin1String(refused));
    Click(*other, "ButtonLoad");
    ASSERT_EQ(warnings.size(), 1) << refused;
    EXPECT_TRUE(warnings[0].contains(QLatin1String(refused))) << warnings[0].toStdString();
    EXPECT_EQ(TextDump(other->Doc()), TextDump(three)) << refused;
    EXPECT_EQ(other->CurrentPage(), 2);
  }
  EXPECT_EQ(askedIn.mid(1, 1), QStringList{options.folder});
  // The next dialog starts where the last file was chosen.
  EXPECT_EQ(other->Folder(), dir_.path());

  warnings.clear();
  openAnswer = Path(QStringLiteral("saved.lwp"));
  Click(*other, "ButtonLoad");
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(' ').toStdString();
  EXPECT_EQ(TextDump(other->Doc()), saved);
  EXPECT_EQ(other->CurrentPage(), 0);
  EXPECT_EQ(other->PageCountText(), QStringLiteral("of %1").arg(w->Doc().PageCount()));
}

TEST_F(PreviewCommandsTest, AClickedTextIsEditedInPlaceAndPrinted) {
  auto w = Open(TableReport(PageSetup::Letter(false)));
  w->SetZoom(1.0);
  Click(*w, "ButtonEdit");
  ASSERT_TRUE(w->EditMode());
  const auto& items = w->Doc().PageAt(0).Items();
  int cell = -1;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (items[static_cast<size_t>(i)].text == QLatin1String("r3c2")) cell = i;
  ASSERT_GE(cell, 0);

  // Escape drops what was typed.
  QTest::mouseClick(w->PageView(), Qt::LeftButton, {}, w->ItemRectInView(cell).center());
  ASSERT_TRUE(w->Editor()->isVisible());
  EXPECT_EQ(w->Editor()->toPlainText(), "r3c2");
  QTest::keyClicks(w->Editor(), QStringLiteral("gone"));
  QTest::keyClick(w->Editor(), Qt::Key_Escape);
  EXPECT_FALSE(w->Editor()->isVisible());
  EXPECT_EQ(w->Doc().PageAt(0).Items()[static_cast<size_t>(cell)].text, "r3c2");
  EXPECT_FALSE(w->Edited());

  // Typed and kept with Enter; a new line with Shift+Enter.
  const QImage before = w->PageView()->pixmap().toImage();
  QTest::mouseClick(w->PageView(), Qt::LeftButton, {}, w->ItemRectInView(cell).center());
  QTest::keyClicks(w->Editor(), QStringLiteral("1234"));
  QTest::keyClick(w->Editor(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(w->Editor(), QStringLiteral("edited"));
  QTest::keyClick(w->Editor(), Qt::Key_Return);
  EXPECT_FALSE(w->Editor()->isVisible());
  EXPECT_EQ(w->Doc().PageAt(0).Items()[static_cast<size_t>(cell)].text, "1234\nedited");
  EXPECT_NE(w->PageView()->pixmap().toImage(), before);  // shown at once
  EXPECT_TRUE(w->Edited());

  // A click beside every text opens nothing.
  QTest::mouseClick(w->PageView(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(w->Editor()->isVisible());

  ASSERT_TRUE(w->SaveTo(Path(QStringLiteral("edited.pdf")), SaveFormat::Pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"),
                               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                Path(QStringLiteral("edited.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("1234"))) << text.toStdString();
  // Two lines in a cell of one: the PDF shows what the page shows, the text fitted to the cell.
  const Item& edited = w->Doc().PageAt(0).Items()[static_cast<size_t>(cell)];
  const TextMeasure::FittedText fit = TextMeasure::Fit(*edited.style, edited.rect, edited.text);
  EXPECT_TRUE(fit.changed);
  for (const QString& line : TextMeasure::FittedLines(fit, edited.text)) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("r3c2")));
}

TEST_F(PreviewCommandsTest, PageSetupLaysTheReportOutAgainOrScalesIt) {
  std::vector<PageSetup> asked;
  PreviewOptions options;
  options.relayout = [&asked](const PageSetup& paper, Document& out) {
    asked.push_back(paper);
    out = TableReport(paper);
    return true;
  };
  auto w = Open(TableReport(PageSetup::Letter(false, MarginsMM{5, 5, 5, 5})), options);
  Click(*w, "ButtonPageSetup");  // cancelled: nothing changes
  EXPECT_EQ(shownSetup, PageSetup::Letter(false, MarginsMM{5, 5, 5, 5}));
  EXPECT_TRUE(asked.empty());

  for (const bool landscape : {true, false}) {
    const PageSetup a4 = PageSetup::A4(landscape, MarginsMM{10, 10, 10, 10});
    setupAnswer = a4;
    Click(*w, "ButtonPageSetup");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), a4);
    // The pages as that paper breaks them.
    EXPECT_EQ(TextDump(w->Doc()), TextDump(TableReport(a4))) << landscape;
    EXPECT_TRUE(AllInsidePrintableArea(w->Doc())) << landscape;
  }

  // Margins that leave no room are refused.
  setupAnswer = PageSetup::A4(false, MarginsMM{100, 10, 100, 10});
  const QString kept = TextDump(w->Doc());
  Click(*w, "ButtonPageSetup");
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_EQ(TextDump(w->Doc()), kept);

  // An edited report keeps its edit: its pages are scaled onto the paper instead.
  ASSERT_TRUE(w->SetItemText(0, 0, QStringLiteral("Edited Roads")));
  const size_t calls = asked.size();
  const int pages = w->Doc().PageCount();
  PageSetup a5;
  a5.paperWidthMM = 148;
  a5.paperHeightMM = 210;
  setupAnswer = a5;
  Click(*w, "ButtonPageSetup");
  EXPECT_EQ(asked.size(), calls);
  EXPECT_EQ(w->Doc().PageCount(), pages);
  EXPECT_EQ(w->Doc().PageAt(0).Items()[0].text, "Edited Roads");
  EXPECT_EQ(w->Doc().PageAt(0).Setup(), a5);
  EXPECT_TRUE(AllInsidePrintableArea(w->Doc()));
}

TEST_F(PreviewCommandsTest, ALoadedReportIsScaledOntoTheNewPaper) {
  // Letter landscape pages with items right up to the margins, onto A4 portrait and back.
  const Document letter = TableReport(PageSetup::Letter(true, MarginsMM{5, 5, 5, 5}), 30, 20);
  ASSERT_TRUE(WriteReportFile(letter, Path(QStringLiteral("r.lwp"))));
  auto w = Open(Document{});
  ASSERT_TRUE(w->LoadFrom(Path(QStringLiteral("r.lwp"))));
  for (const PageSetup& paper : {PageSetup::A4(false, MarginsMM{15, 15, 15, 15}), PageSetup::A4(true)}) {
    ASSERT_TRUE(w->ApplyPageSetup(paper));
    EXPECT_EQ(w->Doc().PageCount(), letter.PageCount());
    EXPECT_TRUE(AllInsidePrintableArea(w->Doc()));
    EXPECT_EQ(AllTexts(w->Doc()), AllTexts(letter));  // every text still there
    for (int p = 0; p < w->Doc().PageCount(); ++p) EXPECT_EQ(w->Doc().PageAt(p).Setup(), paper);
  }
  // Written to PDF, every text run lies inside the printable area of A4 landscape.
  ASSERT_TRUE(w->SaveTo(Path(QStringLiteral("scaled.pdf")), SaveFormat::Pdf));
  const QString bbox = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Path(QStringLiteral("scaled.pdf")), QStringLiteral("-")});
  static const QRegularExpression word(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
  int words = 0;
  const double margin = 10 * 72 / 25.4 - 0.5;
  for (auto m = word.globalMatch(bbox); m.hasNext();) {
    const auto hit = m.next();
    ++words;
    EXPECT_GE(hit.captured(1).toDouble(), margin);
    EXPECT_GE(hit.captured(2).toDouble(), margin);
    EXPECT_LE(hit.captured(3).toDouble(), 842 - margin);
    EXPECT_LE(hit.captured(4).toDouble(), 595 - margin);
  }
  EXPECT_GT(words, 30 * 20);
}

TEST_F(PreviewCommandsTest, ToolsFindTextSaveAPagePictureAndDeleteAPage) {
  auto w = Open(TableReport(PageSetup::Letter(false), 200, 4));
  ASSERT_GT(w->Doc().PageCount(), 2);
  Trigger(*w, "ActionFind");
  auto* findBar = w->findChild<QWidget*>(QStringLiteral("FindBar"));
  ASSERT_TRUE(findBar && findBar->isVisible());

  // "R150" lies on a later page: found there, marked, and found again from the top after the end.
  auto found = [&] { return w->Doc().PageAt(w->CurrentPage()).Items()[static_cast<size_t>(w->FoundItem())].text; };
  ASSERT_TRUE(w->FindNext(QStringLiteral("r150c3")));
  const int page = w->CurrentPage();
  EXPECT_GT(page, 0);
  EXPECT_EQ(found(), "r150c3");
  EXPECT_TRUE(w->FindNext(QStringLiteral("r150c3")));  // the only one: round to itself
  EXPECT_EQ(w->CurrentPage(), page);
  ASSERT_TRUE(w->FindNext(QStringLiteral("COUNTY")));  // any letter case, the next one after the match
  EXPECT_EQ(w->CurrentPage(), page + 1);
  EXPECT_FALSE(w->FindNext(QStringLiteral("no such text")));
  EXPECT_EQ(w->FoundItem(), -1);
  EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("LabelFindResult"))->text().contains(QStringLiteral("not in the report")));

  saveAnswer = Path(QStringLiteral("page"));
  Trigger(*w, "ActionSavePicture");
  const QImage picture(Path(QStringLiteral("page.png")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_LT(picture.width(), picture.height());

  const int pages = w->Doc().PageCount();
  w->SetPage(1);
  Trigger(*w, "ActionDeletePage");  // asked first: No keeps the page
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Delete page 2 of %1").arg(pages))) << questions[0].toStdString();
  EXPECT_EQ(w->Doc().PageCount(), pages);
  EXPECT_FALSE(w->Unsaved());
  confirmAnswer = true;
  Trigger(*w, "ActionDeletePage");
  EXPECT_EQ(w->Doc().PageCount(), pages - 1);
  EXPECT_EQ(w->PageCountText(), QStringLiteral("of %1").arg(pages - 1));
  EXPECT_TRUE(w->Edited());
  Document single;
  single.AddPage(PageSetup::A4(false));
  auto one = Open(single);
  Trigger(*one, "ActionDeletePage");
  EXPECT_EQ(one->Doc().PageCount(), 1);
  EXPECT_EQ(warnings.size(), 1);
}

TEST_F(PreviewCommandsTest, EveryZoomStepShowsTheTextsWholeAsThePdfDoes) {
  // A weekly page head: texts in boxes hardly taller than their lines (so they are clipped to their
  // boxes), one right-aligned against its box's edge, and cells that fit their boxes exactly on paper.
  const PageSetup paper = PageSetup::Letter(true, MarginsMM{10, 10, 10, 10});
  const double width = paper.ContentRect().w;
  Document doc;
  Page& page = doc.AddPage(paper);
  TextStyle small;
  TextStyle right = small;
  right.align = Qt::AlignRight | Qt::AlignTop;
  TextStyle company;
  company.font.pointSize = 12;
  company.font.bold = true;
  company.align = Qt::AlignHCenter | Qt::AlignTop;
  page.AddText({10, 10, 90, 3.6}, QStringLiteral("Printed: 06/02/2025 at 14:05"), small);
  page.AddText({10 + width - 100, 10, 100, 3.6}, QStringLiteral("DL6100 2.09 (s/n# 0123456789)"), right);
  page.AddText({10, 10, width, 5.5}, QStringLiteral("County Roads (Works Department)"), company);
  TextStyle cell = right;
  cell.frameSides = kAllSides;
  double x = 10;
  for (const char* text : {"1234", "(99)", "Wed 06/04", "10:45", "MMMMWWW"}) {
    const double w = TextMeasure::ItemWidthMM(cell, QLatin1String(text));
    page.AddText({x, 30, w, 3.6}, QLatin1String(text), cell);
    x += w + 3;
  }
  // The same page with nothing clipped: where the two pictures differ, a text was cut.
  Document whole;
  Page& open = whole.AddPage(paper);
  for (const Item& item : page.Items()) {
    TextStyle s = *item.style;
    s.clip = false;
    open.AddText(item.rect, item.text, s);
  }

  auto w = Open(doc);
  w->resize(1000, 800);
  const double dpi = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96.0;
  for (int step = 0; step < PreviewWindow::ZoomNames().size(); ++step) {
    w->SetZoomStep(step);
    const QImage shown = w->PageView()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected =
        RenderPageImage(whole, 0, dpi * w->Zoom() * w->devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size()) << PreviewWindow::ZoomNames()[step].toStdString();
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int xx = 0; xx < shown.width(); ++xx) differ += shown.pixel(xx, y) != expected.pixel(xx, y);
    EXPECT_EQ(differ, 0) << PreviewWindow::ZoomNames()[step].toStdString() << " at zoom " << w->Zoom();
  }
  // And the PDF holds the whole texts.
  ASSERT_TRUE(w->SaveTo(Path(QStringLiteral("head.pdf")), SaveFormat::Pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"), {Path(QStringLiteral("head.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("DL6100 2.09 (s/n# 0123456789)"))) << text.toStdString();
}

TEST_F(PreviewCommandsTest, EverySaveAsksBeforeReplacingAFileNamedWithoutItsExtension) {
  PreviewOptions options;
  options.folder = dir_.path();
  auto w = Open(TableReport(PageSetup::Letter(false), 60, 4), options);
  const QStringList filters = PreviewWindow::SaveFilterNames();
  // Filter (-1: Save Page as Picture), the extension the file gets, how the new file begins.
  struct Case {
    int filter;
    const char* extension;
    QByteArray head;
  };
  const Case cases[] = {
      {0, "pdf", "%PDF-"},
      {1, "csv", CsvBytes(w->Doc()).left(40)},
      {2, "html", HtmlBytes(w->Doc()).left(40)},
      {3, "xlsx", "PK\x03\x04"},
      {4, "xml", ExcelXmlBytes(w->Doc()).left(40)},
      {5, "lwp", "LWBREP\r\n"},
      {-1, "png", "\x89PNG"},
  };
  auto save = [&](const Case& c) {
    if (c.filter >= 0) {
      saveFilter = filters[c.filter];
      Click(*w, "ButtonSave");
    } else {
      Trigger(*w, "ActionSavePicture");
    }
  };
  for (const Case& c : cases) {
    const QString name = QStringLiteral("original.") + QLatin1String(c.extension);
    const QString existing = Path(name);
    const QByteArray old = "a 29-page report that must not be lost " + QByteArray(c.extension);
    {
      QFile f(existing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    auto bytes = [&] {
      QFile f(existing);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // "original" typed: the question names the file with its extension, and No writes nothing. The dialog
    // comes again at that name (cancelled here).
    questions.clear();
    askedIn.clear();
    warnings.clear();
    confirmAnswer = false;
    saveAnswer = Path(QStringLiteral("original"));
    save(c);
    ASSERT_EQ(questions.size(), 1) << name.toStdString();
    EXPECT_TRUE(questions[0].contains(QLatin1Char('"') + name + QLatin1Char('"'))) << questions[0].toStdString();
    EXPECT_EQ(bytes(), old) << name.toStdString();
    EXPECT_EQ(askedIn, (QStringList{dir_.path(), existing})) << name.toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("original"))));

    // Typed with its extension it is asked about just the same; Yes writes the report in that format.
    confirmAnswer = true;
    saveAnswer = existing;
    save(c);
    EXPECT_EQ(questions.size(), 2) << name.toStdString();
    EXPECT_TRUE(bytes().startsWith(c.head)) << name.toStdString() << ": " << bytes().left(20).toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(' ').toStdString();
  }
  // A new name is not asked about.
  questions.clear();
  saveFilter = filters[0];
  saveAnswer = Path(QStringLiteral("new"));
  Click(*w, "ButtonSave");
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("new.pdf"))));
}

TEST_F(PreviewCommandsTest, ChangedPagesAreNotLostWithoutAQuestion) {
  using Answer = PreviewWindow::UnsavedAnswer;
  // Unchanged, or changed and saved: Close closes at once.
  {
    auto w = Open(TableReport(PageSetup::Letter(false)));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(questions.isEmpty());
  }
  auto w = Open(TableReport(PageSetup::Letter(false)));
  ASSERT_TRUE(w->SetItemText(0, 0, QStringLiteral("Edited Roads")));
  EXPECT_TRUE(w->Unsaved());

  // Every way of closing asks; Cancel stays.
  unsavedAnswer = Answer::Cancel;
  QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
  QTest::keyClick(w.get(), Qt::Key_Escape);
  w->close();
  EXPECT_EQ(questions, (QStringList{"Close", "Close", "Close"}));
  EXPECT_TRUE(w->isVisible());

  // Loading another report asks too, and Cancel keeps the edited pages.
  ASSERT_TRUE(WriteReportFile(TableReport(PageSetup::A4(false)), Path(QStringLiteral("other.lwp"))));
  openAnswer = Path(QStringLiteral("other.lwp"));
  Click(*w, "ButtonLoad");
  EXPECT_EQ(questions.size(), 4);
  EXPECT_EQ(w->Doc().PageAt(0).Items()[0].text, "Edited Roads");

  // Save whose dialog is cancelled stays; Save to a file closes.
  unsavedAnswer = Answer::Save;
  w->close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Unsaved());
  saveFilter = PreviewWindow::SaveFilterNames().back();
  saveAnswer = Path(QStringLiteral("kept"));
  questions.clear();
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(questions, QStringList{"Close"});
  EXPECT_FALSE(w->Unsaved());
  const std::optional<Document> kept = LoadReportFile(Path(QStringLiteral("kept.lwp")));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->PageAt(0).Items()[0].text, "Edited Roads");

  // A deleted page: Discard closes without writing anything.
  auto other = Open(TableReport(PageSetup::Letter(false)));
  confirmAnswer = true;
  Trigger(*other, "ActionDeletePage");
  ASSERT_TRUE(other->Unsaved());
  unsavedAnswer = Answer::Discard;
  askedIn.clear();
  QTest::mouseClick(other->findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
  EXPECT_FALSE(other->isVisible());
  EXPECT_TRUE(askedIn.isEmpty());
}

TEST_F(PreviewCommandsTest, KeysAndTheWheelTurnPagesAndCtrlWheelZooms) {
  auto w = Open(TableReport(PageSetup::Letter(false), 300, 4));
  ASSERT_GE(w->Doc().PageCount(), 4);
  w->resize(900, 700);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->SetZoom(2.0);
  QCoreApplication::processEvents();
  auto* scroll = w->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  // A click into the page takes the keys there; Page Down and Page Up still turn pages.
  QTest::mouseClick(w->PageView(), Qt::LeftButton, {}, QPoint(w->PageView()->width() / 2, 40));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_TRUE(focus == scroll || scroll->isAncestorOf(focus)) << focus->metaObject()->className();
  QTest::keyClick(focus, Qt::Key_PageDown);
  QTest::keyClick(focus, Qt::Key_PageDown);
  EXPECT_EQ(w->CurrentPage(), 2);
  QTest::keyClick(focus, Qt::Key_PageUp);
  EXPECT_EQ(w->CurrentPage(), 1);
  QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(w->CurrentPage(), w->Doc().PageCount() - 1);
  QTest::keyClick(focus, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(w->CurrentPage(), 0);
  // A text typed into the page and kept with Enter hands the keys back to the page.
  w->SetEditMode(true);
  const auto& items = w->Doc().PageAt(0).Items();
  const auto cell = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.text == QLatin1String("r3c2"); });
  ASSERT_NE(cell, items.end());
  QTest::mouseClick(w->PageView(), Qt::LeftButton, {}, w->ItemRectInView(static_cast<int>(cell - items.begin())).center());
  ASSERT_TRUE(w->Editor()->hasFocus());
  QTest::keyClicks(w->Editor(), QStringLiteral("9"));
  QTest::keyClick(w->Editor(), Qt::Key_Return);
  ASSERT_TRUE(QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(w->CurrentPage(), 1);
  w->SetEditMode(false);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  EXPECT_EQ(w->CurrentPage(), 0);

  auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at(scroll->viewport()->width() / 2.0, scroll->viewport()->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
      QWheelEvent event(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(scroll->viewport(), &event);
    }
  };
  // Within the page the wheel scrolls; at its end the next notch shows the next page from its top.
  bar->setValue(0);
  wheel(-1);
  EXPECT_GT(bar->value(), 0);
  EXPECT_EQ(w->CurrentPage(), 0);
  bar->setValue(bar->maximum());
  wheel(-1);
  EXPECT_EQ(w->CurrentPage(), 1);
  EXPECT_EQ(bar->value(), bar->minimum());
  // Upwards at the top: the previous page from its bottom.
  wheel(1);
  EXPECT_EQ(w->CurrentPage(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // Half a notch of a fine wheel does nothing yet.
  bar->setValue(bar->maximum());
  {
    const QPointF at(10, 10);
    QWheelEvent half(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &half);
  }
  EXPECT_EQ(w->CurrentPage(), 0);

  // Ctrl+wheel steps through the zoom box's factors.
  auto* zoomBox = w->findChild<QComboBox*>(QStringLiteral("ComboZoom"));
  wheel(1, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(w->Zoom(), 3.0);
  EXPECT_EQ(w->CurrentPage(), 0);
  wheel(-2, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.5);
  EXPECT_EQ(zoomBox->currentText(), "150%");
  wheel(-9, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(w->Zoom(), 0.5);

  // A whole page on the screen: every notch turns a page, and the last page stays.
  w->SetFit(PreviewWindow::Fit::WholePage);
  QCoreApplication::processEvents();
  wheel(-2);
  EXPECT_EQ(w->CurrentPage(), 2);
  wheel(-(w->Doc().PageCount() + 3));
  EXPECT_EQ(w->CurrentPage(), w->Doc().PageCount() - 1);
}

TEST_F(PreviewCommandsTest, PrintToFileStartsInTheExportFolder) {
  PreviewOptions options;
  options.folder = Path(QStringLiteral("exports"));
  auto w = Open(TableReport(PageSetup::Letter(false)), options);
  QString offered;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) offered = name->text();
    dialog->reject();
  });
  w->PrintWithDialog();
  EXPECT_EQ(offered, QDir(options.folder).absoluteFilePath(QStringLiteral("Table.pdf")));
}

}  // namespace
}  // namespace lwb::report::test
