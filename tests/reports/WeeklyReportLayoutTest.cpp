// The weekly volume report laid out from the custom reports form, read back page by page and as PDF.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "reportengine/ReportEngine.h"
#include "reports/CustomReportsForm.h"
#include "reports/WeeklyFixtures.h"
#include "reports/WeeklyReportLayout.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;
using test::Range;
using test::RecordStudy;

class WeeklyReportLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { report::EnsureApplication(); }
};

bool Has(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

int CountOf(const std::vector<QString>& texts, const QString& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

QString PdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Ten days of two-lane traffic from Sunday 1 June 2025: two weeks, the second with four filler days.
struct TenDays {
  RecordStudy s{{"Northbound", "Southbound"}};
  RangeSelection range;
  CustomReportsForm form;
  explicit TenDays(bool metric, int interval = 60) {
    const KMDateTime sunday = At(2025, 6, 1);
    s.Fill(sunday, Plus(sunday, 10 * 1440), [](const KMDateTime& t) -> std::array<int32_t, 4> {
      return {t.HourOfDay() == 7 ? 3 : 1, t.HourOfDay() == 16 ? 4 : 1, 0, 0};
    });
    s.study->Settings.Metric = metric;
    s.study->Path = "/srv/counts/main street.lwb";
    std::strcpy(s.study->Settings.Location, "Main St");
    range = Range(sunday, Plus(sunday, 10 * 1440), interval, 1, 2);
    range.ShowAADT = 1;
    form.CompanyName = "County Roads";
    form.Model.AADTFactor = 0.5f;
    form.PrepareData(s.study.get(), &range, false, false);
  }
};

TEST_F(WeeklyReportLayout, EachWeekStartsAPageWithDayAndLaneColumnsAndStatistics) {
  TenDays t(false);
  report::Document doc;
  const int pages = PrepareWeeklyVolumeReport(t.form, doc);
  ASSERT_EQ(pages, doc.PageCount());
  ASSERT_GE(pages, 2);

  // "Week of" opens a page each time, and no page holds two.
  std::vector<int> weekPages;
  for (int p = 0; p < pages; ++p) {
    const auto texts = doc.PageAt(p).Texts();
    EXPECT_TRUE(Has(texts, "Weekly Volumes")) << p;
    EXPECT_TRUE(Has(texts, "County Roads")) << p;
    EXPECT_TRUE(Has(texts, "/srv/counts/main street.lwb")) << p;
    EXPECT_TRUE(Has(texts, QStringLiteral("Page %1").arg(p + 1))) << p;
    if (Has(texts, "Week of 06/01/2025") || Has(texts, "Week of 06/08/2025")) weekPages.push_back(p);
  }
  ASSERT_EQ(weekPages.size(), 2u);
  EXPECT_EQ(weekPages[0], 0);
  const auto first = doc.PageAt(0).Texts();
  const auto second = doc.PageAt(weekPages[1]).Texts();
  EXPECT_TRUE(Has(second, "Week of 06/08/2025"));

  // Month-first day headers over the lane columns, the average day at the right.
  EXPECT_TRUE(Has(first, "06/01\nSunday"));
  EXPECT_TRUE(Has(first, "06/07\nSaturday"));
  EXPECT_TRUE(Has(first, "Daily Average"));
  EXPECT_EQ(CountOf(first, "NB"), 8);
  EXPECT_EQ(CountOf(first, "SB"), 8);
  EXPECT_TRUE(Has(first, "Start\nTime"));
  EXPECT_TRUE(Has(first, "07:00"));
  EXPECT_TRUE(Has(first, "180"));  // 07:00 on lane 1
  // No filler in the first week; the second has four days of "-" cells (24 rows x 2 lanes each) plus
  // the filler days' totals and missing peaks.
  EXPECT_EQ(CountOf(first, "-"), 0);
  int dashes = 0;
  for (int p = weekPages[1]; p < pages; ++p) dashes += CountOf(doc.PageAt(p).Texts(), "-");
  EXPECT_EQ(dashes, 4 * 24 * 2 + 4 * (2 + 1 + 4 * 2));
  // Six statistics rows under each week's table.
  std::vector<QString> all;
  for (int p = 0; p < pages; ++p) {
    const auto texts = doc.PageAt(p).Texts();
    all.insert(all.end(), texts.begin(), texts.end());
  }
  for (const char* title : {"Lane Total", "Day Total", "AM Peak", "AM Count", "PM Peak", "PM Count"})
    EXPECT_EQ(CountOf(all, title), 2) << title;
  // Summary: ADT of the ten complete days and AADT at factor 0.5.
  const int32_t adt = t.form.Model.Overall.ADT;
  EXPECT_GT(adt, 0);
  EXPECT_TRUE(Has(doc.PageAt(pages - 1).Texts(), QStringLiteral("ADT: %1").arg(adt)));
  EXPECT_TRUE(Has(doc.PageAt(pages - 1).Texts(), QStringLiteral("AADT: %1").arg(t.form.Model.Overall.AADT)));
}

TEST_F(WeeklyReportLayout, OneLaneMetricStudyHasDayFirstShortHeadersAndAverage) {
  RecordStudy s({"Eastbound"});
  const KMDateTime monday = At(2025, 7, 14);
  s.Fill(monday, Plus(monday, 2 * 1440), [](const KMDateTime&) -> std::array<int32_t, 4> { return {1, 0, 0, 0}; });
  s.study->Settings.Metric = 1;
  RangeSelection range = Range(monday, Plus(monday, 2 * 1440), 60, 2, 0);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &range, false, false);
  report::Document doc;
  PrepareWeeklyVolumeReport(form, doc);
  const auto texts = doc.PageAt(0).Texts();
  EXPECT_TRUE(Has(texts, "14/07\nMon"));
  EXPECT_TRUE(Has(texts, "20/07\nSun"));
  EXPECT_TRUE(Has(texts, "Average"));
  EXPECT_FALSE(Has(texts, "Daily Average"));
  EXPECT_EQ(CountOf(texts, "EB"), 8);
  // ADT method 0: both summary lines empty.
  for (int p = 0; p < doc.PageCount(); ++p)
    for (const QString& text : doc.PageAt(p).Texts()) EXPECT_FALSE(text.startsWith("ADT") || text.startsWith("AADT"));
}

TEST_F(WeeklyReportLayout, FourLaneWeekTooWideForAPageBreaksBetweenDays) {
  RecordStudy s({"Northbound", "Southbound", "Eastbound", "Westbound"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Fill(sunday, Plus(sunday, 7 * 1440), [](const KMDateTime&) -> std::array<int32_t, 4> { return {1, 2, 3, 4}; });
  RangeSelection range = Range(sunday, Plus(sunday, 7 * 1440), 60, 1, 2);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &range, false, false);
  report::Document doc;
  ASSERT_EQ(PrepareWeeklyVolumeReport(form, doc), 2);
  // Every day heads its four lane columns on one page only, with all four under it.
  for (const char* day : {"06/01\nSunday", "06/07\nSaturday", "Daily Average"}) {
    int pages = 0;
    for (int p = 0; p < doc.PageCount(); ++p) {
      const auto texts = doc.PageAt(p).Texts();
      if (!Has(texts, day)) continue;
      ++pages;
      EXPECT_TRUE(Has(texts, "WB")) << day;
    }
    EXPECT_EQ(pages, 1) << day;
  }
}

TEST_F(WeeklyReportLayout, LanesWithEqualAbbreviationsKeepTheirOwnColumns) {
  // The first and third lanes both abbreviate to "N"; they are not neighbours, so no number is added.
  RecordStudy s({"North", "South", "North"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Fill(sunday, Plus(sunday, 1440), [](const KMDateTime&) -> std::array<int32_t, 4> { return {1, 2, 3, 0}; });
  RangeSelection range = Range(sunday, Plus(sunday, 1440), 60, 1);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &range, false, false);
  EXPECT_EQ(form.Model.LaneAbbreviation(0), form.Model.LaneAbbreviation(2));
  report::Document doc;
  PrepareWeeklyVolumeReport(form, doc);
  const auto texts = doc.PageAt(0).Texts();
  EXPECT_EQ(CountOf(texts, "N"), 2 * 8);
  EXPECT_EQ(CountOf(texts, "S"), 8);
  // Sunday's hours: 60, 120 and 180 in three columns, not 60 + 180 in one.
  // Sunday and the average day, 24 hours each, plus their AM and PM peak counts.
  EXPECT_EQ(CountOf(texts, "60"), 24 * 2 + 4);
  EXPECT_EQ(CountOf(texts, "180"), 24 * 2 + 4);
  EXPECT_EQ(CountOf(texts, "240"), 0);
}

TEST_F(WeeklyReportLayout, PdfReadBackWithAndWithoutThePath) {
  QTemporaryDir dir;
  for (bool hide : {false, true}) {
    TenDays t(true);
    DateFormats::SetDayFirst(true);  // as processing a metric study sets it
    t.range.HideFilePath = hide;
    t.form.Model.AADTFactor = 0.0f;  // AADT line stays empty
    report::Document doc;
    PrepareWeeklyVolumeReport(t.form, doc);
    const QString path = dir.filePath(hide ? "hidden.pdf" : "full.pdf");
    QString error;
    ASSERT_TRUE(report::WritePdf(doc, path, &error)) << error.toStdString();
    const QString text = PdfText(path);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("Week of 01/06/2025"));
    EXPECT_TRUE(text.contains("Week of 08/06/2025"));
    EXPECT_TRUE(text.contains("Weekly Volumes"));
    EXPECT_TRUE(text.contains("Location:"));
    EXPECT_TRUE(text.contains("Main St"));
    EXPECT_TRUE(text.contains("01/06"));
    EXPECT_TRUE(text.contains("Sunday"));
    EXPECT_TRUE(text.contains("Lane Total"));
    EXPECT_TRUE(text.contains(QStringLiteral("ADT: %1").arg(t.form.Model.Overall.ADT)));
    EXPECT_FALSE(text.contains("AADT:"));
    EXPECT_EQ(text.contains("/srv/counts/main street.lwb"), !hide);
    EXPECT_TRUE(text.contains("main street.lwb"));
    if (!hide && qEnvironmentVariableIsSet("LWB_KEEP_PAGES")) {
      for (int p = 0; p < doc.PageCount(); ++p)
        report::SavePagePng(doc, p, qEnvironmentVariable("LWB_KEEP_PAGES") + QStringLiteral("/week%1.png").arg(p), 90);
    }
  }
  DateFormats::SetDayFirst(false);
}

}  // namespace
}  // namespace lwb
