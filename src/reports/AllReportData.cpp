/*
 * Builds, from a study's minute records, the linked interval, day and week lists the reports read,
 * and moves report cursors over them. Build clears everything, sets lane names and the bin table,
 * and appends filler intervals from the week start up to the range start. It then walks the
 * records step by step through the range, adding counts into each interval, its day's and week's
 * stats and a rolling one-hour peak window, and pads the last week with filler. Every appended
 * interval goes through DayBookkeeping, WeekBookkeeping and SlotBookkeeping in that order, which
 * keep the current day, week and averaging slot in step. Weekly averages and ADT come after the
 * walk; First, Next and Prior then step cursors by the iteration mode.
 */
#include "reports/AllReportData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Text.h"
#include "reports/SaturatingCount.h"
#include "study/Bins.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

namespace {

// NaN (the only value unequal to itself) gives 0, and values past the int32 range saturate at its
// ends, so 3e9 gives 2147483647. Any other value is truncated toward zero.
int32_t ToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);  // toward zero
}

// Rounds half up as the reports do: trunc(x + 0.5).
int32_t RoundHalfUp(double v) { return ToInt32(v + 0.5); }

// Every byte up to space counts as blank, control characters included; the unsigned cast keeps
// bytes above 127 from reading as blank where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Strips blanks from both ends; an all-blank string gives an empty one.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// IntervalNode

void IntervalNode::SizeCounts(int entries, int bins) {
  // Negative sizes count as zero. The counts form one flat, zeroed block of entries times bins.
  entries_ = std::max(entries, 0);
  bins_ = std::max(bins, 0);
  counts_.assign(static_cast<size_t>(entries_) * bins_, 0);
}

// Any earlier matrix is freed first, so a call with a zero or negative dimension leaves the node
// without one.
void IntervalNode::AllocateClassSpeedMatrix(int lanes, int speedBins, int classes) {
  FreeClassSpeedMatrix();
  if (lanes <= 0 || speedBins <= 0 || classes <= 0) return;
  matrixLanes_ = lanes;
  matrixSpeedBins_ = speedBins;
  matrixClasses_ = classes;
  matrices_.assign(static_cast<size_t>(lanes) * speedBins * classes, 0);
}

void IntervalNode::FreeClassSpeedMatrix() {
  matrixLanes_ = matrixSpeedBins_ = matrixClasses_ = 0;
  // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
  std::vector<int32_t>().swap(matrices_);
}

// Cells are laid out lane first, then speed bin, then class. With 4 bins and 3 classes, lane 1,
// bin 2, class 0 sits at (1*4+2)*3+0 = 18. Out-of-range indices read as 0.
int32_t IntervalNode::Matrix(int lane, int speedBin, int cls) const {
  if (lane < 0 || lane >= matrixLanes_ || speedBin < 0 || speedBin >= matrixSpeedBins_ || cls < 0 ||
      cls >= matrixClasses_)
    return 0;
  return matrices_[(static_cast<size_t>(lane) * matrixSpeedBins_ + speedBin) * matrixClasses_ + cls];
}

// Returns null for any index out of range, so callers can skip counts that have no cell.
int32_t* IntervalNode::MatrixCell(int lane, int speedBin, int cls) {
  if (lane < 0 || lane >= matrixLanes_ || speedBin < 0 || speedBin >= matrixSpeedBins_ || cls < 0 ||
      cls >= matrixClasses_)
    return nullptr;
  return &matrices_[(static_cast<size_t>(lane) * matrixSpeedBins_ + speedBin) * matrixClasses_ + cls];
}

// ---------------------------------------------------------------------------------------------------
// The rolling 60-minute window of a day's peak hours.

struct AllReportData::PeakWindow {
  // At least one step. The ring holds one slot of per-entry counts for each step of an hour.
  explicit PeakWindow(int stepsPerHour)
      : steps(std::max(stepsPerHour, 1)), ring(static_cast<size_t>(steps)) {}
  // Restarts the window at t with every ring slot and sum at zero and the hour not yet full.
  void Start(const KMDateTime& t) {
    windowStart = t;
    position = 0;
    full = false;
    for (auto& slot : ring) slot.fill(0);
    sum.fill(0);
  }
  int steps;
  KMDateTime windowStart;
  int position = 0;
  bool full = false;
  std::vector<std::array<int64_t, kReportEntries>> ring;
  std::array<int64_t, kReportEntries> sum{};
};

