// The daily report model on synthesized, processed studies, checked cell by cell against counts made
// straight from the study's vehicle list; the speed statistics on hand-made interval records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "reports/DailyReportsForm.h"
#include "reports/ReportData.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;

struct BuildCase {
  const char* name;
  int interval;
  bool continuous;
  bool axles;
  KMDateTime start, stop;
  int32_t mask;
};

// Counts mismatches and reports the first few only.
class Mismatches {
 public:
  explicit Mismatches(std::string where) : where_(std::move(where)) {}
  template <typename A, typename B>
  void Eq(const A& got, const B& want, const std::string& what) {
    if (got == want) return;
    if (++count_ <= 8) ADD_FAILURE() << where_ << ": " << what << " is " << got << ", expected " << want;
  }
  ~Mismatches() {
    if (count_ > 8) ADD_FAILURE() << where_ << ": " << count_ << " mismatches in all";
  }

 private:
  std::string where_;
  int count_ = 0;
};

bool AmWindow(const KMDateTime& s) {
  return s.HourOfDay() < 11 || (s.HourOfDay() == 11 && s.MinuteOfHour() == 0);
}
bool PmWindow(const KMDateTime& s) {
  return s.HourOfDay() >= 12 && (s.HourOfDay() < 23 || (s.HourOfDay() == 23 && s.MinuteOfHour() == 0));
}

