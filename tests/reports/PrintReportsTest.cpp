// The print driver: which reports a selection prints, in which order, and what each output returns.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <set>

#include "fixtures/PdfRuns.h"
#include "platform/UiServices.h"
#include "reportengine/ReportEngine.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "reports/WeeklyFixtures.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;

constexpr int32_t kLane1 = 1, kLane2 = 2, kTotal = static_cast<int32_t>(0x80000000u);

// Records what would have been shown or printed.
class RecordingOutput : public PrintOutput {
 public:
  bool HasDisplay() override { return display; }
  bool Preview(const report::Document& document, const report::PreviewOptions& options, std::string*) override {
    previewed = document.PageCount();
    previewOptions = options;
    return true;
  }
  bool Print(const report::Document& document, std::string* error) override {
    printed = document.PageCount();
    if (!printerWorks && error) *error = "printer offline";
    return printerWorks;
  }
  bool WritePdf(const report::Document& document, const std::string& path, std::string* error) override {
    return ReportEngineOutput()->WritePdf(document, path, error);
  }
  bool display = true;
  bool printerWorks = true;
  int previewed = -1;
  int printed = -1;
  report::PreviewOptions previewOptions;
};

class PrintReportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    report::EnsureApplication();
    study_ = test::SynthesizedStudy(2, 400, 5).release();
  }
  static void TearDownTestSuite() {
    delete study_;
    study_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(study_) << "FHWA.lwq not readable";
    selection.Start = At(2025, 6, 1);
    selection.Stop = Plus(selection.Start, 2 * 1440 - 1);
    selection.Interval = 60;
    selection.WeekStart = 1;
    selection.ADTMethod = 2;
    selection.Valid = 1;
    setup.ReportsForm = &daily;
    setup.CustomForm = &custom;
    setup.PrintSelection = &selection;
    setup.ExportSelection = &selection;
    setup.Output = &output;
    setup.Ui = &ui;
  }

  void Add(int32_t type, int32_t lanes) {
    selection.EntryType[selection.NumEntries] = type;
    selection.EntryLanes[selection.NumEntries] = lanes;
    ++selection.NumEntries;
  }

  // The report each page of the combined document belongs to, by its title.
  std::vector<std::string> PageKinds() {
    report::Document doc;
    PrepareCombinedReport(*study_, setup, false, doc);
    std::vector<std::string> kinds;
    for (int p = 0; p < doc.PageCount(); ++p) {
      std::string kind = "?";
      for (const QString& text : doc.PageAt(p).Texts()) {
        if (text == "Daily Vehicle Volume Report") kind = "volume";
        if (text.startsWith("Daily ") && text.endsWith(" Classes Report")) kind = "class";
        if (text.startsWith("Daily ") && text.contains(" Speeds (")) kind = "speed";
        if (text == "Weekly Volumes") kind = "weekly";
      }
      if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    return kinds;
  }

  static DeviceData* study_;
  TAutomaticCounterReportsForm daily;
  CustomReportsForm custom;
  RangeSelection selection;
  RecordingOutput output;
  platform::RecordingUiServices ui;
  PrintSetup setup;
};

DeviceData* PrintReportsTest::study_ = nullptr;

TEST_F(PrintReportsTest, DocumentOrderIsVolumeClassSpeedThenWeekly) {
  // Entries in another order than printed.
  Add(kReportWeeklyVolume, 0);
  Add(kReportSpeed, kLane1);
  Add(kReportClass, kLane2 | kTotal);
  Add(kReportVolume, kLane1 | kLane2 | kTotal);
  EXPECT_EQ(PageKinds(), (std::vector<std::string>{"volume", "class", "speed", "weekly"}));

  std::string error;
  EXPECT_EQ(PrintReports(*study_, setup, true, false, &error), kPrintOk) << error;
  EXPECT_GT(output.previewed, 3);
  EXPECT_FALSE(ui.waitCursor);
  EXPECT_EQ(PrintReports(*study_, setup, false, false, &error), kPrintOk);
  EXPECT_EQ(output.printed, output.previewed);
}

