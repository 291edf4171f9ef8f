// The custom reports form's datasets and the weekly report's variables, driven as a report would.
#include <gtest/gtest.h>

#include "reports/CustomReportsForm.h"
#include "reports/WeeklyFixtures.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;
using test::Range;
using test::RecordStudy;
using Value = CustomReportsForm::Value;

std::string Text(CustomReportsForm::DataSet& ds, const std::string& name) {
  Value v;
  if (!ds.GetValue(name, v)) return "<none>";
  return CustomReportsForm::ValueText(v);
}

// Gives the same counts for every minute the fixture fills. The tests read the first entry as lane
// 0's one vehicle a minute, so lane 0 counts 60 in an hour and 15 in a quarter hour.
std::array<int32_t, 4> Steady(const KMDateTime&) { return {1, 2, 3, 0}; }

// With one lane the lanes master gives only that lane. With two or more lanes it adds a final
// "Total" row whose abbreviation is empty, which is why the expected text ends in "Total/".
TEST(CustomReportsForm, LanesMasterGivesEachLaneThenTheTotalExceptForOneLane) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> rows;
  };
  for (const Case& c : {Case{{"Northbound"}, {"Northbound/NB"}},
                        Case{{"Northbound", "Southbound"}, {"Northbound/NB", "Southbound/SB", "Total/"}},
                        Case{{"A", "B", "C"}, {"A/A", "B/B", "C/C", "Total/"}}}) {
    RecordStudy s(c.names);
    RangeSelection r = Range(At(2025, 6, 1), At(2025, 6, 2), 60);
    CustomReportsForm form;
    form.PrepareData(s.study.get(), &r, false, false);
    auto& lanes = *form.frxUserDataSetLanes;
    std::vector<std::string> rows;
    // The cap of ten rows makes a master that never reaches Eof fail the comparison instead of
    // looping forever.
    for (lanes.First(); !lanes.Eof() && rows.size() < 10; lanes.Next())
      rows.push_back(Text(lanes, "Lane") + "/" + Text(lanes, "LaneAbbr"));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(form.Model.IterationMode, AllReportData::kModeAll);
  }
}