// Walks the built model and compares it with what the vehicle counts give for the case.
void CheckAgainstVehicles(const ReportData& m, int32_t type, const BuildCase& c, const test::SynthStudy& s) {
  const bool volume = type == kReportVolume || type == kReportAxleVolume;
  const int subs = volume ? 1 : kSubColumns;
  const uint64_t I = static_cast<uint64_t>(c.interval);
  Mismatches bad(std::string(c.name) + " type " + std::to_string(type));

  const PAGE_LLIST* page = m.FirstPage;
  KMDateTime pageStart = c.start;
  bool stopped = false;
  int pages = 0;
  while (pageStart < c.stop && !stopped) {
    ASSERT_NE(page, nullptr) << "page " << pages;
    bad.Eq(page->Start.GetValue(), pageStart.GetValue(), "page start");
    const KMDateTime pageEnd = Plus(pageStart, 1440);
    std::vector<KMDateTime> rowStarts;
    for (KMDateTime t = pageStart; t < c.stop && t < pageEnd; t = Plus(t, I)) {
      rowStarts.push_back(t);
      // Continuous mode stops at the first minute past the data; that row stays.
      if (c.continuous && s.dataEnd < Plus(t, I)) {
        stopped = true;
        break;
      }
    }
    // The minute values of every column and sub-column over the page's rows.
    const size_t minutes = rowStarts.size() * I;
    const REPORT_BINNED_LLIST* row = page->Rows;
    COLUMN_STATS pageStats[kSubColumns];
    TRUCK_STATS trucks[kSubColumns];
    std::vector<std::vector<int>> values;  // [column * subs + sub][minute]
    for (const COLUMN_LLIST* col = page->Columns; col; col = col->Next)
      for (int sub = 0; sub < subs; ++sub) {
        std::vector<int>& v = values.emplace_back(minutes, 0);
        if (col->Number == 0) continue;
        for (size_t k = 0; k < minutes; ++k)
          v[k] = s.counts.Cell(type, c.axles, col->Number, sub, Plus(pageStart, k));
      }
    for (size_t j = 0; j < rowStarts.size(); ++j, row = row->Next) {
      ASSERT_NE(row, nullptr);
      const KMDateTime t = rowStarts[j];
      bad.Eq(row->Start.GetValue(), t.GetValue(), "row start");
      bad.Eq(row->StatsCode, 0, "data row code");
      const bool inData = t < s.dataEnd && s.dataStart < Plus(t, I);
      bad.Eq(static_cast<int>(row->NoData), inData ? 0 : 1, "no-data flag of row " + t.FormatTimeHM(":"));
      int totals[kSubColumns] = {};
      size_t vi = 0;
      for (const COLUMN_LLIST* col = page->Columns; col; col = col->Next)
        for (int sub = 0; sub < subs; ++sub, ++vi) {
          int want = 0;
          for (size_t k = j * I; k < (j + 1) * I; ++k) want += values[vi][k];
          bad.Eq(row->Count(sub, col->Index - 1), want,
                 "cell " + t.FormatTimeHM(":") + " col " + std::to_string(col->Index) + " sub " +
                     std::to_string(sub));
          totals[sub] += want;
        }
      for (int sub = 0; sub < subs; ++sub) bad.Eq(row->Totals[sub], totals[sub], "row total");
    }
    // Column totals, AM/PM totals and peak hours; page totals and trucks.
    size_t vi = 0;
    for (const COLUMN_LLIST* col = page->Columns; col; col = col->Next)
      for (int sub = 0; sub < subs; ++sub, ++vi) {
        COLUMN_STATS want;
        const std::vector<int>& v = values[vi];
        std::vector<int> prefix(minutes + 1, 0);
        for (size_t k = 0; k < minutes; ++k) {
          const KMDateTime u = Plus(pageStart, k);
          prefix[k + 1] = prefix[k] + v[k];
          want.Total += v[k];
          (u.HourOfDay() < 12 ? want.AMTotal : want.PMTotal) += v[k];
          // The hour ending with minute u, tested once u is inside the data.
          if (k >= 59 && s.dataStart <= u && u < s.dataEnd) {
            const KMDateTime ws = Plus(pageStart, k - 59);
            const int sum = prefix[k + 1] - prefix[k - 59];
            if (AmWindow(ws) && sum > want.AMPeak) {
              want.AMPeak = sum;
              want.AMPeakStart = ws;
            } else if (PmWindow(ws) && sum > want.PMPeak) {
              want.PMPeak = sum;
              want.PMPeakStart = ws;
            }
          }
        }
        const COLUMN_STATS& got = col->Stats[sub];
        bad.Eq(got.Total, want.Total, "column total");
        bad.Eq(got.AMTotal, want.AMTotal, "column AM total");
        bad.Eq(got.PMTotal, want.PMTotal, "column PM total");
        bad.Eq(got.AMPeak, want.AMPeak, "AM peak");
        bad.Eq(got.AMPeakStart.GetValue(), want.AMPeakStart.GetValue(), "AM peak start");
        bad.Eq(got.PMPeak, want.PMPeak, "PM peak");
        bad.Eq(got.PMPeakStart.GetValue(), want.PMPeakStart.GetValue(), "PM peak start");
        pageStats[sub].Total += want.Total;
        pageStats[sub].AMTotal += want.AMTotal;
        pageStats[sub].PMTotal += want.PMTotal;
        if (type == kReportClass && col->Number > 0 &&
            s.scheme->GetClass(static_cast<int>(col->Number))->Truck) {
          trucks[sub].Total += want.Total;
          trucks[sub].AM += want.AMTotal;
          trucks[sub].PM += want.PMTotal;
        }
      }
    for (int sub = 0; sub < subs; ++sub) {
      bad.Eq(page->Stats[sub].Total, pageStats[sub].Total, "page total");
      bad.Eq(page->Stats[sub].AMTotal, pageStats[sub].AMTotal, "page AM total");
      bad.Eq(page->Stats[sub].PMTotal, pageStats[sub].PMTotal, "page PM total");
      bad.Eq(page->Stats[sub].AMPeak, 0, "page peak");
      bad.Eq(page->Trucks[sub].Total, trucks[sub].Total, "trucks");
      bad.Eq(page->Trucks[sub].AM, trucks[sub].AM, "AM trucks");
      bad.Eq(page->Trucks[sub].PM, trucks[sub].PM, "PM trucks");
    }
    // The statistics rows follow the data rows.
    std::vector<int32_t> codes;
    for (; row; row = row->Next) {
      codes.push_back(row->StatsCode);
      bad.Eq(row->Start.GetValue(), 0u, "statistics row start");
    }
    std::vector<int32_t> wantCodes;
    if (!c.continuous)
      wantCodes = volume ? std::vector<int32_t>{1, 5, 6, 7, 8} : std::vector<int32_t>{1, 2, 3, 4};
    EXPECT_EQ(codes, wantCodes) << c.name;
    pageStart = pageEnd;
    page = page->Next;
    ++pages;
  }
  EXPECT_EQ(page, nullptr) << c.name << ": more pages than expected";
  EXPECT_EQ(m.PageCount(), static_cast<size_t>(pages));
}

class ReportDataOnSynthStudy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_ = new test::SynthStudy(2, false); }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  static test::SynthStudy* s_;
};
test::SynthStudy* ReportDataOnSynthStudy::s_ = nullptr;