TEST_F(PrintReportsTest, WeeklyOnlyAndSelectionsWithoutDailyPages) {
  Add(kReportWeeklyVolume, 0);
  EXPECT_EQ(PageKinds(), (std::vector<std::string>{"weekly"}));

  // A class entry whose lanes are all unticked adds nothing; the weekly pages stay.
  Add(kReportClass, 0);
  EXPECT_EQ(PageKinds(), (std::vector<std::string>{"weekly"}));

  // Axle volume is written by the exports only: printing it alone gives no page.
  selection.NumEntries = 0;
  Add(kReportAxleVolume, kLane1 | kLane2 | kTotal);
  EXPECT_TRUE(PageKinds().empty());
  std::string error;
  EXPECT_EQ(PrintReports(*study_, setup, true, false, &error), kPrintNoPages);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(output.previewed, -1);
}

TEST_F(PrintReportsTest, PdfResults) {
  QTemporaryDir dir;
  std::string error;

  // No entry: nothing is written, an older file at the path is kept.
  const QString kept = dir.filePath("kept.pdf");
  {
    std::ofstream(kept.toStdString()) << "older";
  }
  setup.PdfFileName = kept.toStdString();
  EXPECT_EQ(PrintReports(*study_, setup, false, true, &error), kPrintNoPages);
  QFile f(kept);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("older"));

  // A PDF that cannot be written.
  Add(kReportVolume, kLane1);
  setup.PdfFileName = dir.filePath("no such folder/report.pdf").toStdString();
  EXPECT_EQ(PrintReports(*study_, setup, false, true, &error), kPrintPdfNotWritten);
  EXPECT_NE(error.find("report.pdf"), std::string::npos);

  // Written, from the export selection (the print selection is not consulted).
  RangeSelection empty;
  setup.PrintSelection = &empty;
  Add(kReportWeeklyVolume, 0);
  const QString path = dir.filePath("report.pdf");
  setup.PdfFileName = path.toStdString();
  Add(kReportSpeed, kTotal);
  ASSERT_EQ(PrintReports(*study_, setup, false, true, &error), kPrintOk) << error;
  if (qEnvironmentVariableIsSet("LWB_KEEP_PAGES")) QFile::copy(path, qEnvironmentVariable("LWB_KEEP_PAGES") + "/combined.pdf");
  QProcess info;
  info.start("pdfinfo", {path});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Author:          Larkspur Workbook")) << text.toStdString();
  // Two volume pages (one a day), two speed pages and one weekly page.
  EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+5\\b"))) << text.toStdString();
}

TEST_F(PrintReportsTest, PreviewWithoutDisplayAndPrinterFailures) {
  Add(kReportVolume, kLane1);
  std::string error;
  output.display = false;
  EXPECT_EQ(PrintReports(*study_, setup, true, false, &error), kPrintNoDisplay);
  EXPECT_NE(error.find("display"), std::string::npos);
  EXPECT_EQ(output.previewed, -1);

  output.printerWorks = false;
  EXPECT_EQ(PrintReports(*study_, setup, false, false, &error), kPrintFailed);
  EXPECT_EQ(error, "printer offline");

  // The report engine's own outputs, as a batch run without a display meets them.
  if (report::EnsureApplication()) GTEST_SKIP() << "a display is available: the preview would open";
  setup.Output = nullptr;
  EXPECT_EQ(PrintReports(*study_, setup, true, false, &error), kPrintNoDisplay);
}

TEST_F(PrintReportsTest, TheOrganisationNameHeadsEveryDailyAndWeeklyPage) {
  Add(kReportVolume, kLane1 | kTotal);
  Add(kReportClass, kLane2);
  Add(kReportSpeed, kTotal);
  Add(kReportWeeklyVolume, 0);
  setup.CompanyName = "Stra\u00dfenbau & Co";  // beyond ASCII, as Preferences keeps it (UTF-8)
  QTemporaryDir dir;
  setup.PdfFileName = dir.filePath("named.pdf").toStdString();
  std::string error;
  ASSERT_EQ(PrintReports(*study_, setup, false, true, &error), kPrintOk) << error;
  const testing::PdfPages pdf = testing::ReadPdfRuns(setup.PdfFileName);
  EXPECT_EQ(PageKinds(), (std::vector<std::string>{"volume", "class", "speed", "weekly"}));
  EXPECT_TRUE(testing::NameInEveryHeader(pdf, setup.CompanyName));

  // No name set: no empty bold run either, and the title keeps its place.
  setup.CompanyName.clear();
  ASSERT_EQ(PrintReports(*study_, setup, false, true, &error), kPrintOk) << error;
  for (const testing::PdfRun& run : testing::ReadPdfRuns(setup.PdfFileName).runs)
    EXPECT_FALSE(run.size > 11.5 && run.Bold()) << run.text;
}