// ---------------------------------------------------------------------------------------------------
// Building

const std::string& AllReportData::LaneName(int entry) const {
  static const std::string empty;
  // Valid entries run from 0 through LaneCount, the total, and stay below kReportEntries; anything
  // else gives an empty name.
  return entry >= 0 && entry <= LaneCount && entry < kReportEntries ? LaneNames[entry] : empty;
}

const std::string& AllReportData::LaneAbbreviation(int entry) const {
  static const std::string empty;
  return entry >= 0 && entry <= LaneCount && entry < kReportEntries ? LaneAbbreviations[entry] : empty;
}

void AllReportData::MakeAbbreviations(const std::vector<std::string>& names,
                                      std::vector<std::string>& abbreviations) {
  abbreviations.clear();
  for (const std::string& name : names) {
    const std::string upper = platform::AsciiUpper(name);
    std::string abbr;
    // The four directions map to two-letter forms. Any other name takes its initials, so "Left
    // Turn Lane" gives "LTL".
    if (upper == "NORTHBOUND") {
      abbr = "NB";
    } else if (upper == "SOUTHBOUND") {
      abbr = "SB";
    } else if (upper == "EASTBOUND") {
      abbr = "EB";
    } else if (upper == "WESTBOUND") {
      abbr = "WB";
    } else {
      // The first character and every character right after a blank.
      for (size_t i = 0; i < upper.size(); ++i)
        if ((i == 0 || upper[i - 1] == ' ') && upper[i] != ' ') abbr += upper[i];
    }
    abbreviations.push_back(abbr);
  }
  // Only neighbours are compared. Two equal neighbours get their 1-based positions appended, so
  // two "NB" at 0 and 1 become "NB1" and "NB2".
  for (size_t i = 0; i + 1 < abbreviations.size(); ++i) {
    if (abbreviations[i] == abbreviations[i + 1]) {
      abbreviations[i] += std::to_string(i + 1);
      abbreviations[i + 1] += std::to_string(i + 2);
    }
  }
}

// Every list link and cursor is reset together with the storage, so none is left pointing at
// cleared nodes.
void AllReportData::Clear() {
  intervals_.clear();
  days_.clear();
  weeks_.clear();
  binTable_.clear();
  intervalHead_ = intervalTail_ = nullptr;
  dayHead_ = nullptr;
  weekHead_ = nullptr;
  currentDay_ = nullptr;
  currentWeek_ = nullptr;
  WalkingCursor = VolumeCursor = ClassCursor = SpeedCursor = nullptr;
  DayCursor = nullptr;
  WeekCursor = nullptr;
}

// Counts are sized for LaneCount lanes plus the total entry and for every bin, so LaneCount and
// the bin table must be set before intervals are appended.
IntervalNode* AllReportData::AppendInterval(const KMDateTime& t, bool noData) {
  IntervalNode& node = intervals_.emplace_back();
  node.Start = t;
  node.NoData = noData;
  node.SizeCounts(LaneCount + 1, BinCount());
  node.Previous = intervalTail_;
  if (intervalTail_) intervalTail_->Next = &node;
  if (!intervalHead_) intervalHead_ = &node;
  intervalTail_ = &node;
  return &node;
}

// Links the new day after the current one and makes it current; NewWeek works the same way for
// weeks.
DayNode* AllReportData::NewDay(const KMDateTime& date) {
  DayNode& day = days_.emplace_back();
  day.Date = date;
  day.Previous = currentDay_;
  if (currentDay_) currentDay_->Next = &day;
  if (!dayHead_) dayHead_ = &day;
  currentDay_ = &day;
  return &day;
}

WeekNode* AllReportData::NewWeek(const KMDateTime& date) {
  WeekNode& week = weeks_.emplace_back();
  week.Date = date;
  week.Previous = currentWeek_;
  if (currentWeek_) currentWeek_->Next = &week;
  if (!weekHead_) weekHead_ = &week;
  currentWeek_ = &week;
  return &week;
}

