// The daily reports form: dataset walks, report variables, statistics rows and the page estimate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "reports/DailyReportsForm.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

using test::At;

// Turns any alternative of a ReportValue into its printed text, so expectations can compare
// strings whatever type the form stored.
std::string Text(const ReportValue& v) {
  return ReportValueText(v);
}

// Two days of lane 1 and lane 3 traffic from 2017-08-22 06:00 (a Tuesday): every minute from 07:00 to
// 08:59 holds one vehicle of class 2 at 42 mph on lane 1 and one of class 4 (a truck class) on lane 3;
// the second day has the same.
struct TwoDays {
  // A hand-built study with five classes; the legend cases below pass other class counts to the
  // same fixture.
  test::HandStudy h{5, false};
  RangeSelection range;
  TAutomaticCounterReportsForm form;

  // The interval is the row length in minutes; by default the selection covers the two whole days
  // from the 22nd to the 24th.
  explicit TwoDays(int interval, KMDateTime start = At(2017, 8, 22), KMDateTime stop = At(2017, 8, 24)) {
    // Marking class 4 a truck class is what gives lane 3 a truck total of 120 in the class test
    // while lane 1, which holds only class 2, stays at 0.
    h.study.LoadedScheme->GetClass(4)->Truck = 1;
    // Non-metric: dates read month/day/year and speeds are in MPH. The speed and continuous tests
    // switch this to compare the metric texts.
    h.study.Settings.Metric = 0;
    std::snprintf(h.study.Settings.Location, sizeof h.study.Settings.Location, "Main St");
    std::snprintf(h.study.Settings.Comments, sizeof h.study.Settings.Comments, "Dry");
    std::snprintf(h.study.Header.UnitId, sizeof h.study.Header.UnitId, "UNIT7");
    std::snprintf(h.study.Header.SerialNumber, sizeof h.study.Header.SerialNumber, "0001234567");
    h.study.Path = "/data/studies/main.lwb";
    h.study.LoadedScheme->SchemeId = 42;
    // Each day gets 120 one-minute records, 07:00 to 08:59.
    for (int day = 0; day < 2; ++day) {
      for (int m = 0; m < 120; ++m) {
        // The last minute of each day is added with 22 × 60 after it, which bridges 09:00 to 07:00
        // the next morning. The gap after the very last record is cleared below, so the data ends
        // at the second day's 08:59.
        BINNED_DATA& r =
            h.Add(At(2017, 8, 22 + day, 7, 0).AddMinutes(static_cast<uint64_t>(m)), m == 119 ? 22 * 60 : 0);
        // Index 0 is lane 1 and index 2 is lane 3. The axle counts of 2 and 5 per record are what
        // the axle volume test totals.
        r.Vehicles[0] = 1;
        r.Vehicles[2] = 1;
        r.Axles[0] = 2;
        r.Axles[2] = 5;
        // Class index 1 on lane 1 is class 2, and class index 3 on lane 3 is class 4, the truck
        // class.
        r.AddLaneClass(0, 1);
        r.AddLaneClass(2, 3);
        r.AddLaneSpeedBin(0, 7);  // 40-44 mph
        r.AddLaneSpeedBin(2, 7);
      }
    }
    h.study.MinuteBins.Newest()->EmptyIntervalsAfter = 0;
    // The class entry ticks lanes 1 and 3 plus the total, which the page walk shows as sub-columns
    // 0, 2 and 4.
    range = test::MakeRange(start, stop, interval,
                            {{kReportVolume, test::kLanesAndTotal},
                             {kReportClass, static_cast<int32_t>(0x80000005u)},
                             {kReportSpeed, 1}});
    form.Interval = interval;
    form.CompanyName = "Larkspur County";
    form.VersionText = "1.0.0.0";
    // A fixed clock keeps the printed date and time at 03/05/2024 14:07 in every run.
    form.Clock = [] { return At(2024, 3, 5, 14, 7); };
  }
  // Rebuilds all page and row models from the current study and selection. Tests call it again
  // after changing either.
  void Prepare() { form.PrepareReportData(&h.study, &range); }
};