TEST_F(ReportDataOnSynthStudy, CellsTotalsPeaksAndTrucksMatchTheVehicleList) {
  const test::SynthStudy& s = *s_;
  ASSERT_GT(s.vehicles, 2000);
  ASSERT_EQ(s.dataStart, At(2025, 6, 3, 9, 0));
  const int32_t lane1AndTotal = static_cast<int32_t>(0x80000001u);
  const BuildCase cases[] = {
      // before and after the data, pages at midnight
      {"15 min, three calendar days", 15, false, false, At(2025, 6, 3), At(2025, 6, 6), test::kLanesAndTotal},
      // pages from 06:00 to 06:00, stop in the middle of a row
      {"1 min, 06:00 to 14:30 next day", 1, false, false, At(2025, 6, 3, 6), At(2025, 6, 4, 14, 30),
       static_cast<int32_t>(0x80000003u)},
      {"5 min axles, lane 1 and total", 5, false, true, At(2025, 6, 4, 0, 0), At(2025, 6, 5, 0, 0),
       lane1AndTotal},
      {"60 min, continuous", 60, true, false, At(2025, 6, 3), At(2025, 6, 7), test::kLanesAndTotal},
      {"20 min, stop before the data end", 20, false, false, At(2025, 6, 3, 12, 10), At(2025, 6, 4, 18, 0),
       static_cast<int32_t>(0x00000002u)},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    RangeSelection range = test::MakeRange(c.start, c.stop, c.interval,
                                           {{kReportVolume, c.mask},
                                            {kReportAxleVolume, c.mask},
                                            {kReportClass, c.mask},
                                            {kReportSpeed, c.mask}});
    TAutomaticCounterReportsForm form;
    form.Interval = c.interval;
    form.Continuous = c.continuous;
    form.AxleVolume = c.axles;
    form.PrepareReportData(&s.study, &range);
    const int32_t volumeType = c.axles ? kReportAxleVolume : kReportVolume;
    CheckAgainstVehicles(form.VolumeData, volumeType, c, s);
    CheckAgainstVehicles(form.ClassData, kReportClass, c, s);
    CheckAgainstVehicles(form.SpeedData, kReportSpeed, c, s);
  }
}

TEST_F(ReportDataOnSynthStudy, ColumnsFollowTheLaneMaskSchemeAndBins) {
  const test::SynthStudy& s = *s_;
  RangeSelection range = test::MakeRange(At(2025, 6, 3), At(2025, 6, 4), 60,
                                         {{kReportVolume, static_cast<int32_t>(0x80000002u)},
                                          {kReportVolume, 0x1},  // a second entry of a type is ignored
                                          {kReportClass, 0x5},
                                          {kReportSpeed, static_cast<int32_t>(0x80000000u)}});
  auto titles = [](const ReportData& m) {
    std::vector<std::string> out;
    for (const COLUMN_LLIST* c = m.FirstPage->Columns; c; c = c->Next) {
      EXPECT_EQ(c->Index, static_cast<int32_t>(out.size() + 1));
      out.push_back(c->Title);
    }
    return out;
  };
  ReportData volume, cls, speed;
  for (ReportData* m : {&volume, &cls, &speed}) m->Interval = 60;
  volume.Build(kReportVolume, &s.study, &range);
  cls.Build(kReportClass, &s.study, &range);
  speed.Build(kReportSpeed, &s.study, &range);

  EXPECT_EQ(titles(volume), (std::vector<std::string>{"Southbound", "Total"}));
  EXPECT_EQ(volume.TotalColumn, 2);
  EXPECT_EQ(volume.FirstPage->Columns->Number, 2u);
  EXPECT_EQ(volume.FirstPage->Columns->Next->Number, 5u);
  EXPECT_EQ(volume.FirstPage->Columns->Next->IsTotal, 0u);
  const uint8_t volumeUsed[5] = {0, 1, 0, 0, 1};
  EXPECT_TRUE(std::equal(volumeUsed, volumeUsed + 5, volume.SubColumnUsed));

  std::vector<std::string> t = titles(cls);
  ASSERT_EQ(t.size(), 14u);
  EXPECT_EQ(t[0], "Motorcycles");
  EXPECT_EQ(t[13], "Total");
  EXPECT_EQ(cls.TotalColumn, 14);
  const uint8_t classUsed[5] = {1, 0, 1, 0, 0};
  EXPECT_TRUE(std::equal(classUsed, classUsed + 5, cls.SubColumnUsed));

  t = titles(speed);
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[0], "5-14");
  EXPECT_EQ(t[14], "80-99");
  EXPECT_EQ(t[15], "Total");
  EXPECT_EQ(speed.SpeedUnit, "MPH");
  EXPECT_EQ(speed.TotalColumn, 16);

  // A report type that no entry names ticks nothing but still builds its pages and columns.
  RangeSelection none = test::MakeRange(At(2025, 6, 3), At(2025, 6, 4), 60, {});
  cls.Build(kReportClass, &s.study, &none);
  EXPECT_TRUE(std::all_of(cls.SubColumnUsed, cls.SubColumnUsed + 5, [](uint8_t f) { return f == 0; }));
  EXPECT_EQ(cls.PageCount(), 1u);
  // Without a volume entry the volume columns are missing: rows without cells.
  volume.Build(kReportVolume, &s.study, &none);
  EXPECT_EQ(volume.FirstPage->NumColumns, 0);
  EXPECT_EQ(volume.TotalColumn, kNoTotalColumn);
  EXPECT_EQ(volume.FirstPage->Rows->Count(0, 0), 0);
}