// A new day node starts only when the interval's date passes the current day's. Filler days start
// flagged filler and incomplete, and only a data day restarts the peak window. LastInterval
// follows every call.
void AllReportData::DayBookkeeping(IntervalNode* interval, bool filler, PeakWindow* window) {
  const KMDateTime D = interval->Start.StartOfDay();
  if (!currentDay_ || D > currentDay_->Date) {
    DayNode* day = NewDay(D);
    day->FirstInterval = interval;
    day->Complete = !filler;
    day->Filler = filler;
    if (!filler && window) window->Start(interval->Start);
  }
  currentDay_->LastInterval = interval;
}

// The first call opens a week with the first day. Inside the range, a new week begins once the
// current day lies 7 or more whole days from the week's date. Filler never opens one.
void AllReportData::WeekBookkeeping(const KMDateTime& date, bool range) {
  if (!currentWeek_) {
    NewWeek(date)->FirstDay = dayHead_;
  } else if (range && currentDay_->Date.WholeDaysBetween(currentWeek_->Date) >= 7) {
    NewWeek(currentDay_->Date)->FirstDay = currentDay_;
  }
  currentWeek_->LastDay = currentDay_;
}

// Needs the current day and week, so it runs after the other two bookkeeping steps. Each interval
// of the week's first day adds a new averaging slot. On later days, the first interval returns to
// the first slot and each following interval takes the next one, so interval k of every day lands
// on slot k.
void AllReportData::SlotBookkeeping(IntervalNode* interval) {
  WeekNode& week = *currentWeek_;
  if (week.FirstDay && currentDay_->Date == week.FirstDay->Date) {
    WeeklyAverageIntervalNode& slot = week.Slots.emplace_back();
    slot.Start = interval->Start;
    slot.NoData = false;  // a slot is an average, never "no data"
    slot.SizeCounts(LaneCount + 1, BinCount());
    slot.Previous = week.CurrentSlot;
    if (week.CurrentSlot) week.CurrentSlot->Next = &slot;
    if (!week.FirstSlot) week.FirstSlot = &slot;
    week.CurrentSlot = &slot;
  } else if (currentDay_->FirstInterval == interval) {
    week.CurrentSlot = week.FirstSlot;
  } else if (week.CurrentSlot) {
    week.CurrentSlot = week.CurrentSlot->NextSlot();
  }
}

