// Report texts on every paper: read back from the PDF (pdftotext -bbox), every word lies inside the box
// of its text item, no two words overlap, and every word is whole or visibly elided with "...". A long
// organisation name, small paper and wide side margins are the cases that used to run texts into each
// other and cut them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <set>

#include "reportengine/ReportEngine.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "reports/WeeklyFixtures.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;

// Lane masks for the selection's EntryLanes: lanes 1 and 2 are single bits, and the top bit is
// OR'd in beside them; the cast stores 0x80000000 in a signed 32-bit int.
constexpr int32_t kLane1 = 1, kLane2 = 2, kTotal = static_cast<int32_t>(0x80000000u);
// Points per millimetre (72 pt per inch, 25.4 mm per inch). Item rects are in millimetres and
// pdftotext boxes are in points, so 10 mm becomes about 28.35 pt.
constexpr double kPt = 72 / 25.4;

// Seventy characters, as a county department's full name runs.
const char kLongName[] = "Greater Lakeside Globe County Department of Public Works, Traffic Unit";
// sizeof counts the terminating NUL, hence the minus one; the assertion pins the name at 70
// characters.
static_assert(sizeof(kLongName) - 1 == 70);

// A word as pdftotext reports it. The box corners are in points and are compared directly with
// item rects scaled by kPt.
struct PdfWord {
  int page = 0;  // from 0
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  QString text;
};

// Runs pdftotext with -bbox, sends its output to stdout ("-") and turns each <word> element into a
// PdfWord. It returns an empty vector if the tool does not finish within 60 s or exits non-zero,
// and TextsFitTheirBoxes reports that case as "no words read back".
std::vector<PdfWord> ReadWords(const QString& pdf) {
  std::vector<PdfWord> words;
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return words;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  // One pattern matches either a page start or a word with its four coordinates and text. A single
  // pass over the matches therefore sees pages and words in document order, and the text group
  // stops at the first '<'.
  static const QRegularExpression re(QStringLiteral(
      "<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
  // Starts below zero so that the first "<page" match numbers that page 0.
  int page = -1;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith(QLatin1String("<page"))) {
      ++page;
      continue;
    }
    QString text = m.captured(5);
    // Turns pdftotext's entity-escaped text back into the characters the report drew, so it can be
    // compared with item text.
    text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), text});
  }
  return words;
}

// Splits on any run of whitespace and drops empty pieces, so "06/01\nSunday" gives two words and a
// blank text gives none.
QStringList Words(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return text.split(blanks, Qt::SkipEmptyParts);
}

