// The weekly report model: calendar shape (filler days, weeks), counts against sums made here from the
// records, day peaks against a brute-force search, weekly averages, ADT and AADT, iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

#include "reports/AllReportData.h"
#include "reports/ReportData.h"
#include "reports/WeeklyFixtures.h"

namespace lwb {
namespace {

using test::At;
using test::Plus;
using test::Range;
using test::RecordStudy;

std::vector<const DayNode*> Days(const AllReportData& m) {
  std::vector<const DayNode*> out;
  for (const DayNode* d = m.FirstDay(); d; d = d->Next) out.push_back(d);
  return out;
}

std::vector<const WeekNode*> Weeks(const AllReportData& m) {
  std::vector<const WeekNode*> out;
  for (const WeekNode* w = m.FirstWeek(); w; w = w->Next) out.push_back(w);
  return out;
}

// Deterministic traffic that differs by lane and minute.
std::array<int32_t, 4> Traffic(const KMDateTime& t) {
  const auto minute = static_cast<int32_t>((t.GetValue() / KMDateTime::kMicrosPerMinute) % 1440);
  const auto day = static_cast<int32_t>(t.GetValue() / KMDateTime::kMicrosPerDay % 7);
  return {(minute * 7 + day) % 5, (minute * 3 + 1) % 4, minute % 3, (minute + day) % 2};
}

TEST(AllReportData, TenDaysFromTheWeekStartGiveTwoWeeksTheSecondWithFourFillerDays) {
  const KMDateTime sunday = At(2025, 6, 1);
  ASSERT_EQ(sunday.DayOfWeek(), 1);
  RecordStudy s({"Northbound", "Southbound"});
  s.Fill(sunday, Plus(sunday, 10 * 1440), Traffic);
  RangeSelection range = Range(sunday, Plus(sunday, 10 * 1440), 15, 1, 2);
  AllReportData m;
  m.AADTFactor = 0.9f;
  m.Build(s.study.get(), &range, false);

  const auto weeks = Weeks(m);
  const auto days = Days(m);
  ASSERT_EQ(weeks.size(), 2u);
  ASSERT_EQ(days.size(), 14u);
  EXPECT_EQ(m.IntervalCount(), 14u * 96);
  EXPECT_EQ(weeks[1]->Date, Plus(sunday, 7 * 1440));
  EXPECT_EQ(weeks[1]->FirstDay, days[7]);
  EXPECT_EQ(weeks[1]->LastDay, days[13]);

  // Independent day totals from the records.
  std::map<uint64_t, int64_t> dayTotal;
  int64_t total = 0;
  for (const BINNED_DATA* r = s.study->MinuteBins.Oldest(); r; r = r->Newer) {
    dayTotal[r->Start.StartOfDay().GetValue()] += r->Vehicles[0] + r->Vehicles[1];
    total += r->Vehicles[0] + r->Vehicles[1];
  }
  for (size_t i = 0; i < days.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(days[i]->Date, Plus(sunday, i * 1440));
    EXPECT_EQ(days[i]->Filler, i >= 10);
    EXPECT_EQ(days[i]->Complete, i < 10);
    EXPECT_EQ(days[i]->Stats.Total[2], i < 10 ? dayTotal[days[i]->Date.GetValue()] : 0);
    EXPECT_EQ(days[i]->Stats.Total[0] + days[i]->Stats.Total[1], days[i]->Stats.Total[2]);
    EXPECT_EQ(days[i]->Stats.AMTotal[2] + days[i]->Stats.PMTotal[2], days[i]->Stats.Total[2]);
    EXPECT_EQ(days[i]->FirstInterval->Start, days[i]->Date);
    EXPECT_EQ(days[i]->LastInterval->Start, Plus(days[i]->Date, 1440 - 15));
    for (const IntervalNode* iv = days[i]->FirstInterval;; iv = iv->Next) {
      EXPECT_EQ(iv->NoData, i >= 10);
      if (iv == days[i]->LastInterval) break;
    }
  }
  EXPECT_EQ(m.Overall.Total, total);

  // ADT method 2: complete days only, half up; AADT from it.
  int64_t sum = 0;
  for (int i = 0; i < 10; ++i) sum += days[i]->Stats.Total[2];
  const int32_t adt2 = static_cast<int32_t>((sum * 10 + 50) / 100);  // sum / 10 rounded half up
  EXPECT_EQ(m.Overall.ADT, adt2);
  EXPECT_EQ(m.Overall.AADT, static_cast<int32_t>(adt2 * 0.9f + 0.5));
  // Sunday appears twice among the ten days (1 and 8 June), Wednesday once.
  EXPECT_EQ(m.Overall.WeekdaySums[0], days[0]->Stats.Total[2] + days[7]->Stats.Total[2]);
  EXPECT_EQ(m.Overall.WeekdayAverages[3], days[3]->Stats.Total[2]);

  // ADT method 1: the total over the range's days, cut, not rounded.
  m.ComputeADT(1);
  EXPECT_EQ(m.Overall.ADT, static_cast<int32_t>(total / 10));
  EXPECT_EQ(m.Overall.AADT, static_cast<int32_t>(static_cast<int32_t>(total / 10) * 0.9f + 0.5));
  m.ComputeADT(0);
  EXPECT_EQ(m.Overall.ADT, 0);
  EXPECT_EQ(m.Overall.AADT, 0);
}

TEST(AllReportData, CountsOfEveryIntervalAgreeWithSumsOverTheRecords) {
  for (int lanes : {1, 2, 3}) {
    for (int interval : {1, 15, 60}) {
      SCOPED_TRACE(testing::Message() << lanes << " lanes, " << interval << " min");
      std::vector<std::string> names = {"Lane A", "Lane B", "Lane C"};
      names.resize(lanes);
      RecordStudy s(names, 4, 5);
      const KMDateTime start = At(2025, 6, 3, 6);
      s.Fill(start, Plus(start, 2 * 1440), Traffic);
      RangeSelection range = Range(Plus(start, 60), Plus(start, 1440 + 120), interval, 3);
      AllReportData m;
      m.Build(s.study.get(), &range, true);
      ASSERT_EQ(m.BinCount(), 2 + 4 + 5);
      EXPECT_EQ(m.LaneName(lanes), "Total");

      // Independent sums per interval start.
      std::map<uint64_t, std::vector<int64_t>> expected;  // [entry * bins + bin]
      const int bins = m.BinCount();
      for (const BINNED_DATA* r = s.study->MinuteBins.Oldest(); r; r = r->Newer) {
        if (r->Start < range.Start || !(r->Start < range.Stop.RoundUpToMinutes(interval))) continue;
        auto& cell = expected[r->Start.RoundDownToMinutes(interval).GetValue()];
        cell.resize(static_cast<size_t>(lanes + 1) * bins);
        for (int e = 0; e < lanes; ++e) {
          for (int entry : {e, lanes}) {
            cell[entry * bins + m.VolumeBin] += r->Vehicles[e];
            cell[entry * bins + m.HitsBin] += r->Axles[e];
            cell[entry * bins + m.BinIndex(BinDefinition::kClass, e % 4)] += r->Vehicles[e];
            cell[entry * bins + m.BinIndex(BinDefinition::kSpeed, e % 5)] += r->Vehicles[e];
          }
        }
      }
      size_t seen = 0;
      for (const IntervalNode* iv = m.FirstInterval(); iv; iv = iv->Next) {
        auto it = expected.find(iv->Start.GetValue());
        if (it == expected.end()) {
          EXPECT_EQ(iv->Count(lanes, m.VolumeBin), 0);
          continue;
        }
        ++seen;
        EXPECT_FALSE(iv->NoData);
        for (int entry = 0; entry <= lanes; ++entry)
          for (int b = 0; b < bins; ++b) ASSERT_EQ(iv->Count(entry, b), it->second[entry * bins + b]) << entry << "," << b;
        // The matrix holds lane e's vehicles at [its speed bin][its class].
        for (int e = 0; e < lanes; ++e)
          EXPECT_EQ(iv->Matrix(e, e % 5, e % 4), it->second[e * bins + m.VolumeBin]);
        EXPECT_EQ(iv->Matrix(lanes, 0, 0), 0);  // the total has no matrix
      }
      EXPECT_EQ(seen, expected.size());
    }
  }
}

TEST(AllReportData, RangeStartingMidWeekHasLeadingFillerAndStopMidDayTrailingFiller) {
  RecordStudy s({"North bound", "Lane 2"});
  const KMDateTime sunday = At(2025, 6, 1);
  const KMDateTime wednesday10 = At(2025, 6, 4, 10);
  // Traffic from Wednesday 09:00 on; a burst at 09:30 lies before the range and counts nowhere.
  s.Fill(At(2025, 6, 4, 9), At(2025, 6, 11), [](const KMDateTime& t) -> std::array<int32_t, 4> {
    if (t == At(2025, 6, 4, 9, 30)) return {500, 0, 0, 0};
    return {1, 1, 0, 0};
  });
  const KMDateTime tuesdayNoon = At(2025, 6, 10, 12);
  RangeSelection range = Range(wednesday10, tuesdayNoon, 15, 1, 2);
  AllReportData m;
  m.Build(s.study.get(), &range, false);
  EXPECT_EQ(m.LaneAbbreviation(0), "NB");
  EXPECT_EQ(m.LaneAbbreviation(1), "L2");

  ASSERT_EQ(m.FirstInterval()->Start, sunday);
  size_t filler = 0;
  for (const IntervalNode* iv = m.FirstInterval(); iv->Start < wednesday10; iv = iv->Next) {
    EXPECT_TRUE(iv->NoData);
    ++filler;
  }
  EXPECT_EQ(filler, 3u * 96 + 40);  // Sunday 00:00 .. Wednesday 09:45
  const auto days = Days(m);
  ASSERT_EQ(days.size(), 14u);  // two weeks: up to Saturday 14 June
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(days[i]->Filler && !days[i]->Complete) << i;
  // Wednesday's window starts at 10:00: its first hour and its AM total hold no part of the burst.
  EXPECT_EQ(days[3]->Stats.AMPeakCount[0], 60);
  EXPECT_EQ(days[3]->Stats.AMPeakTime[0], wednesday10);
  EXPECT_EQ(days[3]->Stats.AMTotal[0], 120);
  // Thursday to Monday complete, Tuesday (stop at noon) and the days after it are not.
  for (int i = 4; i <= 8; ++i) EXPECT_TRUE(days[i]->Complete && !days[i]->Filler) << i;
  EXPECT_FALSE(days[9]->Complete);
  EXPECT_FALSE(days[9]->Filler);
  for (int i = 10; i < 14; ++i) EXPECT_TRUE(days[i]->Filler) << i;
  EXPECT_EQ(m.LastInterval()->Start, At(2025, 6, 14, 23, 45));
  EXPECT_EQ(Weeks(m).size(), 2u);
  // Method 2 averages the five complete days of 1440 vehicles per lane.
  EXPECT_EQ(m.Overall.ADT, 2880);
}

TEST(AllReportData, DayPeaksAreTheFirstStrictMaximumOfTheRollingHour) {
  RecordStudy s({"L"});
  const KMDateTime day = At(2025, 6, 2);
  // A volume curve with plateaus (ties) and a few spikes.
  auto volume = [](int minute) -> int32_t {
    if (minute >= 11 * 60 + 15 && minute < 11 * 60 + 20) return 50;  // only windows from 11:01 see it fully
    if (minute >= 23 * 60 + 30) return 40;                            // late windows are not PM
    return (minute / 37) % 4;
  };
  s.Fill(day, Plus(day, 1440), [&](const KMDateTime& t) -> std::array<int32_t, 4> {
    return {volume(static_cast<int>((t.GetValue() - day.GetValue()) / KMDateTime::kMicrosPerMinute)), 0, 0, 0};
  });
  RangeSelection range = Range(day, Plus(day, 1440), 15, 2);
  AllReportData m;
  m.Build(s.study.get(), &range, false);

  // Brute force over every window start of the day.
  int32_t am = 0, pm = 0;
  int amAt = 0, pmAt = 0;
  for (int w = 0; w + 60 <= 1440; ++w) {
    int32_t sum = 0;
    for (int k = 0; k < 60; ++k) sum += volume(w + k);
    const int h = w / 60, mm = w % 60;
    if (h < 11 || (h == 11 && mm == 0)) {
      if (sum > am) am = sum, amAt = w;
    } else if ((h >= 12 && h < 23) || (h == 23 && mm == 0)) {
      if (sum > pm) pm = sum, pmAt = w;
    }
  }
  const DayNode* d = m.FirstDay();
  EXPECT_EQ(d->Stats.AMPeakCount[0], am);
  EXPECT_EQ(d->Stats.AMPeakTime[0], Plus(day, amAt));
  EXPECT_EQ(d->Stats.PMPeakCount[0], pm);
  EXPECT_EQ(d->Stats.PMPeakTime[0], Plus(day, pmAt));
  // One lane: the total entry's peaks are the lane's.
  EXPECT_EQ(d->Stats.AMPeakCount[1], am);
}

TEST(AllReportData, WeeklySlotsAverageOverTheDaysWithDataRoundingHalfUp) {
  struct Case {
    std::vector<int32_t> perDay;
    int32_t average;
  };
  for (const Case& c : {Case{{10, 11, 12}, 11}, Case{{10, 11}, 11}, Case{{7}, 7}}) {
    RecordStudy s({"Up", "Down"});
    const KMDateTime sunday = At(2025, 6, 1);
    const int n = static_cast<int>(c.perDay.size());
    for (int i = 0; i < n; ++i) {
      const KMDateTime d = Plus(sunday, i * 1440);
      s.Fill(d, Plus(d, 1440), [&](const KMDateTime& t) -> std::array<int32_t, 4> {
        if (t.HourOfDay() == 8 && t.MinuteOfHour() == 0) return {c.perDay[i], 2 * c.perDay[i], 0, 0};
        if (t.HourOfDay() == 15 && t.MinuteOfHour() == 0) return {1, 0, 0, 0};
        return {0, 0, 0, 0};
      });
    }
    RangeSelection range = Range(sunday, Plus(sunday, n * 1440), 60, 1);
    AllReportData m;
    m.Build(s.study.get(), &range, false);
    const WeekNode* w = m.FirstWeek();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Slots.size(), 24u);
    const WeeklyAverageIntervalNode& eight = w->Slots[8];
    EXPECT_EQ(eight.Start, At(2025, 6, 1, 8));
    EXPECT_EQ(eight.DaysAdded, n);
    EXPECT_FALSE(eight.NoData);
    EXPECT_EQ(eight.Count(0, m.VolumeBin), c.average);
    EXPECT_EQ(eight.Count(2, m.VolumeBin), eight.Count(0, m.VolumeBin) + eight.Count(1, m.VolumeBin));
    // The average day's peaks are single slots; its total is the sum of the averaged slots.
    EXPECT_EQ(w->Stats.AMPeakCount[0], c.average);
    EXPECT_EQ(w->Stats.AMPeakTime[0], eight.Start);
    EXPECT_EQ(w->Stats.PMPeakTime[0], At(2025, 6, 1, 15));
    EXPECT_EQ(w->Stats.Total[0], c.average + 1);
    // The week's sums are the actual volumes.
    int32_t actual = 0;
    for (int32_t v : c.perDay) actual += v + 1;
    EXPECT_EQ(w->Stats.Sum[0], actual);
  }
}

TEST(AllReportData, AdtMethodOneCutsAndAZeroLengthRangeGivesNone) {
  RecordStudy s({"L"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Add(Plus(sunday, 1440), {15000, 0, 0, 0});
  s.EndRun(8 * 1440);
  RangeSelection range = Range(sunday, Plus(sunday, 7 * 1440 + 720), 15, 1, 1);
  AllReportData m;
  m.Build(s.study.get(), &range, false);
  EXPECT_EQ(m.Overall.Total, 15000);
  EXPECT_EQ(m.Overall.ADT, 2000);
  EXPECT_EQ(m.Overall.AADT, 2000);
  m.AADTFactor = 0.0f;
  m.ComputeADT(1);
  EXPECT_EQ(m.Overall.AADT, 0);

  // Start equal to stop: no range interval, the leading filler completed to a week, ADT 0.
  RangeSelection empty = Range(At(2025, 6, 4, 10), At(2025, 6, 4, 10), 15, 1, 1);
  m.Build(s.study.get(), &empty, false);
  EXPECT_EQ(m.IntervalCount(), 7u * 96);
  EXPECT_EQ(m.Overall.ADT, 0);
  EXPECT_EQ(m.Overall.Total, 0);
  // And at midnight of the week start day nothing is built at all.
  RangeSelection none = Range(sunday, sunday, 15, 1, 1);
  m.Build(s.study.get(), &none, false);
  EXPECT_EQ(m.IntervalCount(), 0u);
  EXPECT_EQ(m.FirstWeek(), nullptr);
}

TEST(AllReportData, UnusableSelectionsNeverLoopAndOffGridStartsSnapBack) {
  RecordStudy s({"A", "B"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Fill(sunday, Plus(sunday, 3 * 1440), Traffic);
  AllReportData m;

  for (int interval : {0, -15}) {
    RangeSelection r = Range(sunday, Plus(sunday, 1440), interval);
    m.Build(s.study.get(), &r, false);
    EXPECT_EQ(m.IntervalCount(), 0u) << interval;
  }
  // Week starts outside 1..7 count as "first day of data": the weeks start on the range's day.
  for (int weekStart : {0, 8, -3, 200}) {
    RangeSelection r = Range(At(2025, 6, 3, 6), Plus(sunday, 2 * 1440 + 600), 30, weekStart);
    m.Build(s.study.get(), &r, false);
    ASSERT_TRUE(m.FirstWeek()) << weekStart;
    EXPECT_EQ(m.FirstWeek()->Date, At(2025, 6, 3)) << weekStart;
    EXPECT_EQ(m.WeekStartDay, 3);
  }
  // A start between grid points goes back to the grid: every day keeps its 96 slots.
  RangeSelection r = Range(At(2025, 6, 2, 10, 7), At(2025, 6, 3, 17, 52), 15, 1);
  m.Build(s.study.get(), &r, false);
  EXPECT_EQ(m.RangeStart, At(2025, 6, 2, 10));
  for (const DayNode* d = m.FirstDay(); d; d = d->Next) {
    int n = 0;
    for (const IntervalNode* iv = d->FirstInterval;; iv = iv->Next) {
      EXPECT_EQ(iv->Start.GetValue() % (15 * KMDateTime::kMicrosPerMinute), 0u);
      ++n;
      if (iv == d->LastInterval) break;
    }
    EXPECT_EQ(n, 96);
  }
  EXPECT_EQ(m.FirstWeek()->Slots.size(), 96u);
}

TEST(AllReportData, CoverageFollowsTheRecordRuns) {
  RecordStudy s({"A"});
  const KMDateTime t0 = At(2025, 6, 2, 8);
  s.Add(t0, {3, 0, 0, 0});  // its run covers 08:00 .. 08:29
  s.Add(Plus(t0, 30), {4, 0, 0, 0});
  s.EndRun(0);
  AllReportData m;
  // The range starts inside the empty run of the record before it: covered, with zero counts.
  RangeSelection r = Range(Plus(t0, 10), Plus(t0, 40), 5, 2);
  m.Build(s.study.get(), &r, false);
  const IntervalNode* iv = m.FirstDay()->FirstInterval;
  while (iv->Start < Plus(t0, 10)) iv = iv->Next;
  EXPECT_FALSE(iv->NoData);
  EXPECT_EQ(iv->Count(0, m.VolumeBin), 0);
  while (iv->Start < Plus(t0, 30)) iv = iv->Next;
  EXPECT_FALSE(iv->NoData);
  EXPECT_EQ(iv->Count(0, m.VolumeBin), 4);
  EXPECT_TRUE(iv->Next->NoData);  // past the last record's run

  // A range that begins before the first record has no data until the interval holding it.
  RangeSelection early = Range(Plus(t0, -60), Plus(t0, 60), 15, 2);
  m.Build(s.study.get(), &early, false);
  iv = m.FirstDay()->FirstInterval;
  while (iv->Start < Plus(t0, -60)) iv = iv->Next;
  for (int k = 0; k < 4; ++k, iv = iv->Next) EXPECT_TRUE(iv->NoData) << k;
  EXPECT_FALSE(iv->NoData);
  EXPECT_EQ(iv->Count(0, m.VolumeBin), 3);
  EXPECT_EQ(m.Overall.Total, 7);
}

TEST(AllReportData, NamesTitlesAndWideBinTables) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> abbreviations;
  };
  const Case cases[] = {
      {{"Northbound", "Southbound"}, {"NB", "SB"}},
      {{"  eastbound ", "WESTBOUND"}, {"EB", "WB"}},
      {{"north bound"}, {"NB"}},
      {{"Lane A", "Lane B"}, {"LA", "LB"}},
      {{"", ""}, {"1", "2"}},
      {{"Northbound", "Northbound"}, {"NB1", "NB2"}},
      {{"X", "X", "X"}, {"X1", "X2", "X"}},
  };
  for (const Case& c : cases) {
    RecordStudy s(c.names);
    RangeSelection r = Range(At(2025, 6, 1), At(2025, 6, 2), 60);
    AllReportData m;
    m.Build(s.study.get(), &r, false);
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(m.LaneAbbreviation(static_cast<int>(i)), c.abbreviations[i]);
    EXPECT_EQ(m.LaneName(static_cast<int>(c.names.size())), "Total");
    EXPECT_EQ(m.LaneAbbreviation(static_cast<int>(c.names.size())), "");
  }

  // 255 classes and 256 speed bins: 513 columns, none lost.
  RecordStudy wide({"A", "B"}, 255, 256);
  const KMDateTime t = At(2025, 6, 1, 8);
  BINNED_DATA& rec = wide.Add(t, {1, 1, 0, 0});
  rec.AddLaneClass(1, 254, 9);
  rec.AddLaneSpeedBin(1, 256, 5);
  rec.AddSpeedClass(1, 256, 255, 5);
  RangeSelection r = Range(At(2025, 6, 1), At(2025, 6, 2), 60);
  AllReportData m;
  m.Build(wide.study.get(), &r, true);
  ASSERT_EQ(m.BinCount(), 2 + 255 + 256);
  EXPECT_EQ(m.BinTable()[m.BinIndex(BinDefinition::kClass, 0)].Title, "Class #01");
  EXPECT_EQ(m.BinTable()[m.BinIndex(BinDefinition::kClass, 9)].Title, "Class #10");
  EXPECT_EQ(m.BinTable()[m.BinIndex(BinDefinition::kClass, 254)].Title, "Class #255");
  EXPECT_EQ(m.BinTable()[m.BinIndex(BinDefinition::kSpeed, 0)].Title, wide.study->SpeedBinSettings.GetBinText(false, 0, false));
  const IntervalNode* iv = m.FirstDay()->FirstInterval;
  while (iv->Start < t) iv = iv->Next;
  EXPECT_EQ(iv->Count(1, m.BinIndex(BinDefinition::kClass, 254)), 9);
  EXPECT_EQ(iv->Count(2, m.BinIndex(BinDefinition::kSpeed, 255)), 5);
  EXPECT_EQ(iv->Matrix(1, 255, 254), 5);
  EXPECT_EQ(iv->Count(3, 0), 0);    // no such entry
  EXPECT_EQ(iv->Count(0, 513), 0);  // no such bin
}

TEST(AllReportData, IteratorsFollowModeAndLaneFlag) {
  RecordStudy s({"A", "B", "C"});
  const KMDateTime sunday = At(2025, 6, 1);
  s.Fill(sunday, Plus(sunday, 2 * 1440), Traffic);
  RangeSelection r = Range(sunday, Plus(sunday, 2 * 1440), 360, 1);
  AllReportData m;
  m.Build(s.study.get(), &r, false);
  ASSERT_EQ(m.IntervalCount(), 28u);

  IntervalNode* c = nullptr;
  m.IterationMode = AllReportData::kModeUnset;
  m.LaneFlag = true;
  m.First(c);
  EXPECT_EQ(m.IterationMode, AllReportData::kModeAll);
  std::vector<std::pair<uint64_t, int>> visited;
  for (int i = 0; i < 7 && c; ++i) {
    visited.emplace_back((c->Start.GetValue() - sunday.GetValue()) / KMDateTime::kMicrosPerHour, m.CurrentLane);
    m.Next(c);
  }
  const std::vector<std::pair<uint64_t, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {6, 0}, {6, 1}, {6, 2}, {12, 0}};
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(m.CurrentLane, 1);
  m.Prior(c);
  m.Prior(c);  // lane 0 of 12:00 -> lane 2 of 06:00
  EXPECT_EQ(m.CurrentLane, 2);
  EXPECT_EQ(c->Start, Plus(sunday, 360));

  // By weekday: Monday only; by date: the second day only.
  m.LaneFlag = false;
  m.IterationMode = AllReportData::kModeByWeekday;
  m.SelectedWeekday = 2;
  int n = 0;
  for (m.First(c); c; m.Next(c), ++n) EXPECT_EQ(c->Start.DayOfWeek(), 2);
  EXPECT_EQ(n, 4);
  m.IterationMode = AllReportData::kModeByDate;
  m.SelectedDate = Plus(sunday, 1440);
  n = 0;
  for (m.First(c); c; m.Next(c), ++n) EXPECT_EQ(c->Start.StartOfDay(), Plus(sunday, 1440));
  EXPECT_EQ(n, 4);
  // The current week: from the first interval of the day under the day cursor.
  m.IterationMode = AllReportData::kModeWeek;
  m.DayCursor = m.FirstDay()->Next;
  m.First(c);
  EXPECT_EQ(c, m.FirstDay()->Next->FirstInterval);

  // Continuous: the data bounds skip the filler at both ends.
  EXPECT_EQ(m.FirstDataInterval(), m.FirstInterval());
  m.Continuous = true;
  EXPECT_EQ(m.FirstDataInterval()->Start, sunday);
  EXPECT_EQ(m.LastDataInterval()->Start, Plus(sunday, 2 * 1440 - 360));
  EXPECT_EQ(m.LastInterval()->Start, Plus(sunday, 7 * 1440 - 360));
}

TEST(AllReportData, SynthesizedStudyMatchesItsRecords) {
  auto study = test::SynthesizedStudy(10, 1500, 11);
  ASSERT_TRUE(study) << "FHWA.lwq not readable";
  ASSERT_GT(study->Counters.TotalVehicles, 10000);
  const KMDateTime sunday = At(2025, 6, 1);
  RangeSelection r = Range(sunday, Plus(sunday, 10 * 1440), 15, 1, 2);
  AllReportData m;
  m.Build(study.get(), &r, true);
  EXPECT_EQ(Weeks(m).size(), 2u);
  EXPECT_EQ(m.ClassCount, study->WorkingScheme->ClassCount);
  EXPECT_EQ(m.SpeedUnit, "MPH");

  int64_t vehicles[3] = {}, classed = 0, matrix = 0;
  for (const BINNED_DATA* rec = study->MinuteBins.Oldest(); rec; rec = rec->Newer) {
    if (rec->Start < sunday || !(rec->Start < r.Stop)) continue;
    vehicles[0] += rec->Vehicles[0];
    vehicles[1] += rec->Vehicles[1];
    for (int e = 0; e < 2; ++e)
      for (int c = 0; c < m.ClassCount; ++c) classed += rec->LaneClassCount(e, c);
    for (const auto& entry : rec->SpeedClassEntries()) matrix += entry.count;
  }
  vehicles[2] = vehicles[0] + vehicles[1];
  int64_t got[3] = {}, gotClassed = 0, gotMatrix = 0;
  for (const IntervalNode* iv = m.FirstInterval(); iv; iv = iv->Next) {
    for (int e = 0; e < 3; ++e) got[e] += iv->Count(e, m.VolumeBin);
    for (int c = 0; c < m.ClassCount; ++c) gotClassed += iv->Count(2, m.BinIndex(BinDefinition::kClass, c));
    for (int e = 0; e < 2; ++e)
      for (int b = 0; b < m.SpeedBinCount; ++b)
        for (int c = 0; c < m.ClassCount; ++c) gotMatrix += iv->Matrix(e, b, c);
  }
  for (int e = 0; e < 3; ++e) EXPECT_EQ(got[e], vehicles[e]) << e;
  EXPECT_EQ(gotClassed, classed);
  EXPECT_EQ(gotMatrix, matrix);
  EXPECT_EQ(m.Overall.Total, vehicles[2]);
  // Study starts at midnight: all ten days complete (the generated traffic never stops for a day).
  int complete = 0;
  for (const DayNode* d = m.FirstDay(); d; d = d->Next) complete += d->Complete;
  EXPECT_EQ(complete, 10);
}

// A tiny but accepted axle factor makes the volume step fill every interval record with the largest
// vehicle count. Summing two lanes, an hour or a day of them must stop at that count in the daily and
// the weekly model alike.
TEST(AllReportData, SaturatedIntervalRecordsKeepEverySumAtTheLargestCount) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const KMDateTime sunday = At(2025, 6, 1);
  RecordStudy s({"North", "South"});
  for (KMDateTime t = sunday; t < Plus(sunday, 2 * 1440); t.AddMinutes(1)) {
    BINNED_DATA& rec = s.Add(t, {0, 0, 0, 0});
    rec.Vehicles[0] = rec.Vehicles[1] = kMax;
  }
  const DeviceData* study = s.study.get();
  RangeSelection r = Range(sunday, Plus(sunday, 2 * 1440), 15, 1, 2);
  r.NumEntries = 1;
  r.EntryType[0] = kReportVolume;
  r.EntryLanes[0] = static_cast<int32_t>(0x80000003u);  // lanes 1 and 2 and the total

  ReportData daily;
  daily.Interval = 15;
  daily.Build(kReportVolume, study, &r);
  int pages = 0;
  for (const PAGE_LLIST* page = daily.FirstPage; page; page = page->Next, ++pages) {
    EXPECT_EQ(page->Stats[0].Total, kMax);
    for (const COLUMN_LLIST* c = page->Columns; c; c = c->Next) {
      if (c->Number == 0) continue;
      EXPECT_EQ(c->Stats[0].Total, kMax) << c->Title;
      EXPECT_EQ(c->Stats[0].AMPeak, kMax) << c->Title;
      EXPECT_EQ(c->Stats[0].PMPeak, kMax) << c->Title;
    }
    for (const REPORT_BINNED_LLIST* row = page->Rows; row; row = row->Next) {
      if (row->StatsCode != kStatsNone || row->NoData) continue;
      EXPECT_EQ(row->Totals[0], kMax);
      for (int col = 0; col < page->NumColumns; ++col) EXPECT_EQ(row->Count(0, col), kMax) << col;
    }
  }
  EXPECT_EQ(pages, 2);

  AllReportData weekly;
  weekly.Build(study, &r, true);
  int covered = 0;
  for (const IntervalNode* iv = weekly.FirstInterval(); iv; iv = iv->Next) {
    if (iv->NoData) continue;
    ++covered;
    for (int e = 0; e < 3; ++e) EXPECT_EQ(iv->Count(e, weekly.VolumeBin), kMax) << e;
  }
  EXPECT_EQ(covered, 2 * 96);
  for (const DayNode* d : Days(weekly)) {
    if (d->Filler) continue;
    for (int e = 0; e < 3; ++e) {
      EXPECT_EQ(d->Stats.Total[e], kMax) << e;
      EXPECT_EQ(d->Stats.AMPeakCount[e], kMax) << e;
      EXPECT_EQ(d->Stats.PMPeakCount[e], kMax) << e;
    }
  }
  for (const WeekNode* w : Weeks(weekly)) {
    EXPECT_EQ(w->Stats.Sum[2], kMax);
    EXPECT_EQ(w->Stats.Total[2], kMax);
  }
  EXPECT_EQ(weekly.Overall.Total, kMax);
  EXPECT_EQ(weekly.Overall.ADT, kMax);
}

}  // namespace
}  // namespace lwb