// Every text of every page inside the page's printable area, in points from the PDF.
::testing::AssertionResult InsideMargins(const testing::PdfPages& pdf, const report::PageSetup& paper) {
  const double pt = 72 / 25.4;
  for (const testing::PdfRun& run : pdf.runs) {
    const double left = paper.margins.left * pt - 1, top = paper.margins.top * pt - 1;
    const double right = (paper.WidthMM() - paper.margins.right) * pt + 1;
    const double bottom = (paper.HeightMM() - paper.margins.bottom) * pt + 1;
    if (run.left < left || run.top < top || run.left + run.width > right || run.top + run.height > bottom)
      return ::testing::AssertionFailure() << "page " << run.page << ": \"" << run.text << "\" at " << run.left << ","
                                           << run.top << " " << run.width << "x" << run.height;
  }
  return ::testing::AssertionSuccess();
}

// The texts of a document once each, without page numbers.
std::set<QString> TextSet(const report::Document& doc) {
  std::set<QString> texts;
  for (int p = 0; p < doc.PageCount(); ++p)
    for (const QString& t : doc.PageAt(p).Texts())
      if (!t.startsWith(QLatin1String("Page ")) && !t.startsWith(QLatin1String("Printed: "))) texts.insert(t);
  return texts;
}

TEST_F(PrintReportsTest, PageSetupInThePreviewPreparesTheReportsAgainOnThePaper) {
  Add(kReportVolume, kLane1 | kLane2 | kTotal);
  Add(kReportSpeed, kLane1);
  Add(kReportWeeklyVolume, 0);
  setup.CompanyName = "County Roads";
  setup.ExportFolder = "/srv/exports";
  std::string error;
  ASSERT_EQ(PrintReports(*study_, setup, true, false, &error), kPrintOk) << error;
  EXPECT_EQ(output.previewOptions.folder, QStringLiteral("/srv/exports"));
  ASSERT_TRUE(output.previewOptions.relayout);
  report::Document letter;
  PrepareCombinedReport(*study_, setup, false, letter);

  QTemporaryDir dir;
  // A4 both ways with margins that leave the width the reports are drawn for, and portrait with wide
  // side margins, narrower than that: there the pages are made smaller as a whole.
  const std::pair<const char*, report::PageSetup> papers[] = {
      {"landscape", report::PageSetup::A4(true, report::MarginsMM{10, 12, 10, 12})},
      {"portrait", report::PageSetup::A4(false, report::MarginsMM{5, 12, 5, 12})},
      {"narrow", report::PageSetup::A4(false, report::MarginsMM{25, 12, 10, 12})},
  };
  for (const auto& [name, a4] : papers) {
    SCOPED_TRACE(name);
    report::Document doc;
    ASSERT_TRUE(output.previewOptions.relayout(a4, doc));
    const QString path = dir.filePath(QString::fromLatin1(name) + ".pdf");
    ASSERT_TRUE(report::WritePdf(doc, path));
    const testing::PdfPages pdf = testing::ReadPdfRuns(path.toStdString());
    ASSERT_EQ(pdf.Count(), doc.PageCount());
    for (const auto& [w, h] : pdf.sizes) {
      EXPECT_NEAR(w, a4.landscape ? 842 : 595, 1);
      EXPECT_NEAR(h, a4.landscape ? 595 : 842, 1);
    }
    EXPECT_TRUE(InsideMargins(pdf, a4));
    // Nothing cut or lost: every text of the Letter pages is on the A4 pages.
    EXPECT_EQ(TextSet(doc), TextSet(letter));
    if (std::string(name) != "narrow") {
      EXPECT_TRUE(testing::NameInEveryHeader(pdf, "County Roads"));
      continue;
    }
    // 175 mm of the 200 the reports are drawn for: everything 0.875 times its size, the name included.
    int names = 0;
    for (const testing::PdfRun& run : pdf.runs) {
      if (run.text != "County Roads") continue;
      ++names;
      EXPECT_NEAR(run.size, 12 * 0.875, 0.6);
    }
    EXPECT_EQ(names, pdf.Count());
  }
}

}  // namespace
}  // namespace lwb