TEST(DailyReportsForm, PageDatasetsGoSubColumnBySubColumnThenDayByDay) {
  TwoDays d(60);
  d.Prepare();
  std::vector<std::pair<int, std::string>> seen;
  // One class page for each ticked sub-column and day. The walk finishes every day of a sub-column
  // before it moves to the next sub-column.
  for (d.form.frxUserDataSetClassPageFirst(); !d.form.ClassPageEOF(); d.form.frxUserDataSetClassPageNext())
    seen.emplace_back(d.form.ClassData.CurrentSubColumn,
                      d.form.ClassData.CurrentPage->Start.FormatDateMDY("/"));
  const std::vector<std::pair<int, std::string>> want = {{0, "08/22/2017"}, {0, "08/23/2017"},
                                                         {2, "08/22/2017"}, {2, "08/23/2017"},
                                                         {4, "08/22/2017"}, {4, "08/23/2017"}};
  EXPECT_EQ(seen, want);
  // The check-EOF callback reports the same end as ClassPageEOF once the walk is done.
  bool eof = false;
  d.form.frxUserDataSetClassPageCheckEOF(eof);
  EXPECT_TRUE(eof);
  d.form.frxUserDataSetClassPageNext();  // past the end stays at the end
  EXPECT_TRUE(d.form.ClassPageEOF());

  // The volume pages hold every lane side by side, so there is one page per day: two.
  int pages = 0;
  for (d.form.frxUserDataSetVolumePageFirst(); !d.form.VolumePageEOF(); d.form.frxUserDataSetVolumePageNext())
    ++pages;
  EXPECT_EQ(pages, 2);

  // Nothing ticked: the walk is over at once.
  d.range.EntryLanes[1] = 0;
  // With no lane of the class entry ticked, the rebuilt model has no pages.
  d.Prepare();
  d.form.frxUserDataSetClassPageFirst();
  EXPECT_TRUE(d.form.ClassPageEOF());
  // The sub-column index stops at 5, one past the last candidate, and no row is current.
  EXPECT_EQ(d.form.ClassData.CurrentSubColumn, 5);
  EXPECT_EQ(d.form.ClassData.CurrentRow, nullptr);
}

// The cells of one volume page as the data dataset delivers them: heading, time and count per record.
TEST(DailyReportsForm, VolumeDataDatasetWalksRowsLeftToRightWithStatisticsRows) {
  // A 15-minute interval gives 24 × 4 = 96 data rows per day.
  TwoDays d(15);
  d.Prepare();
  TAutomaticCounterReportsForm& f = d.form;
  f.frxUserDataSetVolumePageFirst();
  std::vector<std::vector<std::string>> rows;
  ReportValue v;
  f.frxReportVolumeGetValue("NumDataRows", v);
  EXPECT_EQ(std::get<int32_t>(v), 96);
  // Four lane columns plus the total column here. An unprepared form reports 256 instead, as the
  // header test shows.
  f.frxReportVolumeGetValue("TotalColumn", v);
  EXPECT_EQ(std::get<int32_t>(v), 5);
  for (f.frxUserDataSetVolumeFirst(); !f.VolumeDataEOF(); f.frxUserDataSetVolumeNext()) {
    ReportValue lane, time, count;
    f.frxUserDataSetVolumeGetValue("Lane", lane);
    f.frxUserDataSetVolumeGetValue("Time", time);
    f.frxUserDataSetVolumeGetValue("Count", count);
    // A new printed row starts each time the column pointer is back at the page's first column.
    // The time cell is taken from that record.
    if (f.VolumeData.CurrentColumn == f.VolumeData.CurrentPage->Columns) rows.push_back({Text(time)});
    rows.back().push_back(Text(count));
    if (rows.size() == 1) {
      // The heading is the column title with "Volume" on a second line.
      EXPECT_EQ(Text(lane), std::string(f.VolumeData.CurrentColumn->Title) + "\r\nVolume");
    }
  }
  // The 96 data rows are followed by 5 statistics rows: totals, AM peak time and volume, PM peak
  // time and volume.
  ASSERT_EQ(rows.size(), 96u + 5u);
  using R = std::vector<std::string>;
  // Rows before the first record show "-" instead of a count.
  EXPECT_EQ(rows[0], (R{"00:00 - 00:14", "-", "-", "-", "-", "-"}));  // before the data
  // Row 28 is 07:00, so row 29 is 07:15. Lanes 1 and 3 each get one vehicle a minute, 15 per row,
  // and the total is 30.
  EXPECT_EQ(rows[29], (R{"07:15 - 07:29", "15", "0", "15", "0", "30"}));
  EXPECT_EQ(rows[96], (R{"Totals", "120", "0", "120", "0", "240"}));
  // Both 07:00 and 08:00 hold 60 vehicles, and the earlier hour is the one shown. Lanes without
  // traffic show N/A for the time and 0 for the volume.
  EXPECT_EQ(rows[97], (R{"AM Peak Time", "07:00 - 07:59", "N/A", "07:00 - 07:59", "N/A", "07:00 - 07:59"}));
  EXPECT_EQ(rows[98], (R{"AM Peak Volume", "60", "0", "60", "0", "120"}));
  EXPECT_EQ(rows[99], (R{"PM Peak Time", "N/A", "N/A", "N/A", "N/A", "N/A"}));
  EXPECT_EQ(rows[100], (R{"PM Peak Volume", "0", "0", "0", "0", "0"}));
  f.frxReportVolumeGetValue("ReportTitle", v);
  EXPECT_EQ(Text(v), "Daily Vehicle Volume Report");
  // The column width comes back as a double, not as text.
  f.frxReportVolumeGetValue("ColWidth", v);
  EXPECT_EQ(std::get<double>(v), 40.0);

  // At a one-minute interval a row's time is its start alone.
  TwoDays one(1);
  // With a one-minute interval, Time and ToTime both print just the row's start.
  one.Prepare();
  one.form.frxUserDataSetVolumePageFirst();
  one.form.frxUserDataSetVolumeFirst();
  // Steps the row pointer directly instead of through the dataset's Next, to reach the 00:01 row.
  one.form.VolumeData.CurrentRow = one.form.VolumeData.CurrentRow->Next;  // 00:01
  one.form.frxUserDataSetVolumeGetValue("Time", v);
  EXPECT_EQ(Text(v), "00:01");
  one.form.frxUserDataSetVolumeGetValue("ToTime", v);
  EXPECT_EQ(Text(v), "00:01");
}