TEST(CustomReportsForm, IntervalFieldsByIntervalUnitsAndMode) {
  struct Case {
    int interval;
    bool metric;
    bool continuous;
    int lanes;
    std::string time, fromTime, dayOfWeek, date;
  };
  // The expected text shows the rules: a 60-minute interval prints a start-end span and a 1-minute
  // interval only its start. Continuous mode puts the date before the time. Metric puts the day
  // first and shortens the weekday name.
  const Case cases[] = {
      {60, false, false, 2, "08:00 - 08:59", "08:00", "07/14\nFriday", "07/14/2017"},
      {1, false, false, 2, "08:00", "08:00", "07/14\nFriday", "07/14/2017"},
      {15, true, true, 1, "14/07/2017 08:00 - 08:14", "14/07/2017 08:00", "14/07\nFri", "14/07/2017"},
      {15, false, true, 2, "07/14/2017 08:00 - 08:14", "07/14/2017 08:00", "07/14\nFriday", "07/14/2017"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    std::vector<std::string> names = {"A", "B"};
    // Keeps only the first c.lanes names, so the single-lane case keeps only "A".
    names.resize(c.lanes);
    RecordStudy s(names);
    s.study->Settings.Metric = c.metric;
    const KMDateTime day = At(2017, 7, 14);
    // Data runs from 07:00 (420 minutes) to 10:00 (600 minutes), which covers the 08:00 record
    // checked below.
    s.Fill(Plus(day, 420), Plus(day, 600), Steady);
    RangeSelection r = Range(day, Plus(day, 1440), c.interval, 6);
    CustomReportsForm form;
    form.PrepareData(s.study.get(), &r, false, c.continuous);
    auto& volume = *form.frxUserDataSetVolume;
    volume.First();
    while (!volume.Eof() && form.Model.VolumeCursor->Start < Plus(day, 480)) volume.Next();
    ASSERT_FALSE(volume.Eof());
    EXPECT_EQ(Text(volume, "Time"), c.time);
    EXPECT_EQ(Text(volume, "FromTime"), c.fromTime);
    EXPECT_EQ(Text(volume, "DayOfWeek"), c.dayOfWeek);
    EXPECT_EQ(Text(volume, "Date"), c.date);
    // Lane 0 gets one vehicle each minute, so the count equals the interval: 60 at 60 minutes, 15
    // at 15 and 1 at 1.
    EXPECT_EQ(Text(volume, "Count"), std::to_string(c.interval));  // lane 0: one a minute
    EXPECT_EQ(Text(volume, "Unknown"), "<none>");
  }
}

TEST(CustomReportsForm, NoDataCountsAreDashesOnlyUnderTheWeekMaster) {
  RecordStudy s({"A", "B"});
  const KMDateTime wednesday = At(2025, 6, 4);
  // Only the Wednesday is filled. The other six days of its week have no data.
  s.Fill(wednesday, Plus(wednesday, 1440), Steady);
  RangeSelection r = Range(wednesday, Plus(wednesday, 1440), 60, 1);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &r, false, false);
  auto& volume = *form.frxUserDataSetVolume;

  // Positioning the lanes master puts the volume dataset in all-intervals mode. In that mode
  // intervals without data read as "0", not as dashes.
  form.frxUserDataSetLanes->First();  // mode: all intervals; the first interval is Sunday filler
  volume.First();
  EXPECT_EQ(Text(volume, "Count"), "0");
  EXPECT_EQ(Text(volume, "Volume2Count"), "0");

  // Positioning the week master switches empty intervals to "-" for the same first record.
  form.frxUserDataSetWeek->First();
  volume.First();
  EXPECT_EQ(Text(volume, "Count"), "-");
  // Under the week master the dataset ends after the week's last interval: 7 days x 24 x 2 lanes.
  int rows = 0, dashes = 0;
  // The comparison adds 1 to dashes for each "-" row. Every row of the week is walked, two lanes
  // per hourly interval.
  for (volume.First(); !volume.Eof(); volume.Next(), ++rows) dashes += Text(volume, "Count") == "-";
  EXPECT_EQ(rows, 7 * 24 * 2);
  // Six days without data times 24 hours times 2 lanes give 288 dashes. The 48 Wednesday rows
  // carry counts.
  EXPECT_EQ(dashes, 6 * 24 * 2);
}

TEST(CustomReportsForm, ClassDatasetStepsThroughColumnsOnceCountIsAsked) {
  RecordStudy s({"A", "B"}, 3, 4);
  const KMDateTime day = At(2025, 6, 2);
  s.Fill(day, Plus(day, 120), Steady);
  RangeSelection r = Range(day, Plus(day, 120), 60, 2);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &r, false, false);
  auto& cls = *form.frxUserDataSetClass;
  // The field list starts with the per-record "Classification" and ends with the last class
  // column's count.
  EXPECT_EQ(cls.Fields().front(), "Classification");
  EXPECT_EQ(cls.Fields().back(), "Class3Count");

  cls.First();
  std::vector<std::string> rows;
  // Four steps cover the three class records of the 00:00 interval and the first class record of
  // 01:00. This shows that asking for "Count" makes Next move to the next class before the next
  // interval.
  for (int i = 0; i < 4 && !cls.Eof(); ++i, cls.Next())
    rows.push_back(Text(cls, "Classification") + "=" + Text(cls, "Count") + "@" + Text(cls, "FromTime"));
  // Lane 0's vehicles are class 1: 60 an hour.
  EXPECT_EQ(rows, (std::vector<std::string>{"Class #01=60@00:00", "Class #02=0@00:00", "Class #03=0@00:00",
                                           "Class #01=60@01:00"}));
  // Without "Count" one record per interval, with every column as a field.
  cls.First();
  // Asking for a numbered column instead of "Count" reads the whole interval from one record.
  EXPECT_EQ(Text(cls, "Class1Count"), "60");
  EXPECT_EQ(Text(cls, "Class2Title"), "Class #02");
  cls.Next();
  // Here Next moves straight to the 01:00 interval, not to the next class.
  EXPECT_EQ(Text(cls, "FromTime"), "01:00");

  auto& speed = *form.frxUserDataSetSpeed;
  speed.First();
  // Column numbers start at 1, so Speed1 takes its title from speed bin 0.
  EXPECT_EQ(Text(speed, "Speed1Title"), s.study->SpeedBinSettings.GetBinText(false, 0, false));
  EXPECT_EQ(Text(speed, "Speed1Count"), "60");
  // The study has no fifth speed column, so the field is unknown.
  EXPECT_EQ(Text(speed, "Speed5Count"), "<none>");
}