void AllReportData::Build(const DeviceData* study, const RangeSelection* range, bool matrices) {
  Clear();
  if (!study || !range) return;
  Overall.Reset();
  // An interval below one minute would never advance; nothing is built for it.
  if (range->Interval < 1) return;

  MatricesFlag = matrices;
  // Capped one below kReportEntries so the total entry at index LaneCount still fits the per-entry
  // arrays.
  LaneCount = std::clamp<int32_t>(study->Layout.LaneCount, 0, kReportEntries - 1);
  ClassCount = study->WorkingScheme ? study->WorkingScheme->ClassCount : 0;
  SpeedBinCount = ClampBinCount(study->SpeedBinSettings.NumBins);
  GapBinCount = 0;
  IntervalMinutes = range->Interval;
  const uint64_t intervalMicros = static_cast<uint64_t>(IntervalMinutes) * KMDateTime::kMicrosPerMinute;
  // The range starts on the interval grid counted from midnight; a start between two grid points is
  // taken back to the grid point before it, so every day holds the same slots.
  {
    const KMDateTime day = range->Start.StartOfDay();
    const uint64_t into = range->Start.GetValue() - day.GetValue();
    // For example, with 15-minute intervals a start at 08:07 is 487 minutes into the day; 487 % 15
    // = 7, so the range starts at 08:00.
    RangeStart = KMDateTime::FromValue(day.GetValue() + into - into % intervalMicros);
  }
  RangeStop = range->Stop;
  Metric = study->Settings.Metric;
  SpeedUnit = Metric ? "KPH" : "MPH";
  // Week start 0 ("first day of data") and any value outside 1..7 start the weeks on the weekday of
  // the range's first day.
  WeekStartDay = range->WeekStart >= 1 && range->WeekStart <= 7 ? range->WeekStart : RangeStart.DayOfWeek();
  CurrentLane = 0;

  const int32_t stepMinutes = std::max<int32_t>(study->MinuteBinInterval, 1);
  const uint64_t step = static_cast<uint64_t>(stepMinutes) * KMDateTime::kMicrosPerMinute;
  // With 5-minute bins and 60-minute intervals there are 12 steps per interval and 12 per hour.
  // Integer division truncates, so 7-minute bins give 8 steps per hour.
  const int stepsPerInterval = std::max(1, IntervalMinutes / stepMinutes);
  const int stepsPerHour = std::max(1, 60 / stepMinutes);

  // Where the walk begins: the first record not before the range start, or the newest.
  const BINNED_DATA* rec = study->MinuteBins.Oldest();
  while (rec && rec->Start < RangeStart && rec->Newer) rec = rec->Newer;

  // Lane names and abbreviations.
  std::vector<std::string> names;
  for (int i = 0; i < LaneCount; ++i) {
    const char* raw = study->Layout.Lanes[i].Name;
    // strnlen bounds the read by the fixed name buffer, so a name that fills it without a
    // terminator stops at the buffer's end.
    names.push_back(Trim(std::string(raw, strnlen(raw, LANE_DATA::kNameSize))));
  }
  std::vector<std::string> abbreviations;
  MakeAbbreviations(names, abbreviations);
  for (auto& n : LaneNames) n.clear();
  for (auto& a : LaneAbbreviations) a.clear();
  for (int i = 0; i < LaneCount; ++i) {
    LaneNames[i] = names[i];
    LaneAbbreviations[i] = abbreviations[i];
  }
  LaneNames[LaneCount] = "Total";

  // Bin table, sized by the study's real counts.
  binTable_.clear();
  // The bin order is volume 0, hits 1, the classes, then the speeds. With GapBinCount 0 there are
  // no gap bins, and FirstGapBin equals BinCount. Class labels pad to two digits: "Class #01"
  // through "Class #10".
  VolumeBin = 0;
  binTable_.push_back({BinDefinition::kVolume, "Volume"});
  HitsBin = 1;
  binTable_.push_back({BinDefinition::kHits, "Hits"});
  FirstClassBin = BinCount();
  for (int n = 0; n < ClassCount; ++n)
    binTable_.push_back({BinDefinition::kClass, std::string("Class #") + (n < 9 ? "0" : "") + std::to_string(n + 1)});
  FirstSpeedBin = BinCount();
  for (int n = 0; n < SpeedBinCount; ++n)
    binTable_.push_back({BinDefinition::kSpeed, study->SpeedBinSettings.GetBinText(Metric != 0, n, false)});
  FirstGapBin = BinCount();

  // First day: back from the range start to the week start day.
  KMDateTime d = RangeStart;
  while (d.DayOfWeek() != WeekStartDay) d.SubtractDays(1);
  d = d.StartOfDay();

  // Leading filler.
  KMDateTime t = d;
  // Filler intervals are NoData and take no record counts. Starting at the week start's midnight
  // lets the first week's slots cover the whole day even when the range starts later.
  while (t < RangeStart) {
    IntervalNode* iv = AppendInterval(t, true);
    DayBookkeeping(iv, true, nullptr);
    WeekBookkeeping(d, false);
    SlotBookkeeping(iv);
    t += KMDateTime::FromValue(intervalMicros);
  }

  // The minute walk over the study's records.
  enum class Walk { Before, In, Past };
  // Before means the next record's time is not yet reached. In means inside a record's span, its
  // own step plus EmptyIntervalsAfter empty steps. Past means no records are left; with no records
  // at all the walk stays Past.
  Walk state = Walk::Past;
  uint64_t offset = 0;
  auto roundedStart = [stepMinutes](const BINNED_DATA* r) { return r->Start.RoundDownToMinutes(stepMinutes); };
  auto stepsBetween = [step](const KMDateTime& from, const KMDateTime& to) {
    return to > from ? (to.GetValue() - from.GetValue()) / step : 0;
  };
  if (rec) {
    const KMDateTime m = RangeStart;
    // The record found lies after the range start, but the older one may still cover it through
    // its empty steps. Take 5-minute steps, an older record at 07:50 with 3 empty steps after it,
    // and a start at 08:00: the offset is 2, which is at most 3, so the walk starts In on the
    // older record.
    if (rec->Older && m < rec->Start) {
      const BINNED_DATA* nb = rec->Older;
      offset = stepsBetween(roundedStart(nb), m);
      if (offset <= static_cast<uint64_t>(std::max(nb->EmptyIntervalsAfter, 0))) {
        rec = nb;
        state = Walk::In;
      } else {
        state = Walk::Before;  // the records leave a gap here: wait for the next one
      }
    } else if (!rec->Older && m < roundedStart(rec)) {
      state = Walk::Before;
    } else {
      // The record starts at or before the range start; the walk is Past when its empty steps end
      // before the start.
      offset = stepsBetween(roundedStart(rec), m);
      state = offset > static_cast<uint64_t>(std::max(rec->EmptyIntervalsAfter, 0)) ? Walk::Past : Walk::In;
    }
  }

  PeakWindow window(stepsPerHour);
  std::array<int64_t, kReportEntries> v{};  // this step's counts; the total is summed wider than a lane
  bool firstRange = true;
  const int total = LaneCount;
  while (t < range->Stop) {
    IntervalNode* iv = AppendInterval(t, false);
    const bool newDay = !currentDay_ || t.StartOfDay() > currentDay_->Date;
    DayBookkeeping(iv, false, &window);
    // A range that starts inside a filler day starts that day's peak window at its own start.
    if (firstRange && !newDay) window.Start(t);
    firstRange = false;
    WeekBookkeeping(t.StartOfDay(), true);
    SlotBookkeeping(iv);
    if (MatricesFlag) iv->AllocateClassSpeedMatrix(LaneCount, SpeedBinCount, ClassCount);

    DayNode& day = *currentDay_;
    WeekNode& week = *currentWeek_;
    bool covered = false;
    KMDateTime m = t;
    // Each interval is walked in record-bin steps, with m holding the step's time.
    for (int k = 0; k < stepsPerInterval; ++k, m += KMDateTime::FromValue(step)) {
      if (state == Walk::Before && m >= roundedStart(rec)) {
        state = Walk::In;
        offset = 0;
      }
      v.fill(0);
      if (state == Walk::In) {
        covered = true;
        // Only a record's own step (offset 0) carries counts. Its empty steps add zeros but still
        // mark the interval as covered.
        if (offset == 0) {
          for (int e = 0; e < LaneCount; ++e) {
            const int32_t veh = rec->Vehicles[e];
            const int32_t axles = rec->Axles[e];
            v[e] = veh;
            v[total] += veh;
            AddSaturated(iv->CountRef(e, VolumeBin), veh);
            AddSaturated(iv->CountRef(total, VolumeBin), veh);
            AddSaturated(iv->CountRef(e, HitsBin), axles);
            AddSaturated(iv->CountRef(total, HitsBin), axles);
            for (int c = 0; c < ClassCount; ++c) {
              const int32_t n = rec->LaneClassCount(e, c);
              AddSaturated(iv->CountRef(e, FirstClassBin + c), n);
              AddSaturated(iv->CountRef(total, FirstClassBin + c), n);
            }
            for (int b = 0; b < SpeedBinCount; ++b) {
              // Record speed bins are read 1-based. The matrix shifts bin and class down by one,
              // and entries with no cell are dropped.
              const int32_t n = rec->LaneSpeedBinCount(e, b + 1);
              AddSaturated(iv->CountRef(e, FirstSpeedBin + b), n);
              AddSaturated(iv->CountRef(total, FirstSpeedBin + b), n);
            }
          }
          if (MatricesFlag) {
            for (const auto& entry : rec->SpeedClassEntries()) {
              if (int32_t* cell = iv->MatrixCell(entry.lane, entry.bin - 1, entry.cls - 1)) AddSaturated(*cell, entry.count);
            }
          }
        }
        ++offset;
        // After a record's last empty step the walk moves to the newer record. If that record
        // starts beyond the next step, the walk waits in Before.
        if (offset > static_cast<uint64_t>(std::max(rec->EmptyIntervalsAfter, 0))) {
          rec = rec->Newer;
          offset = 0;
          if (!rec) {
            state = Walk::Past;
          } else if (roundedStart(rec) > m + KMDateTime::FromValue(step)) {
            state = Walk::Before;  // a gap in the records
          }
        }
      }

      // The day's rolling hour, totals and the week's sums.
      const bool am = m.HourOfDay() < 12;
      for (int e = 0; e <= total; ++e) {
        // The value leaving the hour is subtracted before the new one overwrites its slot, so sum
        // holds the last hour's steps.
        if (window.full) window.sum[e] -= window.ring[window.position][e];
        window.ring[window.position][e] = v[e];
        window.sum[e] += v[e];
        if (window.full) {
          // AM peaks are hours starting up to 11:00 and PM peaks are hours starting 12:00 to
          // 23:00; windows starting in between count for neither.
          const unsigned h = window.windowStart.HourOfDay();
          const unsigned mm = window.windowStart.MinuteOfHour();
          if (h < 11 || (h == 11 && mm == 0)) {
            if (day.Stats.AMPeakCount[e] < window.sum[e]) {
              day.Stats.AMPeakCount[e] = ClampCount(window.sum[e]);
              day.Stats.AMPeakTime[e] = window.windowStart;
            }
          } else if ((h >= 12 && h < 23) || (h == 23 && mm == 0)) {
            if (day.Stats.PMPeakCount[e] < window.sum[e]) {
              day.Stats.PMPeakCount[e] = ClampCount(window.sum[e]);
              day.Stats.PMPeakTime[e] = window.windowStart;
            }
          }
        }
        if (am) {
          AddSaturated(day.Stats.AMTotal[e], v[e]);
          AddSaturated(week.Stats.AMSum[e], v[e]);
        } else {
          AddSaturated(day.Stats.PMTotal[e], v[e]);
          AddSaturated(week.Stats.PMSum[e], v[e]);
        }
        AddSaturated(day.Stats.Total[e], v[e]);
        AddSaturated(week.Stats.Sum[e], v[e]);
      }
      AddSaturated(Overall.Total, v[total]);
      if (window.full) window.windowStart += KMDateTime::FromValue(step);
      ++window.position;
      // Full is set one step early because the comparison above runs on the next step. With 12
      // steps it is set after the 11th step, the 12th completes the hour and is compared under the
      // day's start, and only then does windowStart move on.
      if (window.position >= window.steps - 1) window.full = true;
      if (window.position >= window.steps) window.position = 0;
    }
    // An interval with no covered step is NoData and makes its day incomplete.
    iv->NoData = !covered;
    if (iv->NoData) day.Complete = false;
    // Slots sum lane counts only, and the total entry is filled by the averaging. DaysAdded counts
    // only intervals with data.
    if (WeeklyAverageIntervalNode* slot = week.CurrentSlot) {
      for (int e = 0; e < LaneCount; ++e)
        for (int b = 0; b < BinCount(); ++b) AddSaturated(slot->CountRef(e, b), iv->Count(e, b));
      if (!iv->NoData) ++slot->DaysAdded;
    }
    t += KMDateTime::FromValue(intervalMicros);
  }

  // Trailing filler up to the end of the last week.
  if (currentWeek_ && intervalTail_) {
    // Filler continues on the interval grid until the day lies 7 whole days from the last week's
    // date.
    t = intervalTail_->Start + KMDateTime::FromValue(intervalMicros);
    KMDateTime D = t.StartOfDay();
    while (D.WholeDaysBetween(currentWeek_->Date) < 7) {
      IntervalNode* iv = AppendInterval(t, true);
      DayBookkeeping(iv, true, nullptr);
      currentDay_->Complete = false;
      currentWeek_->LastDay = currentDay_;
      t += KMDateTime::FromValue(intervalMicros);
      D = t.StartOfDay();
    }
  }

  // ComputeWeeklyAverages works on WeekCursor, so the cursor is set to each week in turn.
  for (WeekNode* w = weekHead_; w; w = w->Next) {
    WeekCursor = w;
    ComputeWeeklyAverages();
  }
  ComputeADT(range->ADTMethod);

  WalkingCursor = VolumeCursor = ClassCursor = SpeedCursor = intervalHead_;
  DayCursor = dayHead_;
  WeekCursor = weekHead_;
}