TEST(DailyReportsForm, ClassStatisticsRowsTrucksAndLegend) {
  TwoDays d(60);
  d.Prepare();
  TAutomaticCounterReportsForm& f = d.form;
  f.frxUserDataSetClassPageFirst();
  // Lane 1, first day: the statistics rows of the class columns and the total column.
  std::vector<std::vector<std::string>> rows;
  for (f.frxUserDataSetClassFirst(); !f.ClassDataEOF(); f.frxUserDataSetClassNext()) {
    ReportValue time, count, heading;
    f.frxUserDataSetClassGetValue("Time", time);
    f.frxUserDataSetClassGetValue("Count", count);
    // Same row assembly as the volume test. The class heading is read only on the first row, so
    // each first-row cell reads "count|heading".
    if (f.ClassData.CurrentColumn == f.ClassData.CurrentPage->Columns) rows.push_back({Text(time)});
    rows.back().push_back(Text(count));
    if (rows.size() == 1) {
      f.frxUserDataSetClassGetValue("Classification", heading);
      rows.front().back() += "|" + Text(heading);
    }
  }
  using R = std::vector<std::string>;
  // 24 hourly rows plus 4 statistics rows: totals and the percentages of the whole day, of AM and
  // of PM.
  ASSERT_EQ(rows.size(), 24u + 4u);
  EXPECT_EQ(rows[0], (R{"00:00 - 00:59", "-|#1", "-|#2", "-|#3", "-|#4", "-|#5", "-|Total"}));
  EXPECT_EQ(rows[7], (R{"07:00 - 07:59", "0", "60", "0", "0", "0", "60"}));
  EXPECT_EQ(rows[24], (R{"Totals", "0", "120", "0", "0", "0", "120"}));
  // Class columns print percentages with one decimal and the total column prints 100 without one.
  // PM has no traffic, yet its total cell still reads 100.
  EXPECT_EQ(rows[25], (R{"Percent of Total", "0.0", "100.0", "0.0", "0.0", "0.0", "100"}));
  EXPECT_EQ(rows[26], (R{"Percent of AM", "0.0", "100.0", "0.0", "0.0", "0.0", "100"}));
  EXPECT_EQ(rows[27], (R{"Percent of PM", "0.0", "0.0", "0.0", "0.0", "0.0", "100"}));

  ReportValue v;
  f.frxReportClassGetValue("ReportTitle", v);
  // Sub-column 0 is named "Lane A".
  EXPECT_EQ(Text(v), "Daily Lane A Classes Report");
  f.frxReportClassGetValue("TrucksTotal", v);
  EXPECT_EQ(std::get<int32_t>(v), 0);
  // Lane 3: every vehicle a truck; total sub-column: half of them.
  f.frxUserDataSetClassPageNext();
  f.frxUserDataSetClassPageNext();
  ASSERT_EQ(f.ClassData.CurrentSubColumn, 2);
  f.frxReportClassGetValue("ReportTitle", v);
  EXPECT_EQ(Text(v), "Daily Lane C Classes Report");
  f.frxReportClassGetValue("TrucksTotal", v);
  // All 120 lane 3 vehicles of the day are class 4, all in the AM.
  EXPECT_EQ(std::get<int32_t>(v), 120);
  f.frxReportClassGetValue("TrucksPercentAM", v);
  EXPECT_EQ(Text(v), "100.0");
  f.frxReportClassGetValue("TrucksPercentPM", v);
  EXPECT_EQ(Text(v), "0.0");
  f.frxUserDataSetClassPageNext();
  f.frxUserDataSetClassPageNext();
  ASSERT_EQ(f.ClassData.CurrentSubColumn, 4);
  f.frxReportClassGetValue("ReportTitle", v);
  EXPECT_EQ(Text(v), "Daily Total Classes Report");
  f.frxReportClassGetValue("TrucksPercent", v);
  // Of the 240 vehicles in the total sub-column, 120 are trucks: 50.0.
  EXPECT_EQ(Text(v), "50.0");

  // The legend fills six columns in pairs of numbers and names, with up to three classes per pair.
  // Five classes split 2, 2, 1; seven split 3, 3, 1; a single class leaves the last four columns
  // empty.
  struct {
    int classes;
    const char* cols[6];
  } legends[] = {
      {5,
       {"#1\r\n#2\r\n", "Class 1\r\nClass 2\r\n", "#3\r\n#4\r\n", "Class 3\r\nClass 4\r\n", "#5\r\n",
        "Class 5\r\n"}},
      {7,
       {"#1\r\n#2\r\n#3\r\n", "Class 1\r\nClass 2\r\nClass 3\r\n", "#4\r\n#5\r\n#6\r\n",
        "Class 4\r\nClass 5\r\nClass 6\r\n", "#7\r\n", "Class 7\r\n"}},
      {1, {"#1\r\n", "Class 1\r\n", "", "", "", ""}},
  };
  for (const auto& l : legends) {
    test::HandStudy h(l.classes);
    TAutomaticCounterReportsForm form;
    // Only the study is set and nothing is prepared: the legend text is built from the study's
    // class scheme.
    form.Study = &h.study;
    for (int k = 0; k < 6; ++k) {
      ReportValue lv;
      form.frxReportClassGetValue("LegendCol" + std::to_string(k + 1), lv);
      EXPECT_EQ(Text(lv), l.cols[k]) << l.classes << " classes, column " << k + 1;
    }
  }
}