TEST(CustomReportsForm, StatisticsOfATwoLaneWeekAre96RecordsWithDayTotalInTheLastLane) {
  RecordStudy s({"Northbound", "Southbound"});
  const KMDateTime sunday = At(2025, 6, 1);
  // Range from Monday: Sunday is a filler day.
  s.Fill(Plus(sunday, 1440), Plus(sunday, 7 * 1440), [](const KMDateTime& t) -> std::array<int32_t, 4> {
    // Lane 0 gets 2 vehicles a minute in the 08:00 hour and lane 1 gets 3 a minute in the 17:00
    // hour. That gives 120 a day for NB, 180 for SB and a day total of 300.
    return {t.HourOfDay() == 8 ? 2 : 0, t.HourOfDay() == 17 ? 3 : 0, 0, 0};
  });
  // The range runs from Monday to the following Sunday at 00:00, which is six days of data. The
  // week master pads it back to the Sunday before.
  RangeSelection r = Range(Plus(sunday, 1440), Plus(sunday, 7 * 1440), 15, 1);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &r, false, false);

  form.frxUserDataSetWeek->First();
  form.Model.LaneFlag = true;  // as the weekly report sets it
  auto& stats = *form.frxUserDataSetVolumeStats;
  std::vector<std::vector<std::string>> rows;
  // The cap stops a runaway dataset at 200 rows.
  for (stats.First(); !stats.Eof() && rows.size() < 200; stats.Next())
    rows.push_back({Text(stats, "DayOfWeek"), Text(stats, "LaneAbbr"), Text(stats, "StatTitle"), Text(stats, "StatValue")});
  // 96 = 8 days (seven weekdays plus the daily average) x 6 statistics x 2 lanes. Each statistic
  // appears once per lane in a row, NB first.
  ASSERT_EQ(rows.size(), 96u);
  // Sunday (filler): totals are dashes, peaks "-" as there are none.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Sunday", "NB", "Lane Total", "-"}));
  // Day Total is filled only in the last lane's row. The first lane's row is an empty string, not
  // a dash.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Sunday", "NB", "Day Total", ""}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Sunday", "SB", "Day Total", "-"}));
  EXPECT_EQ(rows[4], (std::vector<std::string>{"Sunday", "NB", "AM Peak", "-"}));
  // Monday.
  EXPECT_EQ(rows[12], (std::vector<std::string>{"Monday", "NB", "Lane Total", "120"}));
  EXPECT_EQ(rows[13], (std::vector<std::string>{"Monday", "SB", "Lane Total", "180"}));
  EXPECT_EQ(rows[14][3], "");
  EXPECT_EQ(rows[15][3], "300");
  EXPECT_EQ(rows[16], (std::vector<std::string>{"Monday", "NB", "AM Peak", "08:00"}));
  // NB's AM count is its whole 08:00 hour: 2 a minute x 60 = 120. SB has no morning traffic and
  // gets "-".
  EXPECT_EQ(rows[18], (std::vector<std::string>{"Monday", "NB", "AM Count", "120"}));
  EXPECT_EQ(rows[19], (std::vector<std::string>{"Monday", "SB", "AM Count", "-"}));
  EXPECT_EQ(rows[21], (std::vector<std::string>{"Monday", "SB", "PM Peak", "17:00"}));
  // The average day: single 15-minute slots, averaged over the six days with data.
  EXPECT_EQ(rows[84], (std::vector<std::string>{"Daily Average", "NB", "Lane Total", "120"}));
  EXPECT_EQ(rows[87][3], "300");
  EXPECT_EQ(rows[88], (std::vector<std::string>{"Daily Average", "NB", "AM Peak", "08:00"}));
  // The average day's NB AM count is one 15-minute slot: 2 a minute x 15 = 30. It is the same on
  // each of the six days.
  EXPECT_EQ(rows[90][3], "30");
  // Rows alternate between the lanes, so every even index is NB.
  for (size_t i = 0; i < rows.size(); i += 2) EXPECT_EQ(rows[i][1], "NB") << i;

  // The weekly average dataset: one record per slot and lane.
  auto& avg = *form.frxUserDataSetWeeklyAverage;
  int n = 0;
  for (avg.First(); !avg.Eof(); avg.Next()) ++n;
  // The weekly average dataset has 96 fifteen-minute slots in a day x 2 lanes.
  EXPECT_EQ(n, 96 * 2);
  avg.First();
  EXPECT_EQ(Text(avg, "DayOfWeek"), "Daily Average");
  // The first slot, 00:00, has no vehicles on any day, so its average is 0.
  EXPECT_EQ(Text(avg, "Count"), "0");
}