// Turns each slot's sums into per-day averages rounded half up, with 25 vehicles over 2 days
// giving 13. The slot total is the sum of the lane averages. Only the volume bin feeds the week's
// AM/PM peaks and totals, split by the slot's hour.
void AllReportData::ComputeWeeklyAverages() {
  WeekNode* week = WeekCursor;
  if (!week) return;
  for (WeeklyAverageIntervalNode* slot = week->FirstSlot; slot; slot = slot->NextSlot()) {
    week->CurrentSlot = slot;
    // Slots with no data day are skipped and keep their sums.
    if (slot->DaysAdded <= 0) continue;
    for (int b = 0; b < slot->Bins(); ++b) {
      for (int e = 0; e < LaneCount; ++e) {
        const int32_t avg = RoundHalfUp(static_cast<double>(slot->Count(e, b)) / slot->DaysAdded);
        slot->CountRef(e, b) = avg;
        AddSaturated(slot->CountRef(LaneCount, b), avg);
      }
      if (b != VolumeBin) continue;
      const bool am = slot->Start.HourOfDay() < 12;
      for (int e = 0; e <= LaneCount; ++e) {
        const int32_t a = slot->Count(e, b);
        WeeklyStats& s = week->Stats;
        if (am) {
          if (s.AMPeakCount[e] < a) {
            s.AMPeakCount[e] = a;
            s.AMPeakTime[e] = slot->Start;
          }
          AddSaturated(s.AMTotal[e], a);
        } else {
          if (s.PMPeakCount[e] < a) {
            s.PMPeakCount[e] = a;
            s.PMPeakTime[e] = slot->Start;
          }
          AddSaturated(s.PMTotal[e], a);
        }
        AddSaturated(s.Total[e], a);
      }
    }
  }
  week->CurrentSlot = week->FirstSlot;
}