TEST(DailyReportsForm, SpeedVariables) {
  TwoDays d(60);
  // Lane 1 gets the worked example's bins instead: 6 vehicles at 15-19 mph and 4 at 20-24.
  for (BINNED_DATA* r = d.h.study.MinuteBins.Oldest(); r; r = r->Newer) r->AddLaneSpeedBin(0, 7, -1);
  BINNED_DATA* r = d.h.study.MinuteBins.Oldest();
  // Bin 2 gets 6 vehicles and bin 3 gets 4. Speeds are taken at bin midpoints, so the mean is (6 ×
  // 17.5 + 4 × 22.5) / 10 = 19.5.
  r->AddLaneSpeedBin(0, 2, 6);
  r->AddLaneSpeedBin(0, 3, 4);
  // 80 prints as 50 in a non-metric study and as 80 in a metric one.
  d.h.study.Processing.PostedSpeed = 80;
  d.Prepare();
  TAutomaticCounterReportsForm& f = d.form;
  f.frxUserDataSetSpeedPageFirst();
  struct {
    const char* name;
    const char* text;
  } want[] = {{"ReportTitle", "Daily Lane A Speeds (MPH)"},
              {"PostedSpeed", "50"},  // trunc(80 x 0.621371192 + 0.5)
              {"LowestSpeed", "17.5 MPH"},
              {"HighestSpeed", "22.5 MPH"},
              {"MeanSpeed", "19.5 MPH"},
              {"MedianSpeed", "18.8 MPH"},  // 18.75
              {"ModalSpeed", "17.5 MPH"},
              {"StandardDeviation", "2.8 MPH"},
              {"15Percentile", "15.8 MPH"},
              {"85Percentile", "22.5 MPH"},
              {"90Percentile", "23.1 MPH"},
              {"95Percentile", "23.8 MPH"},
              {"TenMilePaceLabel", "Ten Mile Pace"},
              {"TenMilePace", "15 to 24 MPH"},
              {"TenMilePacePercent", "100.0%"},
              {"StudyDate", "Tuesday, 08/22/2017"},
              {"Location", "Main St"},
              {"UnitID", "UNIT7"},
              {"UnitSerialNumber", "0001234567"},
              {"SchemeName", "Hand"},
              {"SchemeID", "42"},
              {"CompanyName", "Larkspur County"},
              {"ProgramName", "Larkspur Workbook v1.0.0.0"},
              {"PrintedDateTime", "03/05/2024 at 14:07"},
              {"FileName", "/data/studies/main.lwb"},
              {"CommentsLabel", ""},
              {"Comments", ""},
              {"HeaderTitle", ""},
              {"Interval", "60"}};
  // Each variable is read as text. A failure names the variable.
  for (const auto& w : want) {
    ReportValue v;
    f.frxReportSpeedGetValue(w.name, v);
    EXPECT_EQ(Text(v), w.text) << w.name;
  }
  // The second day has no vehicles on lane 1: no pace.
  f.frxUserDataSetSpeedPageNext();
  // The new vehicles were on the first day only, so lane 1's second day is empty: the pace has no
  // share and falls back to 0 to 9.
  ReportValue v;
  f.frxReportSpeedGetValue("TenMilePacePercent", v);
  EXPECT_EQ(Text(v), "N/A");
  f.frxReportSpeedGetValue("TenMilePace", v);
  EXPECT_EQ(Text(v), "0 to 9 MPH");
  // A name the form does not know leaves the value as it was.
  f.frxReportSpeedGetValue("NoSuchVariable", v);  // unknown: untouched
  EXPECT_EQ(Text(v), "0 to 9 MPH");

  // Speed headings on two lines, the total column as "Total".
  f.frxUserDataSetSpeedFirst();
  std::vector<std::string> headings;
  // Reads headings across one row until the column pointer wraps back to the first column.
  do {
    f.frxUserDataSetSpeedGetValue("Speed", v);
    headings.push_back(Text(v));
    f.frxUserDataSetSpeedNext();
  } while (f.SpeedData.CurrentColumn != f.SpeedData.CurrentPage->Columns);
  // Fifteen speed columns plus the total.
  ASSERT_EQ(headings.size(), 16u);
  EXPECT_EQ(headings[2], "20-\r\n24");
  EXPECT_EQ(headings[15], "Total");

  // Comments and the file name alone when the selection asks; a metric study's posted speed as it is.
  d.range.ShowComments = 1;
  // Only the base name of the file is shown.
  d.range.HideFilePath = 1;
  // Metric switches dates to day/month/year, the pace to twenty km and units to KPH. The printed
  // date of the fixed clock reorders the same way.
  d.h.study.Settings.Metric = 1;
  d.Prepare();
  f.frxUserDataSetSpeedPageFirst();
  for (auto [name, text] : {std::pair{"CommentsLabel", "Comments:"},
                            {"Comments", "Dry"},
                            {"FileName", "main.lwb"},
                            {"PostedSpeed", "80"},
                            {"TenMilePaceLabel", "Twenty km Pace"},
                            {"StudyDate", "Tuesday, 22/08/2017"},
                            {"PrintedDateTime", "05/03/2024 at 14:07"},
                            {"ReportTitle", "Daily Lane A Speeds (KPH)"}}) {
    f.frxReportSpeedGetValue(name, v);
    EXPECT_EQ(Text(v), text) << name;
  }
  // Changed after preparing, the posted speed is still read from the study on each call. Zero
  // comes back as an integer, not as text.
  d.h.study.Processing.PostedSpeed = 0;
  f.frxReportSpeedGetValue("PostedSpeed", v);
  EXPECT_EQ(std::get<int32_t>(v), 0);
}

