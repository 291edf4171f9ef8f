/*
 * Builds the page, column and row model of the daily volume, class and speed reports from a
 * study's interval records, and formats numbers for them. Build clears the model, takes the
 * sub-columns from the range's first entry of the report type, then walks time from the range
 * start in steps of the study interval. Every Interval minutes becomes a row, and every 24 hours a
 * new page with columns from AddColumns. Coverage is a forward-only cursor over the records, so
 * times must only grow. Each counted cell feeds row, column and page totals, AM/PM totals, a
 * rolling one-hour sum for peaks and truck totals. Statistics rows close each page, and speed
 * statistics are computed over all pages at the end.
 */
#include "reports/ReportData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Text.h"
#include "reports/SaturatingCount.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

// ---------------------------------------------------------------------------------------------------
// List records

void COLUMN_LLIST::SetTitle(const std::string& text) {
  // Zeroing the whole buffer first leaves the title terminated and clears bytes from an earlier,
  // longer title.
  std::memset(Title, 0, sizeof Title);
  // Capped at 255 bytes and cut at an embedded NUL: a 300-byte text keeps its first 255 bytes.
  const size_t n = strnlen(text.c_str(), std::min(text.size(), kTitleSize - 1));
  std::memcpy(Title, text.data(), n);
}

// Negative sizes count as 0, and an empty product resets both sizes, so Count reads 0 and AddCount
// is ignored everywhere; e.g. (5, 0) stores no cells.
void REPORT_BINNED_LLIST::AllocateCells(int subColumns, int columns) {
  subColumns_ = std::max(subColumns, 0);
  columns_ = std::max(columns, 0);
  const size_t n = static_cast<size_t>(subColumns_) * static_cast<size_t>(columns_);
  cells_ = n ? std::make_unique<int32_t[]>(n) : nullptr;
  if (!n) subColumns_ = columns_ = 0;
}

// The deque keeps element addresses fixed, so the Next/Prev links stay valid as columns are added;
// Index is 1-based, so the third column appended gets 3.
COLUMN_LLIST* PAGE_LLIST::AppendColumn() {
  COLUMN_LLIST* c = &columns_.emplace_back();
  c->Prev = lastColumn_;
  if (lastColumn_) lastColumn_->Next = c;
  if (!Columns) Columns = c;
  lastColumn_ = c;
  c->Index = ++NumColumns;
  return c;
}

