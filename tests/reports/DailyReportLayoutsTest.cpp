// The three daily reports of a two-day, two-lane study written to PDF and read back with pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>

#include "ReportFixtures.h"
#include "reportengine/ReportEngine.h"
#include "reports/DailyReportLayouts.h"
#include "reports/DailyReportsForm.h"

namespace lwb {
namespace {

// Runs during static initialization, so the offscreen platform is set before SetUpTestSuite
// creates the application. The last argument overwrites any value already in the environment.
const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

using test::At;

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // Any failure gives an empty string: the program not starting, not ending within 60 seconds,
  // crashing or exiting nonzero. The page checks then fail on empty text instead of the test
  // aborting.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Two lanes over two days from Tuesday 2017-08-22: from 07:00 to 08:59 lane 1 has a class-2 car at
// 40-44 mph every minute, lane 2 a class-4 truck at 35-39 mph every other minute.
struct TwoLaneStudy {
  test::HandStudy h{5, false};
  RangeSelection range;
  TAutomaticCounterReportsForm form;

  TwoLaneStudy() {
    DeviceData& s = h.study;
    s.Layout.LaneCount = 2;
    test::SetLaneName(s, 1, "Northbound");
    test::SetLaneName(s, 2, "Southbound");
    // Marks class #4, the one lane 2's vehicles are counted in, as a truck. This gives Southbound
    // 60 trucks (100%) and the total 60 of 180.
    s.LoadedScheme->GetClass(4)->Truck = 1;
    s.LoadedScheme->SchemeId = 1001;
    // The MPH speed report prints this stored value as "Posted Speed: 50".
    s.Processing.PostedSpeed = 80;
    std::snprintf(s.Settings.Location, sizeof s.Settings.Location, "Main St at 5th");
    std::snprintf(s.Header.UnitId, sizeof s.Header.UnitId, "UNIT7");
    std::snprintf(s.Header.SerialNumber, sizeof s.Header.SerialNumber, "0001234567");
    s.Path = "/data/studies/main st.lwb";
    for (int day = 0; day < 2; ++day) {
      for (int m = 0; m < 120; ++m) {
        BINNED_DATA& r =
            h.Add(At(2017, 8, 22 + day, 7, 0).AddMinutes(static_cast<uint64_t>(m)), m == 119 ? 1320 : 0);
        r.Vehicles[0] = 1;
        // Zero-based class 1 and speed bin 7 show up on the reports as class column #2 and the
        // seventh speed column, 40-44.
        r.AddLaneClass(0, 1);
        r.AddLaneSpeedBin(0, 7);
        // Lane 2 gets a vehicle on even minutes only, so 30 an hour and 60 over the two hours.
        if (m % 2 == 0) {
          r.Vehicles[1] = 1;
          r.AddLaneClass(1, 3);
          r.AddLaneSpeedBin(1, 6);
        }
      }
    }
    h.study.MinuteBins.Newest()->EmptyIntervalsAfter = 0;
    const int32_t lanes = static_cast<int32_t>(0x80000003u);
    // Volume, class and speed reports all use the same lane selection over the two days at a
    // 60-minute interval.
    range = test::MakeRange(At(2017, 8, 22), At(2017, 8, 24), 60,
                            {{kReportVolume, lanes}, {kReportClass, lanes}, {kReportSpeed, lanes}});
    form.Interval = 60;
    form.CompanyName = "Larkspur County Roads";
    form.VersionText = "1.0.0.0";
    // The fixed clock gives the "Printed: 03/05/2024 at 14:07" line checked on page 1.
    form.Clock = [] { return At(2024, 3, 5, 14, 7); };
    // Prepares after every setting above, so the form's data reflects them.
    form.PrepareReportData(&h.study, &range);
  }
};

class DailyReportLayouts : public ::testing::Test {
 protected:
  // Runs once for the suite, before any document is laid out or written.
  static void SetUpTestSuite() { report::EnsureApplication(); }