TEST(DailyReportsForm, ContinuousModeSkipsNoDataRowsAndCarriesDates) {
  for (bool metric : {false, true}) {
    TwoDays d(15, At(2017, 8, 22, 6, 0), At(2017, 8, 24));
    d.h.study.Settings.Metric = metric;
    // Continuous mode skips rows without data and puts the date in every time cell.
    d.form.Continuous = 1;
    d.Prepare();
    TAutomaticCounterReportsForm& f = d.form;
    f.frxUserDataSetVolumePageFirst();
    f.frxUserDataSetVolumeFirst();
    ReportValue v;
    f.frxUserDataSetVolumeGetValue("Time", v);
    // The rows from 06:00 to 06:59 lie before the data and are skipped.
    EXPECT_EQ(Text(v), metric ? "22/08/2017 07:00 - 07:14" : "08/22/2017 07:00 - 07:14");
    f.frxUserDataSetVolumeGetValue("FromTime", v);
    EXPECT_EQ(Text(v), metric ? "22/08/2017 07:00" : "08/22/2017 07:00");
    int rows = 0;
    for (; !f.VolumeDataEOF(); f.frxUserDataSetVolumeNext())
      if (f.VolumeData.CurrentColumn == f.VolumeData.CurrentPage->Columns) {
        // No statistics rows appear in continuous mode.
        EXPECT_EQ(f.VolumeData.CurrentRow->StatsCode, 0);
        ++rows;
      }
    // The data of the first page: 07:00 to 06:00 next day (the data runs on to the second day's 08:59).
    EXPECT_EQ(rows, 23 * 4);
    // In continuous mode the titles have no "Daily", "Report" or unit.
    f.frxReportVolumeGetValue("ReportTitle", v);
    EXPECT_EQ(Text(v), "Vehicle Volume");
    f.frxUserDataSetClassPageFirst();
    f.frxReportClassGetValue("ReportTitle", v);
    EXPECT_EQ(Text(v), "Lane A Classes");
    f.frxUserDataSetSpeedPageFirst();
    f.frxReportSpeedGetValue("ReportTitle", v);
    EXPECT_EQ(Text(v), "Lane A Speeds");
    // Both dates of a page from 06:00 to 06:00.
    f.frxReportVolumeGetValue("StudyDate", v);
    // A page from 06:00 to 06:00 spans two dates, and both are shown.
    EXPECT_EQ(Text(v), metric ? "Tuesday, 22/08/2017 / Wednesday, 23/08/2017"
                              : "Tuesday, 08/22/2017 / Wednesday, 08/23/2017");
  }
}