TEST(CustomReportsForm, MastersAndTheirEnds) {
  RecordStudy s({"A"});
  const KMDateTime sunday = At(2025, 6, 1);
  // Nine days from Sunday, June 1, end after Monday, June 9. The data therefore reaches into a
  // second week.
  s.Fill(sunday, Plus(sunday, 9 * 1440), Steady);
  RangeSelection r = Range(sunday, Plus(sunday, 9 * 1440), 60, 1);
  CustomReportsForm form;
  form.PrepareData(s.study.get(), &r, false, false);
  // Month-first date text is what the expected strings below use.
  DateFormats::SetDayFirst(false);

  std::vector<std::string> weeks;
  auto& week = *form.frxUserDataSetWeek;
  for (week.First(); !week.Eof(); week.Next()) weeks.push_back(Text(week, "Date") + "|" + Text(week, "Week"));
  // Each week record's Date and Week both show the Sunday that starts it.
  EXPECT_EQ(weeks, (std::vector<std::string>{"06/01/2025|06/01/2025", "06/08/2025|06/08/2025"}));

  auto& date = *form.frxUserDataSetDate;
  int days = 0;
  for (date.First(); !date.Eof(); date.Next()) ++days;
  // The date master covers both whole weeks, 14 days, including the padding after June 9.
  EXPECT_EQ(days, 14);
  date.First();
  EXPECT_EQ(Text(date, "DayOfWeek"), "Sun");

  auto& dow = *form.frxUserDataSetDOW;
  std::string names;
  for (dow.First(); !dow.Eof(); dow.Next()) names += Text(dow, "DayOfWeek");
  EXPECT_EQ(names, "SunMonTueWedThuFriSat");
  // Monday only, under the weekday master: 24 x 2 Mondays.
  dow.First();
  // The second weekday record is Monday, and positioning it filters the volume dataset to Mondays.
  dow.Next();
  auto& volume = *form.frxUserDataSetVolume;
  int mondays = 0;
  for (volume.First(); !volume.Eof(); volume.Next()) mondays += form.Model.VolumeCursor->Start.DayOfWeek() == 2;
  // 24 hourly records x the two Mondays in the padded range (June 2 and June 9) with one lane give
  // 48.
  EXPECT_EQ(mondays, 48);

  auto& avg = *form.frxUserDataSetWeeklyAverage;
  week.First();
  avg.First();
  EXPECT_EQ(Text(avg, "DayOfWeek"), "Average");

  // No model at all: the week master reports "???" and ends at once.
  form.PrepareData(nullptr, nullptr, false, false);
  week.First();
  EXPECT_TRUE(week.Eof());
  EXPECT_EQ(Text(week, "Date"), "???");
  form.frxUserDataSetVolumeStats->First();
  EXPECT_TRUE(form.frxUserDataSetVolumeStats->Eof());
}