TEST(ReportData, RefusesWhatCannotBeBuilt) {
  test::HandStudy h;
  h.Add(At(2025, 1, 6, 8), 10).Vehicles[0] = 3;
  RangeSelection range = test::MakeRange(At(2025, 1, 6), At(2025, 1, 7), 15, {{kReportVolume, 1}});
  ReportData m;
  m.Interval = 15;
  m.Build(kReportVolume, &h.study, &range);
  ASSERT_NE(m.FirstPage, nullptr);
  // An interval below 1 would never move a row on: nothing is built (and the old model is gone).
  for (int interval : {0, -15}) {
    m.Interval = interval;
    m.Build(kReportVolume, &h.study, &range);
    EXPECT_EQ(m.FirstPage, nullptr);
    EXPECT_EQ(m.CurrentPage, nullptr);
  }
  m.Interval = 15;
  m.Build(kReportVolume, nullptr, &range);
  EXPECT_EQ(m.FirstPage, nullptr);
  m.Build(kReportVolume, &h.study, nullptr);
  EXPECT_EQ(m.FirstPage, nullptr);
  // A stop at or before the start: no page.
  RangeSelection empty = test::MakeRange(At(2025, 1, 6), At(2025, 1, 6), 15, {{kReportVolume, 1}});
  m.Build(kReportVolume, &h.study, &empty);
  EXPECT_EQ(m.FirstPage, nullptr);
}

TEST(ReportData, StudyWithoutIntervalRecordsGivesNoDataRows) {
  test::HandStudy h;
  RangeSelection range = test::MakeRange(At(2025, 1, 6), At(2025, 1, 7), 60, {{kReportVolume, 1}});
  ReportData m;
  m.Interval = 60;
  m.Build(kReportVolume, &h.study, &range);
  int rows = 0;
  for (const REPORT_BINNED_LLIST* r = m.FirstPage->Rows; r && r->StatsCode == 0; r = r->Next, ++rows)
    EXPECT_EQ(r->NoData, 1);
  EXPECT_EQ(rows, 24);
  m.Continuous = 1;
  m.Build(kReportVolume, &h.study, &range);
  EXPECT_EQ(m.FirstPage->RowCount(), 1u);  // the first row only, no statistics rows
  EXPECT_EQ(m.FirstPage->Rows->NoData, 1);
}