// Checks the PDF of a document against the document's text items.
::testing::AssertionResult TextsFitTheirBoxes(const report::Document& doc, const std::vector<PdfWord>& words) {
  // An empty read means pdftotext failed or the PDF holds no text. Either way the check fails
  // instead of passing with nothing to check.
  if (words.empty()) return ::testing::AssertionFailure() << "no words read back";
  // One slack value serves both the containment test and the overlap test, absorbing rounding
  // between millimetre rects and glyph boxes.
  const double tol = 0.6;  // points
  for (const PdfWord& w : words) {
    if (w.page >= doc.PageCount()) return ::testing::AssertionFailure() << "word on page " << w.page + 1;
    const auto& items = doc.PageAt(w.page).Items();
    // Its text item: the one whose box holds it and whose text holds the word (or its elided stem).
    const bool elided = w.text.endsWith(QLatin1String("..."));
    const QString stem = elided ? w.text.chopped(3) : w.text;
    // known means some text item on the page holds the word. placed means at least one such item's
    // box also encloses it, so a repeated word like "NB" may sit in any of its items.
    bool placed = false, known = false;
    for (const report::Item& item : items) {
      if (item.kind != report::ItemKind::Text) continue;
      bool holds = false;
      for (const QString& word : Words(item.text))
        if (elided ? word.startsWith(stem) : word == w.text) holds = true;
      if (!holds) continue;
      known = true;
      const report::RectMM& r = item.rect;
      // Each edge of the word must lie within the item's rect scaled to points, widened by tol on
      // every side.
      if (w.x0 >= r.x * kPt - tol && w.x1 <= r.Right() * kPt + tol && w.y0 >= r.y * kPt - tol &&
          w.y1 <= r.Bottom() * kPt + tol)
        placed = true;
    }
    if (!known)
      return ::testing::AssertionFailure() << "page " << w.page + 1 << ": \"" << w.text.toStdString()
                                           << "\" is no whole word of any text and shows no \"...\"";
    if (!placed)
      return ::testing::AssertionFailure() << "page " << w.page + 1 << ": \"" << w.text.toStdString() << "\" at "
                                           << w.x0 << "," << w.y0 << "-" << w.x1 << "," << w.y1
                                           << " lies outside its text's box";
  }
  // Checks each pair of words once. The inner loop stops at the first word of another page, which
  // relies on ReadWords returning words grouped page by page.
  for (size_t i = 0; i < words.size(); ++i) {
    for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
      const PdfWord& a = words[i];
      const PdfWord& b = words[j];
      // dx and dy are the width and height of the two boxes' intersection, and both must exceed
      // tol. For example, x spans 10..20 and 19.8..30 give dx = 0.2, so the two boxes pass as
      // neighbours.
      const double dx = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double dy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      if (dx > tol && dy > tol)
        return ::testing::AssertionFailure() << "page " << a.page + 1 << ": \"" << a.text.toStdString()
                                             << "\" runs into \"" << b.text.toStdString() << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

class TextFitTest : public ::testing::Test {
 protected:
  // Built once for the suite: the application first, then two synthesized days at 400 vehicles per
  // lane per day with seed 5. The study is held by a raw static pointer that TearDownTestSuite
  // deletes.
  static void SetUpTestSuite() {
    report::EnsureApplication();
    study_ = test::SynthesizedStudy(2, 400, 5).release();
  }
  static void TearDownTestSuite() {
    delete study_;
    study_ = nullptr;
  }

  void SetUp() override {
    // SynthesizedStudy returns null when FHWA.lwq cannot be loaded, so every test stops here
    // instead of dereferencing it.
    ASSERT_TRUE(study_) << "FHWA.lwq not readable";
    selection.Start = At(2025, 6, 1);
    // Stop is the last minute of the two days: 2 × 1440 minutes after Start, minus one.
    selection.Stop = Plus(selection.Start, 2 * 1440 - 1);
    selection.Interval = 60;
    selection.WeekStart = 1;
    selection.ADTMethod = 2;
    selection.ShowAADT = 1;
    selection.AADTFactor = 0.95f;
    selection.Valid = 1;
    // Appends entries for volume, class and speed at NumEntries. Volume covers both lanes plus the
    // top bit; class and speed cover lane 1 plus the top bit.
    for (int32_t type : {kReportVolume, kReportClass, kReportSpeed}) {
      selection.EntryType[selection.NumEntries] = type;
      selection.EntryLanes[selection.NumEntries] = type == kReportVolume ? (kLane1 | kLane2 | kTotal) : (kLane1 | kTotal);
      ++selection.NumEntries;
    }
    selection.EntryType[selection.NumEntries++] = kReportWeeklyVolume;
    // setup keeps raw pointers to this fixture's forms and selection, so they must outlive every
    // Prepare call.
    setup.ReportsForm = &daily;
    setup.CustomForm = &custom;
    setup.PrintSelection = &selection;
    setup.ExportSelection = &selection;
    // Every paper size must fit this 70-character name without cutting it.
    setup.CompanyName = kLongName;
  }

  // Sets the paper (nullopt keeps the setup's default) and lays out a fresh combined report from
  // the shared study.
  report::Document Prepare(const std::optional<report::PageSetup>& paper) {
    setup.Paper = paper;
    report::Document doc;
    PrepareCombinedReport(*study_, setup, false, doc);
    return doc;
  }

  static DeviceData* study_;
  TAutomaticCounterReportsForm daily;
  CustomReportsForm custom;
  RangeSelection selection;
  PrintSetup setup;
};

DeviceData* TextFitTest::study_ = nullptr;

TEST_F(TextFitTest, LongOrganisationNameOnLetterA5AndNarrowA4) {
  // 148 by 210 mm with 5 mm margins on every side.
  const report::PageSetup a5{148, 210, false, report::MarginsMM{5, 5, 5, 5}};
  const std::pair<const char*, std::optional<report::PageSetup>> papers[] = {
      {"letter", std::nullopt},
      {"a5", a5},
      {"a4-25-10", report::PageSetup::A4(false, report::MarginsMM{25, 5, 10, 5})},
  };
  // The PDFs are written to a temporary folder that is removed when dir goes out of scope.
  QTemporaryDir dir;
  for (const auto& [name, paper] : papers) {
    SCOPED_TRACE(name);
    const report::Document doc = Prepare(paper);
    // More than four pages, so the head of several pages gets checked.
    ASSERT_GT(doc.PageCount(), 4);
    const QString path = dir.filePath(QString::fromLatin1(name) + ".pdf");
    ASSERT_TRUE(report::WritePdf(doc, path));
    const std::vector<PdfWord> words = ReadWords(path);
    // EXPECT rather than ASSERT, so the name check below still runs when the fit check fails.
    EXPECT_TRUE(TextsFitTheirBoxes(doc, words));
    // The name is shown whole at the head of every page (made smaller or put on two lines, not cut).
    for (int p = 0; p < doc.PageCount(); ++p) {
      QStringList shown;
      for (const report::Item& item : doc.PageAt(p).Items()) {
        if (item.kind != report::ItemKind::Text || item.text != QLatin1String(kLongName)) continue;
        for (const PdfWord& w : words)
          if (w.page == p && w.x0 >= item.rect.x * kPt - 1 && w.x1 <= item.rect.Right() * kPt + 1 &&
              w.y0 >= item.rect.y * kPt - 1 && w.y1 <= item.rect.Bottom() * kPt + 1)
            shown << w.text;
      }
      EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), kLongName) << "page " << p + 1;
    }
  }
}

}  // namespace
}  // namespace lwb