TEST(DailyReportsForm, AxleVolumeOnlyWhenAskedAndNamed) {
  TwoDays d(60);
  // A fourth entry of the axle volume type is added, with lane 1 ticked.
  d.range.NumEntries = 4;
  d.range.EntryType[3] = kReportAxleVolume;
  d.range.EntryLanes[3] = 1;
  d.form.AxleVolume = 1;
  d.Prepare();
  d.form.frxUserDataSetVolumePageFirst();
  ReportValue v;
  d.form.frxReportVolumeGetValue("ReportTitle", v);
  EXPECT_EQ(Text(v), "Daily Axle Volume Report");
  // Type 2 takes its own entry's lanes: lane 1 only, counting axles.
  ASSERT_EQ(d.form.VolumeData.FirstPage->NumColumns, 1);
  // 120 records on the first day × 2 axles on lane 1 = 240.
  EXPECT_EQ(d.form.VolumeData.FirstPage->Columns->Stats[0].Total, 240);
  // Without an axle entry the flag alone still builds the vehicle model (type 1).
  d.range.NumEntries = 3;
  // With three entries the flag still gives the vehicle model, with four lane columns and the
  // total.
  d.Prepare();
  EXPECT_EQ(d.form.VolumeData.FirstPage->NumColumns, 5);
}