TEST(ReportData, RowsReachingIntoTheDataAndEmptyIntervals) {
  // One record at 08:10 with 3 vehicles, nine empty minutes after it, then a record at 08:20 whose
  // vehicles end the data at 08:21.
  test::HandStudy h;
  h.Add(At(2025, 1, 6, 8, 10), 9).Vehicles[0] = 3;
  h.Add(At(2025, 1, 6, 8, 20), 0).Vehicles[0] = 4;
  RangeSelection range =
      test::MakeRange(At(2025, 1, 6, 8, 0), At(2025, 1, 6, 8, 45), 15, {{kReportVolume, 1}});
  ReportData m;
  m.Interval = 15;
  m.Build(kReportVolume, &h.study, &range);
  const REPORT_BINNED_LLIST* r = m.FirstPage->Rows;
  // 08:00 reaches into the data; 08:15 keeps the counts of its covered part; 08:30 starts past the end.
  struct {
    int noData, count;
  } want[] = {{0, 3}, {0, 4}, {1, 0}};
  for (const auto& w : want) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->NoData, w.noData);
    EXPECT_EQ(r->Count(0, 0), w.count);
    r = r->Next;
  }
  EXPECT_EQ(r->StatsCode, kStatsTotals);
  // A page holds one count table per sub-column only where the report uses it.
  EXPECT_EQ(m.FirstPage->Rows->StoredSubColumns(), 1);
  EXPECT_EQ(m.FirstPage->Rows->Count(3, 0), 0);
  EXPECT_EQ(m.FirstPage->Rows->Count(0, 200), 0);
}

TEST(ReportData, PeakHoursUseTheRollingHourAndKeepTheEarlierOfTwoEqualWindows) {
  // Lane 1: 10 vehicles at 07:10 and at 09:10 (two equal hours), 5 at 11:00 and 4 at 11:01 (windows from
  // 11:01 count for neither peak), 6 at 23:00 (the last PM window start), nothing else.
  test::HandStudy h;
  auto minute = [&](int hh, int mm, int n) {
    BINNED_DATA& r = h.Add(At(2025, 1, 6, hh, mm));
    r.Vehicles[0] = n;
  };
  minute(7, 10, 10);
  minute(9, 10, 10);
  minute(11, 0, 5);
  minute(11, 1, 4);
  minute(23, 0, 6);
  // The records must cover the day without gaps: fill the empty minutes between them.
  BINNED_DATA* prev = nullptr;
  for (BINNED_DATA* r = h.study.MinuteBins.Oldest(); r; r = r->Newer) {
    if (prev) prev->EmptyIntervalsAfter = static_cast<int32_t>(r->Start.SecondsSince(prev->Start) / 60) - 1;
    prev = r;
  }
  prev->EmptyIntervalsAfter = 59;
  RangeSelection range = test::MakeRange(At(2025, 1, 6), At(2025, 1, 7), 15, {{kReportVolume, 1}});
  ReportData m;
  m.Interval = 15;
  m.Build(kReportVolume, &h.study, &range);
  const COLUMN_STATS& st = m.FirstPage->Columns->Stats[0];
  EXPECT_EQ(st.AMPeak, 10);
  EXPECT_EQ(st.AMPeakStart, At(2025, 1, 6, 6, 11));  // the first window that holds 07:10
  // 10:02..11:01 would hold 9 but starts before 11:00 and holds less than 10; 11:00 holds 9.
  EXPECT_EQ(st.PMPeak, 6);
  EXPECT_EQ(st.PMPeakStart, At(2025, 1, 6, 22, 1));
  EXPECT_EQ(st.AMTotal, 29);
  EXPECT_EQ(st.PMTotal, 6);
  EXPECT_EQ(m.FirstPage->Stats[0].Total, 35);

  // A column without traffic has no peak.
  test::HandStudy quiet;
  quiet.Add(At(2025, 1, 6), 1439);
  m.Build(kReportVolume, &quiet.study, &range);
  EXPECT_EQ(m.FirstPage->Columns->Stats[0].AMPeak, 0);
  EXPECT_EQ(m.FirstPage->Columns->Stats[0].AMPeakStart.GetValue(), 0u);
}

TEST(ReportData, TitlesAreCutToTheirField) {
  test::HandStudy h;
  std::memset(h.study.Layout.Lanes[0].Name, 'N', LANE_DATA::kNameSize);  // no terminating NUL
  h.study.SpeedBinSettings.MPHBins[0].UseRangeAsName = false;
  h.study.SpeedBinSettings.MPHBins[0].Name = std::string(300, 'S');
  h.Add(At(2025, 1, 6));
  RangeSelection range =
      test::MakeRange(At(2025, 1, 6), At(2025, 1, 6, 1), 60, {{kReportVolume, 1}, {kReportSpeed, 1}});
  ReportData volume, speed;
  volume.Interval = speed.Interval = 60;
  volume.Build(kReportVolume, &h.study, &range);
  speed.Build(kReportSpeed, &h.study, &range);
  EXPECT_EQ(std::string(volume.FirstPage->Columns->Title), std::string(255, 'N'));
  EXPECT_EQ(std::string(speed.FirstPage->Columns->Title), std::string(255, 'S'));
}