// Method 0 clears ADT and AADT, method 1 divides the total by the range's days, and method 2
// averages the complete days; other values leave both unchanged. Method 1 truncates, so 7000
// vehicles over 3.5 days gives 2000.
void AllReportData::ComputeADT(int method) {
  switch (method) {
    case 0:
      Overall.ADT = Overall.AADT = 0;
      break;
    case 1: {
      const double days = RangeStop.DaysSince(RangeStart);
      // A range of no length has no daily traffic.
      Overall.ADT = days > 0 ? ToInt32(Overall.Total / days) : 0;
      Overall.AADT = RoundHalfUp(static_cast<double>(Overall.ADT) * AADTFactor);
      break;
    }
    case 2: {
      // count is indexed by weekday 1..7, and the sums by weekday minus one.
      int count[8] = {};
      int n = 0;
      int64_t sum = 0;
      int64_t weekdaySums[8] = {};
      for (WeekNode* w = weekHead_; w; w = w->Next) {
        for (DayNode* day = w->FirstDay; day; day = day->Next) {
          if (day->Complete) {
            const int wd = day->Date.DayOfWeek();
            ++n;
            ++count[wd];
            weekdaySums[wd - 1] += day->Stats.Total[LaneCount];
            sum += day->Stats.Total[LaneCount];
          }
          // Day links run on into the next week, so the walk stops at the week's last day.
          if (day == w->LastDay) break;
        }
      }
      for (int i = 0; i < 7; ++i) Overall.WeekdaySums[i] = ToInt32(static_cast<double>(weekdaySums[i]));
      if (n > 0) {
        for (int w = 1; w <= 7; ++w)
          if (count[w] > 0)
            Overall.WeekdayAverages[w - 1] = RoundHalfUp(static_cast<double>(weekdaySums[w - 1]) / count[w]);
        // For example, 3 complete days totalling 3001 give 1000.33, rounded to 1000.
        Overall.ADT = RoundHalfUp(static_cast<double>(sum) / n);
        Overall.AADT = RoundHalfUp(static_cast<double>(Overall.ADT) * AADTFactor);
      }
      break;
    }
    default:
      break;
  }
  WeekCursor = weekHead_;
  DayCursor = dayHead_;
}