REPORT_BINNED_LLIST* PAGE_LLIST::AppendRow() {
  REPORT_BINNED_LLIST* r = &rows_.emplace_back();
  r->Prev = lastRow_;
  if (lastRow_) lastRow_->Next = r;
  if (!Rows) Rows = r;
  lastRow_ = r;
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Text forms of numbers

std::string FormatFloatOneDecimal(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Round the value's 15-digit decimal form, so that a half written in decimal (0.15, 12.25) rounds
  // away from zero even where its binary form lies a hair below it.
  char buf[64];
  // Fifteen significant digits in exponent form, with the sign handled separately.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf = "d.dddddddddddddde[+-]xx": mantissa digits m (15 of them) and exponent e.
  int64_t m = 0;
  // Gathers the mantissa digits, skipping the point. For 12.25: "1.22500000000000e+01" gives m =
  // 122500000000000 and e = 1.
  for (const char* p = buf; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') m = m * 10 + (*p - '0');
  const int e = std::atoi(std::strchr(buf, 'e') + 1);
  // value = m * 10^(e - 14); tenths = m * 10^(e - 13).
  const int shift = e - 13;
  int64_t tenths;
  if (shift >= 0) {
    // shift above 3 means |value| of at least 1e17, where m * 10^shift would overflow int64.
    if (shift > 3) {  // too large for the integer path; plain rounding is exact enough there
      std::snprintf(buf, sizeof buf, "%.1f", value);
      return buf;
    }
    tenths = m;
    for (int k = 0; k < shift; ++k) tenths *= 10;
  } else if (-shift > 16) {
    tenths = 0;
  } else {
    int64_t p = 1;
    for (int k = 0; k < -shift; ++k) p *= 10;
    tenths = (m + p / 2) / p;
  }
  // The minus sign is written only when something nonzero remains, so -0.04 prints "0.0".
  std::snprintf(buf, sizeof buf, "%s%lld.%lld", value < 0 && tenths != 0 ? "-" : "",
                static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
  return buf;
}

std::string FormatFloatGeneral(double value) {
  char buf[64];
  // A negative zero is printed as "0", not "-0".
  std::snprintf(buf, sizeof buf, "%.15g", value == 0.0 ? 0.0 : value);
  return buf;
}

// ---------------------------------------------------------------------------------------------------
// Building

namespace {

// Where a study interval lies relative to the study's interval records. The records and the empty
// intervals that follow each of them cover the data without gaps; times only move forward.
class Coverage {
 public:
  enum Kind { kBefore, kCovered, kPast };

  // The cursor starts at the oldest record and moves forward only.
  Coverage(const BinnedList& bins, uint64_t studyMinutes)
      : first_(bins.Oldest()), rec_(bins.Oldest()), step_(studyMinutes) {}

  // The kind of the study interval holding t; for a covered interval, `record` is the record whose own
  // interval it is, or null for one of the empty intervals after a record.
  Kind At(const KMDateTime& t, const BINNED_DATA** record) {
    *record = nullptr;
    // With no records, every time is past the data.
    if (!first_) return kPast;  // no data at all
    const KMDateTime tt = t.RoundDownToMinutes(step_);
    if (tt < Own(*first_)) return kBefore;
    while (tt >= End(*rec_) && rec_->Newer) rec_ = rec_->Newer;
    if (tt >= End(*rec_)) return kPast;
    // A time inside a record's empty intervals is covered but has no record, so it counts zeros
    // while the row still has data.
    if (tt == Own(*rec_)) *record = rec_;
    return kCovered;
  }

 private:
  KMDateTime Own(const BINNED_DATA& r) const { return r.Start.RoundDownToMinutes(step_); }
  KMDateTime End(const BINNED_DATA& r) const {
    KMDateTime e = Own(r);
    // A record covers its own interval plus its empty intervals; negative counts count as none.
    // With a 1-minute step, a record at 10:00 with 2 empty intervals ends at 10:03.
    e.AddMinutes(step_ * (1 + static_cast<uint64_t>(std::max<int32_t>(r.EmptyIntervalsAfter, 0))));
    return e;
  }

  const BINNED_DATA* first_;
  const BINNED_DATA* rec_;
  uint64_t step_;
};

bool IsVolumeType(int32_t reportType) {
  return reportType == kReportVolume || reportType == kReportAxleVolume;
}

}  // namespace

ReportData::ReportData() = default;

ReportData::~ReportData() {
  Clear();
}

// The deque owns the pages, columns and rows, so clearing it frees them all; the cursors are reset
// because they would dangle.
void ReportData::Clear() {
  pages_.clear();
  FirstPage = CurrentPage = nullptr;
  CurrentColumn = nullptr;
  CurrentRow = nullptr;
}

// The new page is linked after the current page and becomes current.
PAGE_LLIST* ReportData::NewPage(const KMDateTime& start) {
  PAGE_LLIST* p = &pages_.emplace_back();
  p->Start = start;
  p->Prev = CurrentPage;
  if (CurrentPage) CurrentPage->Next = p;
  if (!FirstPage) FirstPage = p;
  CurrentPage = p;
  return p;
}

void ReportData::AddColumns(PAGE_LLIST& page, int32_t reportType, const DeviceData& study) {
  bool total = false;
  if (IsVolumeType(reportType)) {
    for (int lane = 1; lane <= 4; ++lane) {
      if (!SubColumnUsed[lane - 1]) continue;
      COLUMN_LLIST* c = page.AppendColumn();
      const char* name = study.Layout.Lanes[lane - 1].Name;
      // The lane name may fill its field without a terminator, so its length is bounded by the
      // field size.
      c->SetTitle(std::string(name, strnlen(name, LANE_DATA::kNameSize)));
      c->Number = static_cast<uint32_t>(lane);
    }
    // Volume reports get a "Total" column (Number 5) only when the entry's total bit was set;
    // otherwise TotalColumn ends as kNoTotalColumn.
    if (SubColumnUsed[kTotalSubColumn]) {
      COLUMN_LLIST* c = page.AppendColumn();
      c->SetTitle("Total");
      c->Number = 5;
      TotalColumn = c->Index;
      total = true;
    }
  } else if (reportType == kReportClass || reportType == kReportSpeed) {
    if (reportType == kReportClass) {
      const ClassificationScheme* scheme = study.LoadedScheme.get();
      // Without a loaded scheme the class report has only its "Total" column.
      const int n = scheme ? scheme->ClassCount : 0;
      for (int cls = 1; cls <= n; ++cls) {
        COLUMN_LLIST* c = page.AppendColumn();
        const CLASS_DATA* data = scheme->GetClass(cls);
        c->SetTitle(data ? data->GetDescription() : std::string());
        c->Number = static_cast<uint32_t>(cls);
      }
    } else {
      const int n = ClampBinCount(study.SpeedBinSettings.NumBins);
      for (int bin = 1; bin <= n; ++bin) {
        COLUMN_LLIST* c = page.AppendColumn();
        c->SetTitle(platform::Utf8ToCp1252(study.SpeedBinSettings.GetBinText(Metric != 0, bin - 1, false)));
        c->Number = static_cast<uint32_t>(bin);
      }
    }
    COLUMN_LLIST* c = page.AppendColumn();
    c->SetTitle("Total");
    c->Number = 0;
    c->IsTotal = 1;
    TotalColumn = c->Index;
    total = true;
  }
  if (!total) TotalColumn = kNoTotalColumn;
}

void ReportData::Build(int32_t reportType, const DeviceData* study, const RangeSelection* range) {
  Clear();
  if (!study || !range) return;
  // An interval below 1 could never move a row forward.
  if (Interval < 1) return;

  // Sub-columns from the lane mask of the first entry of this report type.
  std::fill(std::begin(SubColumnUsed), std::end(SubColumnUsed), uint8_t{0});
  // Bounded by both the stated count and the stored types, so an oversized NumEntries reads no
  // further than EntryType.
  const int entries =
      std::clamp<int32_t>(range->NumEntries, 0, static_cast<int32_t>(range->EntryType.size()));
  for (int e = 0; e < entries; ++e) {
    if (range->EntryType[e] != reportType) continue;
    const uint32_t mask = static_cast<uint32_t>(range->EntryLanes[e]);
    // Bits 0..3 select lanes 1..4 and bit 31 the total. Only the first matching entry counts; with
    // none, every sub-column stays unused.
    for (int b = 0; b < 4; ++b) SubColumnUsed[b] = (mask >> b) & 1u;
    SubColumnUsed[kTotalSubColumn] = (mask >> 31) & 1u;
    break;
  }

  Metric = study->Settings.Metric;
  SpeedUnit = Metric ? "KPH" : "MPH";
  TotalColumn = kNoTotalColumn;
  const uint64_t S = static_cast<uint64_t>(std::max<int32_t>(study->MinuteBinInterval, 1));
  // Study intervals per row: Interval 15 with 5-minute records gives 3; an Interval shorter than
  // one record still gives 1.
  const int R = std::max<int>(static_cast<int>(Interval / static_cast<int64_t>(S)), 1);
  // Study intervals per hour: 15-minute records give 4, 1-minute records 60; records of an hour or
  // longer give 1.
  const int H = std::clamp<int>(static_cast<int>(60 / S), 1, COLUMN_LLIST::kHourSlots);

  const bool volume = IsVolumeType(reportType);
  // Volume columns are the lanes themselves, so only sub-column 0 is filled.
  const int subs = volume ? 1 : kSubColumns;
  const ClassificationScheme* scheme = study->LoadedScheme.get();
  Coverage coverage(study->MinuteBins, S);

  KMDateTime t = range->Start;
  KMDateTime pageEnd;
  int ring = 0;
  bool full = false;
  KMDateTime windowStart;
  std::vector<uint8_t> truck;  // per column position: counts as trucks (class report)
  bool stop = false;

  while (t < range->Stop && !stop) {
    // The previous page receives its statistics rows before the next one starts, 24 hours after
    // its start; the hour ring and peak window restart with it.
    if (!CurrentPage || t >= pageEnd) {
      if (CurrentPage) AppendStatsRows(reportType, CurrentPage);
      PAGE_LLIST* page = NewPage(t);
      pageEnd = t;
      pageEnd.AddDays(1);
      AddColumns(*page, reportType, *study);
      ring = 0;
      full = false;
      windowStart = t;
      truck.assign(static_cast<size_t>(page->NumColumns), 0);
      if (reportType == kReportClass && scheme) {
        for (COLUMN_LLIST* c = page->Columns; c; c = c->Next) {
          const CLASS_DATA* cls = c->Number > 0 ? scheme->GetClass(static_cast<int>(c->Number)) : nullptr;
          // Truck flags are looked up once per page by column position, so the inner loop need not
          // query the scheme.
          truck[static_cast<size_t>(c->Index - 1)] = cls && cls->Truck;
        }
      }
    }
    PAGE_LLIST& page = *CurrentPage;
    REPORT_BINNED_LLIST* row = page.AppendRow();
    row->Start = t;
    row->AllocateCells(subs, page.NumColumns);

    for (int k = 0; k < R; ++k) {
      const BINNED_DATA* rec = nullptr;
      const Coverage::Kind kind = coverage.At(t, &rec);
      if (kind == Coverage::kBefore) {
        row->NoData = 1;
      } else if (kind == Coverage::kPast) {
        // A row is marked empty past the data only when its first interval lies there; a covered
        // interval later clears the mark.
        if (k == 0) row->NoData = 1;
        // A continuous report ends at the end of the data instead of running on to the range stop.
        if (Continuous) {
          stop = true;
          break;
        }
      } else {
        row->NoData = 0;
        const bool am = t.HourOfDay() < 12;
        bool amWindow = false, pmWindow = false;
        // Peaks are judged only once the ring holds a full hour. An AM window starts by 11:00 and
        // a PM window between 12:00 and 23:00, so neither crosses noon or midnight.
        if (full) {
          const unsigned h = windowStart.HourOfDay(), mi = windowStart.MinuteOfHour();
          amWindow = h < 11 || (h == 11 && mi == 0);
          pmWindow = h >= 12 && (h < 23 || (h == 23 && mi == 0));
        }
        for (COLUMN_LLIST* c = page.Columns; c; c = c->Next) {
          // The class and speed "Total" columns (Number 0) get no cells; the row's sum goes to
          // Totals instead.
          if (c->Number == 0) continue;
          const int col = c->Index - 1;
          for (int i = 0; i < subs; ++i) {
            // Summed wider and kept at the 32-bit limit: a lane may already hold the largest count.
            int64_t m = 0;
            if (rec) {
              if (volume) {
                const int32_t* lanes = AxleVolume ? rec->Axles : rec->Vehicles;
                // The volume "Total" column (Number 5) sums the four lanes.
                m = c->Number == 5 ? int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3]
                                   : (c->Number <= 4 ? lanes[c->Number - 1] : 0);
              } else if (reportType == kReportClass) {
                const int idx = static_cast<int>(c->Number) - 1;
                if (i == kTotalSubColumn) {
                  for (int lane = 0; lane < 4; ++lane) m += rec->LaneClassCount(lane, idx);
                } else {
                  m = rec->LaneClassCount(i, idx);
                }
              } else {
                const int bin = static_cast<int>(c->Number);
                if (i == kTotalSubColumn) {
                  for (int lane = 0; lane < 4; ++lane) m += rec->LaneSpeedBinCount(lane, bin);
                } else {
                  m = rec->LaneSpeedBinCount(i, bin);
                }
              }
            }
            m = ClampCount(m);
            row->AddCount(i, col, static_cast<int32_t>(m));
            AddSaturated(row->Totals[i], m);
            COLUMN_STATS& cs = c->Stats[i];
            AddSaturated(cs.Total, m);
            AddSaturated(page.Stats[i].Total, m);
            // Removes the value this slot held an hour earlier and stores the new one, so HourSum
            // spans the last H covered intervals.
            c->HourSum[i] -= c->HourRing[ring][i];
            c->HourRing[ring][i] = static_cast<int32_t>(m);
            c->HourSum[i] += m;
            // Strictly larger, so among equal hours the earliest peak is kept.
            if (amWindow && c->HourSum[i] > cs.AMPeak) {
              cs.AMPeak = ClampCount(c->HourSum[i]);
              cs.AMPeakStart = windowStart;
            } else if (pmWindow && c->HourSum[i] > cs.PMPeak) {
              cs.PMPeak = ClampCount(c->HourSum[i]);
              cs.PMPeakStart = windowStart;
            }
            if (am) {
              AddSaturated(cs.AMTotal, m);
              AddSaturated(page.Stats[i].AMTotal, m);
            } else {
              AddSaturated(cs.PMTotal, m);
              AddSaturated(page.Stats[i].PMTotal, m);
            }
            if (reportType == kReportClass && truck[static_cast<size_t>(col)]) {
              AddSaturated(page.Trucks[i].Total, m);
              AddSaturated(am ? page.Trucks[i].AM : page.Trucks[i].PM, m);
            }
          }
        }
      }
      // Advances for every interval kind, so rows keep their time steps across gaps. With H = 4,
      // full is set after the third interval, and the fourth is judged with windowStart still at
      // the page start.
      t.AddMinutes(S);
      if (full) windowStart.AddMinutes(S);
      ++ring;
      if (ring >= H - 1) full = true;
      if (ring >= H) ring = 0;
    }
  }

  // Speed statistics need every page's column totals, so they run after the walk; the last page
  // gets its statistics rows here.
  if (reportType == kReportSpeed) ComputeSpeedStatistics(*study);
  AppendStatsRows(reportType, CurrentPage);
}

void ReportData::AppendStatsRows(int32_t reportType, PAGE_LLIST* page) {
  // Continuous reports get no statistics rows.
  if (!page || !page->Rows || Continuous) return;
  // A statistics row after the first row means they were already added, so a second call changes
  // nothing.
  for (const REPORT_BINNED_LLIST* r = page->Rows->Next; r; r = r->Next)
    if (r->StatsCode != kStatsNone) return;
  static constexpr int32_t kVolumeCodes[] = {kStatsTotals, kStatsAMPeakTime, kStatsAMPeakVolume,
                                             kStatsPMPeakTime, kStatsPMPeakVolume};
  static constexpr int32_t kOtherCodes[] = {kStatsTotals, kStatsPercentTotal, kStatsPercentAM,
                                            kStatsPercentPM};
  auto append = [&](int32_t code) {
    REPORT_BINNED_LLIST* r = page->AppendRow();
    r->StatsCode = code;
  };
  if (IsVolumeType(reportType)) {
    for (int32_t code : kVolumeCodes) append(code);
  } else {
    for (int32_t code : kOtherCodes) append(code);
  }
}

// Per page and sub-column. The c vehicles of a bin are taken as spread evenly over the bin, each at
// the centre of its 1/c share of the bin's width.
void ReportData::ComputeSpeedStatistics(const DeviceData& study) {
  const auto& bins = Metric ? study.SpeedBinSettings.KPHBins : study.SpeedBinSettings.MPHBins;
  struct Bin {
    double lo, width, mid;
  };
  auto binOf = [&](const COLUMN_LLIST& c) {
    const size_t idx = std::min<size_t>(c.Number - 1, bins.size() - 1);
    Bin b;
    // Minimum 30 and maximum 34 give lo 30, width 5 and mid 32.5.
    b.lo = std::trunc(static_cast<double>(bins[idx].Min));
    b.width = std::trunc(static_cast<double>(bins[idx].Max) + 1.0) - b.lo;
    b.mid = b.lo + b.width * 0.5;
    return b;
  };
  for (PAGE_LLIST* page = FirstPage; page; page = page->Next) {
    for (int i = 0; i < kSubColumns; ++i) {
      SPEED_STATS st;
      const int32_t N = page->Stats[i].Total;
      int32_t sum = 0;
      int64_t cum = 0;
      double variance = 0;
      struct Percentile {
        double p;
        float* value;
      } percentiles[] = {
          {0.5, &st.Median}, {0.15, &st.P15}, {0.85, &st.P85}, {0.90, &st.P90}, {0.95, &st.P95}};
      const COLUMN_LLIST* prev = nullptr;
      for (const COLUMN_LLIST* c = page->Columns; c; c = c->Next) {
        if (c->IsTotal || c->Number == 0) continue;
        const int32_t count = c->Stats[i].Total;
        const double cnt = count;
        const Bin b = binOf(*c);
        const double w = count > 0 ? b.width / cnt : 0.0;
        // Lowest 0 means not yet set.
        if (count > 0 && (b.mid < st.Lowest || st.Lowest == 0)) st.Lowest = static_cast<float>(b.mid);
        if (count > 0 && b.mid > st.Highest) st.Highest = static_cast<float>(b.mid);
        sum = ClampCount(static_cast<int64_t>(std::trunc(cnt * b.mid + sum)));
        for (Percentile& p : percentiles) {
          const double np = static_cast<double>(N) * p.p;
          // The first bin whose cumulative count reaches N * p is interpolated linearly. With N =
          // 100, 40 vehicles before, 20 in 30..34 (w = 0.25), the median is 30 - 0.125 + 0.25 * 10
          // = 32.375. A value of 0 means not yet found.
          if (N >= 1 && *p.value == 0 && np <= static_cast<double>(cum) + cnt)
            *p.value = static_cast<float>(b.lo - w / 2 + w * (np - static_cast<double>(cum)));
        }
        cum += count;
        // Pairs of neighbouring bins whose later column sits at positions 3..14; the first largest
        // pair wins, starting 10 (metric) or 5 below the later bin's lower bound.
        if (c->Index >= 3 && c->Index <= 14 && prev) {
          const int32_t pair = ClampCount(int64_t{prev->Stats[i].Total} + count);
          if (pair > st.PaceCount) {
            st.PaceCount = pair;
            st.PaceStart = static_cast<int32_t>(b.lo) - (Metric ? 10 : 5);
          }
        }
        prev = c;
      }
      st.Mean = N >= 1 ? static_cast<float>(static_cast<double>(sum) / N) : 0.0f;
      st.Modal = 0;
      int32_t largest = 0;
      for (const COLUMN_LLIST* c = page->Columns; c; c = c->Next) {
        if (c->IsTotal || c->Number == 0) continue;
        const int32_t count = c->Stats[i].Total;
        if (count == 0) continue;
        const Bin b = binOf(*c);
        // Each vehicle sits at the centre of its share; the squared distances from the mean are
        // summed for a population deviation over N.
        const double w = b.width / count;
        for (int32_t k = 1; k <= count; ++k) {
          const double d = static_cast<double>(st.Mean) - (b.lo - w / 2 + w * k);
          variance += d * d;
        }
        // The modal speed is the mid of the first bin with the largest count.
        if (count > largest) {
          largest = count;
          st.Modal = static_cast<float>(b.mid);
        }
      }
      st.StdDev = N >= 1 ? static_cast<float>(std::sqrt(variance / N)) : 0.0f;
      page->Speed[i] = st;
    }
  }
}

}  // namespace lwb