// The worked example: bin 15-19 mph holds 6 vehicles, bin 20-24 holds 4.
TEST(ReportData, SpeedStatisticsOfTheWorkedExample) {
  test::HandStudy h;
  BINNED_DATA& r = h.Add(At(2025, 1, 6, 8), 59);
  r.AddLaneSpeedBin(0, 2, 6);
  r.AddLaneSpeedBin(0, 3, 4);
  RangeSelection range = test::MakeRange(At(2025, 1, 6), At(2025, 1, 7), 60, {{kReportSpeed, 1}});
  ReportData m;
  m.Interval = 60;
  m.Build(kReportSpeed, &h.study, &range);
  for (int sub : {0, 4}) {  // lane 1 and the total of the lanes
    const SPEED_STATS& st = m.FirstPage->Speed[sub];
    EXPECT_FLOAT_EQ(st.Lowest, 17.5f);
    EXPECT_FLOAT_EQ(st.Highest, 22.5f);
    EXPECT_FLOAT_EQ(st.Mean, 19.5f);  // trunc(6 x 17.5) + trunc(4 x 22.5) = 195 over 10
    EXPECT_FLOAT_EQ(st.Median, 18.75f);
    EXPECT_NEAR(st.P15, 15.8333, 1e-4);
    EXPECT_FLOAT_EQ(st.P85, 22.5f);
    EXPECT_FLOAT_EQ(st.P90, 23.125f);
    EXPECT_FLOAT_EQ(st.P95, 23.75f);
    EXPECT_FLOAT_EQ(st.Modal, 17.5f);
    EXPECT_EQ(st.PaceCount, 10);
    EXPECT_EQ(st.PaceStart, 15);
    EXPECT_NEAR(st.StdDev, 2.8277, 1e-3);
  }
  // A lane without vehicles: all zero.
  const SPEED_STATS& none = m.FirstPage->Speed[1];
  EXPECT_EQ(
      none.Lowest + none.Highest + none.Mean + none.Median + none.P15 + none.P85 + none.StdDev + none.Modal,
      0);
  EXPECT_EQ(none.PaceCount, 0);

  // The integer sum drops the half of a bin with an odd count at a .5 mid: 3 x 17.5 adds 52.
  test::HandStudy odd;
  odd.Add(At(2025, 1, 6, 8), 59).AddLaneSpeedBin(0, 2, 3);
  m.Build(kReportSpeed, &odd.study, &range);
  EXPECT_FLOAT_EQ(m.FirstPage->Speed[0].Mean, 52.0f / 3.0f);

  // In km/h the bins are the metric ones and the pace runs 10 km/h below the second bin of the pair.
  test::HandStudy kph(5, true);
  BINNED_DATA& k = kph.Add(At(2025, 1, 6, 8), 59);
  k.AddLaneSpeedBin(0, 5, 7);  // 50-59
  k.AddLaneSpeedBin(0, 6, 2);  // 60-69
  m.Build(kReportSpeed, &kph.study, &range);
  EXPECT_EQ(m.SpeedUnit, "KPH");
  EXPECT_EQ(m.FirstPage->Speed[0].PaceStart, 50);
  EXPECT_EQ(m.FirstPage->Speed[0].PaceCount, 9);
  EXPECT_FLOAT_EQ(m.FirstPage->Speed[0].Modal, 55.0f);
}

TEST(ReportData, OneDecimalRoundsDecimalHalvesAwayFromZero) {
  struct {
    double v;
    const char* text;
  } cases[] = {{0, "0.0"},          {12.25, "12.3"},          {0.15, "0.2"},           {0.05, "0.1"},
               {99.95, "100.0"},    {-12.25, "-12.3"},        {-0.04, "0.0"},          {33.333333, "33.3"},
               {1234.56, "1234.6"}, {7.0 / 40 * 100, "17.5"}, {2.0 / 3 * 100, "66.7"}, {100, "100.0"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFloatOneDecimal(c.v), c.text) << c.v;
  EXPECT_EQ(FormatFloatGeneral(17.5), "17.5");
  EXPECT_EQ(FormatFloatGeneral(20), "20");
  EXPECT_EQ(FormatFloatGeneral(0), "0");
}

}  // namespace
}  // namespace lwb