TEST(DailyReportsForm, HeaderAndRowValuesWithoutPageStudyOrColumn) {
  TAutomaticCounterReportsForm f;
  ReportValue v;
  EXPECT_TRUE(f.GetHeaderValue(&f.VolumeData, "StudyDate", v));
  EXPECT_EQ(Text(v), "???");
  EXPECT_TRUE(f.GetHeaderValue(&f.VolumeData, "TotalColumn", v));
  EXPECT_EQ(std::get<int32_t>(v), 256);
  EXPECT_TRUE(f.GetHeaderValue(&f.VolumeData, "NumDataRows", v));
  EXPECT_EQ(std::get<int32_t>(v), 0);
  // Count is a row value, so the header lookup refuses it.
  EXPECT_FALSE(f.GetHeaderValue(&f.VolumeData, "Count", v));
  v = std::string("kept");
  // Without a current page or column the row lookup fails, and the dataset callback leaves the
  // value as it was.
  EXPECT_FALSE(f.GetRowValue(&f.VolumeData, "Count", v));
  f.frxUserDataSetVolumeGetValue("Count", v);
  EXPECT_EQ(Text(v), "kept");
  bool eof = false;
  // Walking an unprepared form ends at once.
  f.frxUserDataSetVolumePageFirst();
  f.frxUserDataSetVolumeFirst();
  f.frxUserDataSetVolumeCheckEOF(eof);
  EXPECT_TRUE(eof);
}

TEST(DailyReportsForm, PageEstimate) {
  TAutomaticCounterReportsForm f;
  // Without a range the estimate is 0.
  EXPECT_EQ(f.EstimatePageCount(3), 0);  // no range
  // One week of 15-minute rows: 7 × 96 = 672.
  RangeSelection r = test::MakeRange(At(2025, 1, 6), At(2025, 1, 13), 15, {{kReportVolume, 1}});
  f.Range = &r;
  f.Interval = 15;
  EXPECT_EQ(f.EstimatePageCount(3), 14);  // rows 672: trunc(682 / 52 + 0.99)
  r = test::MakeRange(At(2025, 1, 6), At(2025, 1, 13), 15,
                      {{kReportClass, static_cast<int32_t>(0x80000003u)}});
  // Lanes 1 and 2 plus the total are three sub-columns: (689 / 52 + 0.99) × 3 = 42.7, truncated to
  // 42.
  EXPECT_EQ(f.EstimatePageCount(3), 42);  // trunc((689 / 52 + 0.99) x 3)
  // With no lane ticked, the multiplier comes from the argument: (689 / 52 + 0.99) × 2 = 28.5,
  // truncated to 28.
  r.EntryLanes[0] = 0;                    // no lane: the default lane count
  EXPECT_EQ(f.EstimatePageCount(2), 28);
  r = test::MakeRange(
      At(2025, 1, 6), At(2025, 1, 13), 15,
      {{kReportVolume, 1}, {kReportClass, 0x3}, {kReportSpeed, 0x1}, {kReportWeeklyVolume, 1}});
  // Class lanes 1 and 2 without the total give 28. Speed uses 683 rows at 54 per page: 13.6,
  // truncated to 13.
  EXPECT_EQ(f.EstimatePageCount(3), 14 + 28 + 13);  // speed: trunc(683 / 54 + 0.99); weekly adds nothing
  r = test::MakeRange(At(2025, 1, 13), At(2025, 1, 6), 15, {{kReportVolume, 1}});
  EXPECT_EQ(f.EstimatePageCount(3), 0);  // stop before start
  r = test::MakeRange(At(2025, 1, 6), At(2025, 1, 13), 15, {{kReportVolume, 1}});
  // A zero or negative interval makes the estimate 0.
  for (int interval : {0, -5}) {
    f.Interval = interval;
    EXPECT_EQ(f.EstimatePageCount(3), 0) << interval;
  }
}

}  // namespace
}  // namespace lwb