// ---------------------------------------------------------------------------------------------------
// Iteration

namespace {
bool Matches(const AllReportData& m, const IntervalNode* iv) {
  if (m.IterationMode == AllReportData::kModeByDate) return iv->Start.StartOfDay() == m.SelectedDate;
  if (m.IterationMode == AllReportData::kModeByWeekday) return iv->Start.DayOfWeek() == m.SelectedWeekday;
  return true;
}
}  // namespace

void AllReportData::First(IntervalNode*& cursor) {
  // An unset mode becomes kModeAll on first use.
  if (IterationMode == kModeUnset) IterationMode = kModeAll;
  cursor = intervalHead_;
  switch (IterationMode) {
    case kModeByDate:
    case kModeByWeekday:
      while (cursor && !Matches(*this, cursor)) cursor = cursor->Next;
      break;
    case kModeWeek:
      // Week mode starts at DayCursor's first interval; with no day the cursor is null.
      cursor = DayCursor ? DayCursor->FirstInterval : nullptr;
      break;
    default:
      break;
  }
}

void AllReportData::Next(IntervalNode*& cursor) {
  if (!cursor) return;
  // With LaneFlag each interval is visited once per lane before the cursor moves. With 3 lanes the
  // order is (iv1,0), (iv1,1), (iv1,2), (iv2,0).
  if (LaneFlag) {
    if (CurrentLane + 1 < LaneCount) {
      ++CurrentLane;
      return;
    }
    CurrentLane = 0;
  }
  cursor = cursor->Next;
  if (IterationMode == kModeByDate || IterationMode == kModeByWeekday)
    while (cursor && !Matches(*this, cursor)) cursor = cursor->Next;
}