TEST(CustomReportsForm, WeeklyReportVariables) {
  RecordStudy s({"A", "B"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Fill(sunday, Plus(sunday, 7 * 1440), Steady);
  std::strcpy(s.study->Settings.Location, "Main St");
  std::strcpy(s.study->Settings.Comments, "dry");
  std::strcpy(s.study->Header.UnitId, "UNIT7");
  std::strcpy(s.study->Header.SerialNumber, "0001234567");
  s.study->Path = "/home/user/Documents/main street.lwb";
  RangeSelection r = Range(sunday, Plus(sunday, 7 * 1440), 60, 1, 2);
  CustomReportsForm form;
  form.CompanyName = "County Roads";
  // A fixed clock makes PrintedDateTime repeatable.
  form.Now = [] { return At(2026, 3, 4, 5, 6); };
  form.Model.AADTFactor = 0.5f;
  form.PrepareData(s.study.get(), &r, false, false);
  auto var = [&](const std::string& name) {
    Value v;
    if (!form.frxReportWeeklyVolumeGetValue(name, v)) return std::string("<none>");
    return CustomReportsForm::ValueText(v);
  };
  EXPECT_EQ(var("ReportTitle"), "Weekly Volumes");
  EXPECT_EQ(var("CompanyName"), "County Roads");
  EXPECT_EQ(var("Location"), "Main St");
  // Comments and their label stay empty until the range sets ShowComments.
  EXPECT_EQ(var("CommentsLabel"), "");
  EXPECT_EQ(var("Comments"), "");
  EXPECT_EQ(var("UnitID"), "UNIT7");
  EXPECT_EQ(var("UnitSerialNumber"), "0001234567");
  EXPECT_EQ(var("FileName"), "/home/user/Documents/main street.lwb");
  EXPECT_EQ(var("PrintedDateTime"), "03/04/2026 at 05:06");
  // Steady gives lanes 0 and 1 one and two vehicles a minute: 3 x 1440 = 4320 a day. AADT is 4320
  // x the factor 0.5 = 2160.
  EXPECT_EQ(var("ADTIncludingLabel"), "ADT: 4320");
  EXPECT_EQ(var("AADTIncludingLabel"), "AADT: 2160");
  EXPECT_EQ(var("PAGE#"), "<none>");
  EXPECT_EQ(var("ProgramName").rfind("Larkspur Workbook v", 0), 0u);

  // These flags change the variables without calling PrepareData again, so the getter reads the
  // range each time it is asked.
  r.ShowComments = 1;
  r.HideFilePath = 1;
  EXPECT_EQ(var("CommentsLabel"), "Comments:");
  EXPECT_EQ(var("Comments"), "dry");
  EXPECT_EQ(var("FileName"), "main street.lwb");
  // A zero factor blanks the AADT line but leaves ADT as it is.
  form.Model.AADTFactor = 0.0f;
  EXPECT_EQ(var("AADTIncludingLabel"), "");
  r.ADTMethod = 0;
  // ADTMethod is read during PrepareData, so the form is prepared again before both lines are
  // checked as empty.
  form.PrepareData(s.study.get(), &r, false, false);
  EXPECT_EQ(var("ADTIncludingLabel"), "");
  EXPECT_EQ(var("AADTIncludingLabel"), "");
}

}  // namespace
}  // namespace lwb