  // Writes the document as PDF and returns each page's text (pdftotext -layout).
  QStringList PdfPages(const report::Document& doc, const QString& name) {
    // The PDF goes into the fixture's temporary directory, which QTemporaryDir removes when the
    // fixture is destroyed.
    const QString pdf = dir_.filePath(name);
    QString error;
    EXPECT_TRUE(report::WritePdf(doc, pdf, &error)) << error.toStdString();
    // Setting LWB_KEEP_REPORT_PDF to a directory keeps a copy of each PDF there for inspection.
    if (const char* keep = std::getenv("LWB_KEEP_REPORT_PDF")) QFile::copy(pdf, QDir(keep).filePath(name));
    QStringList pages;
    // Calls pdftotext once per page: -f and -l take 1-based page numbers, and "-" sends the text
    // to standard output. The result has one string per page even when a call fails.
    for (int p = 1; p <= doc.PageCount(); ++p)
      pages << RunTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                        QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")});
    return pages;
  }
  QTemporaryDir dir_;
};

// Every pattern found on the page, in any order; reports the page when one is missing.
void ExpectOnPage(const QString& page, std::initializer_list<const char*> patterns) {
  // Each pattern is a regular expression, so literal dots, parentheses and "#" runs are escaped in
  // the callers.
  for (const char* p : patterns)
    EXPECT_TRUE(page.contains(QRegularExpression(QString::fromUtf8(p)))) << p << "\n--- page ---\n"
                                                                         << page.toStdString();
}

TEST_F(DailyReportLayouts, VolumeReportPages) {
  TwoLaneStudy s;
  report::Document doc;
  EXPECT_EQ(PrepareVolumeReport(s.form, doc), 2);  // one page per day
  const QStringList pages = PdfPages(doc, "volume.pdf");
  ASSERT_EQ(pages.size(), 2);
  // "Totals 120 60 180" adds the two days' hours: 60+60 for lane 1 and 30+30 for lane 2. The 00:00
  // row is dashes, while 09:00 after the data reads 0.
  ExpectOnPage(pages[0], {"Printed: 03/05/2024 at 14:07",
                          "Larkspur Workbook v1\\.0\\.0\\.0",
                          "\\(s/n# 0001234567\\)",
                          "Larkspur County Roads",
                          "Daily Vehicle Volume Report",
                          "Study Date:\\s+Tuesday, 08/22/2017",
                          "Unit ID:\\s+UNIT7",
                          "Location:\\s+Main St at 5th",
                          "Northbound\\s+Southbound\\s+Total",
                          "00:00 - 00:59\\s+-\\s+-\\s+-",
                          "07:00 - 07:59\\s+60\\s+30\\s+90\\n",
                          "08:00 - 08:59\\s+60\\s+30\\s+90\\n",
                          "09:00 - 09:59\\s+0\\s+0\\s+0\\n",
                          "Totals\\s+120\\s+60\\s+180\\n",
                          "AM Peak Time\\s+07:00 - 07:59\\s+06:59 - 07:58\\s+07:00 - 07:59",
                          "AM Peak Volume\\s+60\\s+30\\s+90\\n",
                          "PM Peak Time\\s+N/A\\s+N/A\\s+N/A",
                          "PM Peak Volume\\s+0\\s+0\\s+0\\n",
                          "/data/studies/main st\\.lwb",
                          "Page 1\\n"});
  ExpectOnPage(pages[1],
               {"Study Date:\\s+Wednesday, 08/23/2017", "Page 2\\n", "Totals\\s+120\\s+60\\s+180\\n"});
  // Comments are not printed by default.
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Comments:")));
}

TEST_F(DailyReportLayouts, ClassReportPagesWithTrucksAndLegend) {
  TwoLaneStudy s;
  report::Document doc;
  // Lane 1, lane 2 and the total, each over both days.
  EXPECT_EQ(PrepareClassReport(s.form, doc), 6);
  const QStringList pages = PdfPages(doc, "class.pdf");
  ASSERT_EQ(pages.size(), 6);
  // Lane 1's vehicles are all class #2, which is not a truck, so its truck summary is all zero.
  ExpectOnPage(
      pages[0],
      {"Daily Northbound Classes Report", "#1\\s+#2\\s+#3\\s+#4\\s+#5\\s+Total",
       "07:00 - 07:59\\s+0\\s+60\\s+0\\s+0\\s+0\\s+60\\n", "Totals\\s+0\\s+120\\s+0\\s+0\\s+0\\s+120\\n",
       "Percent of Total\\s+0\\.0\\s+100\\.0\\s+0\\.0\\s+0\\.0\\s+0\\.0\\s+100\\n",
       "Percent of AM\\s+0\\.0\\s+100\\.0", "Percent of PM\\s+0\\.0\\s+0\\.0", "Truck Summary:",
       "Total Trucks:\\s+0\\s+% Trucks:\\s+0\\.0\\s+AM % Trucks:\\s+0\\.0\\s+PM % Trucks:\\s+0\\.0",
       "Classification Scheme:\\s+Hand\\s+\\(ID: 1001\\)",
       "#1\\s+Class 1\\s+#3\\s+Class 3\\s+#5\\s+Class 5\\n", "#2\\s+Class 2\\s+#4\\s+Class 4\\n"});
  // Pages run lane by lane with two days each: page 3 is Southbound's first day and pages 5 and 6
  // are the total.
  ExpectOnPage(
      pages[2],
      {"Daily Southbound Classes Report", "07:00 - 07:59\\s+0\\s+0\\s+0\\s+30\\s+0\\s+30\\n",
       "Total Trucks:\\s+60\\s+% Trucks:\\s+100\\.0\\s+AM % Trucks:\\s+100\\.0\\s+PM % Trucks:\\s+0\\.0"});
  // Total trucks are lane 2's 60 of 180 vehicles, 33.3%.
  ExpectOnPage(pages[4], {"Daily Total Classes Report", "07:00 - 07:59\\s+0\\s+60\\s+0\\s+30\\s+0\\s+90\\n",
                          "Total Trucks:\\s+60\\s+% Trucks:\\s+33\\.3\\s+AM % Trucks:\\s+33\\.3"});
  ExpectOnPage(pages[5], {"Daily Total Classes Report", "Wednesday, 08/23/2017", "Page 6\\n"});
}

TEST_F(DailyReportLayouts, SpeedReportPagesWithStatistics) {
  TwoLaneStudy s;
  report::Document doc;
  EXPECT_EQ(PrepareSpeedReport(s.form, doc), 6);
  const QStringList pages = PdfPages(doc, "speed.pdf");
  ASSERT_EQ(pages.size(), 6);
  // Bin headings on two lines: "40-" over "44".
  ExpectOnPage(
      pages[0],
      {"Daily Northbound Speeds \\(MPH\\)", "Posted Speed:\\s+50", "5-\\s+15-\\s+20-\\s+25-",
       "14\\s+19\\s+24\\s+29", "Total\\n", "07:00 - 07:59(\\s+0){6}\\s+60(\\s+0){8}\\s+60\\n",
       "Standard Deviation:\\s+1\\.4 MPH", "Mean Speed:\\s+42\\.5 MPH", "Median Speed:\\s+42\\.5 MPH",
       "Modal Speed:\\s+42\\.5 MPH", "Ten Mile Pace:\\s+35 to 44 MPH",
       "Percent in Ten Mile Pace:\\s+100\\.0%", "85th Percentile:\\s+44\\.2 MPH",
       "15th Percentile:\\s+40\\.7 MPH", "90th Percentile:\\s+44\\.5 MPH", "95th Percentile:\\s+44\\.7 MPH"});
  // The lowest speed line is not printed on this report.
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Lowest Speed")));
  ExpectOnPage(pages[4],
               {"Daily Total Speeds \\(MPH\\)", "07:00 - 07:59(\\s+0){5}\\s+30\\s+60(\\s+0){8}\\s+90\\n",
                "Ten Mile Pace:\\s+35 to 44 MPH"});
  // Without a posted speed the line is left out.
  s.h.study.Processing.PostedSpeed = 0;
  report::Document none;
  PrepareSpeedReport(s.form, none);
  // The text dump checks the layout without writing a PDF.
  EXPECT_FALSE(report::TextDump(none, false).contains(QStringLiteral("Posted Speed:")));
}

TEST_F(DailyReportLayouts, PagesOfAFifteenMinuteDayBreakAndKeepTheirHeaders) {
  TwoLaneStudy s;
  s.form.Interval = 15;
  s.range.Stop = At(2017, 8, 23);
  // A 15-minute interval over one day gives 96 slot rows.
  s.form.PrepareReportData(&s.h.study, &s.range);
  report::Document doc;
  const int pages = PrepareVolumeReport(s.form, doc);
  EXPECT_EQ(pages, 2);  // 96 rows and the statistics rows run onto a second page
  const QString dump = report::TextDump(doc, false);
  EXPECT_EQ(dump.count(QStringLiteral("Daily Vehicle Volume Report")), 2);
  // The dump quotes item text, so each slot label and the Totals label are counted exactly.
  EXPECT_EQ(dump.count(QStringLiteral("\"07:15 - 07:29\"")), 1);
  EXPECT_EQ(dump.count(QStringLiteral("\"Totals\"")), 1);
  // A page that ends before its 24 hours (48 rows): the bold rule still starts at row 96, so its
  // statistics rows print in normal weight; the total column stays bold.
  s.range.Stop = At(2017, 8, 22, 12, 0);
  s.form.PrepareReportData(&s.h.study, &s.range);
  report::Document half;
  ASSERT_EQ(PrepareVolumeReport(s.form, half), 1);
  auto boldOf = [&](const QString& text) {
    // Returns the boldness of the first item whose text matches exactly. It records a failure if
    // no item matches.
    for (const report::Item& item : half.PageAt(0).Items())
      if (item.text == text) return item.style->font.bold;
    ADD_FAILURE() << "no " << text.toStdString();
    return false;
  };
  EXPECT_FALSE(boldOf(QStringLiteral("120")));  // lane 1 "Totals"
  EXPECT_TRUE(boldOf(QStringLiteral("180")));   // the total column's "Totals"
  // In 07:00-07:14 lane 1 has 15 vehicles and lane 2 has 8 (even minutes 0 to 14), which makes 23.
  EXPECT_TRUE(boldOf(QStringLiteral("23")));    // 07:00 - 07:14 in the total column
  // A selection that ticks nothing prints nothing.
  s.range.EntryLanes[1] = 0;
  s.form.PrepareReportData(&s.h.study, &s.range);
  report::Document empty;
  // The class report lays out no pages and returns 0.
  EXPECT_EQ(PrepareClassReport(s.form, empty), 0);
  EXPECT_EQ(empty.PageCount(), 0);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// The reports of a synthesized, processed two-lane study with the shipped FHWA scheme at 15 minutes, in
// both unit systems: every item lies inside the page margins, and every text fits its box.
TEST_F(DailyReportLayouts, SynthesizedStudyPagesStayInsideTheirMargins) {
  // Runs the whole layout once in US units and once in metric.
  for (bool metric : {false, true}) {
    test::SynthStudy s(1.5, metric);
    RangeSelection range =
        test::MakeRange(At(2025, 6, 3), At(2025, 6, 5), 15,
                        {{kReportVolume, test::kLanesAndTotal}, {kReportClass, 0x1}, {kReportSpeed, 0x1}});
    TAutomaticCounterReportsForm form;
    form.Interval = 15;
    form.PrepareReportData(&s.study, &range);
    report::Document doc;
    // All three reports are appended to one document, so the page checks below cover every page of
    // each report.
    PrepareVolumeReport(form, doc);
    PrepareClassReport(form, doc);
    PrepareSpeedReport(form, doc);
    ASSERT_GE(doc.PageCount(), 6);
    for (int p = 0; p < doc.PageCount(); ++p) {
      const report::Page& page = doc.PageAt(p);
      const report::RectMM area = page.Setup().ContentRect();
      for (const report::Item& item : page.Items()) {
        const report::RectMM& r = item.rect;
        // The 0.01 mm allowance absorbs rounding in the layout arithmetic.
        EXPECT_TRUE(r.x >= area.x - 0.01 && r.y >= area.y - 0.01 && r.Right() <= area.Right() + 0.01 &&
                    r.Bottom() <= area.Bottom() + 0.01)
            << "page " << p + 1 << ": " << item.text.toStdString();
        // Only text items with a style are measured against their box width.
        if (item.kind == report::ItemKind::Text && item.style) {
          EXPECT_LE(report::TextMeasure::ItemWidthMM(*item.style, item.text), r.w + 0.01)
              << "page " << p + 1 << ": " << item.text.toStdString();
        }
      }
    }
    // Also writes each unit system's document as PDF. WritePdf's success is checked inside
    // PdfPages, and the page text returned here is not used.
    PdfPages(doc, metric ? "synth-metric.pdf" : "synth.pdf");
  }
}

}  // namespace
}  // namespace lwb