void AllReportData::Prior(IntervalNode*& cursor) {
  if (!cursor) return;
  if (LaneFlag) {
    if (CurrentLane > 0) {
      --CurrentLane;
      return;
    }
    // Stepping back from lane 0 lands on the last lane of the earlier interval.
    CurrentLane = std::max(LaneCount - 1, 0);
  }
  cursor = cursor->Previous;
  if (IterationMode == kModeByDate || IterationMode == kModeByWeekday)
    while (cursor && !Matches(*this, cursor)) cursor = cursor->Previous;
}

IntervalNode* AllReportData::FirstDataInterval() const {
  IntervalNode* iv = intervalHead_;
  // Continuous skips NoData intervals at the front; LastDataInterval does the same at the end.
  if (Continuous)
    while (iv && iv->NoData) iv = iv->Next;
  return iv;
}

IntervalNode* AllReportData::LastDataInterval() const {
  IntervalNode* iv = intervalTail_;
  if (Continuous)
    while (iv && iv->NoData) iv = iv->Previous;
  return iv;
}

// An unknown type gives 0, the volume bin.
int AllReportData::BinIndex(uint32_t type, int n) const {
  switch (type) {
    case BinDefinition::kVolume:
      return VolumeBin;
    case BinDefinition::kHits:
      return HitsBin;
    case BinDefinition::kSpeed:
      return FirstSpeedBin + n;
    case BinDefinition::kClass:
      return FirstClassBin + n;
    case BinDefinition::kGap:
      return FirstGapBin + n;
    default:
      return 0;
  }
}

// Speed, class and gap bins use the report's current column; other types use n = 0.
int AllReportData::CurrentBinIndex(uint32_t type) const {
  switch (type) {
    case BinDefinition::kSpeed:
      return BinIndex(type, CurrentSpeedColumn);
    case BinDefinition::kClass:
      return BinIndex(type, CurrentClassColumn);
    case BinDefinition::kGap:
      return BinIndex(type, CurrentGapColumn);
    default:
      return BinIndex(type, 0);
  }
}

}  // namespace lwb
