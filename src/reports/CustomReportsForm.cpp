/*
 * Serves the weekly report model to a report engine through named datasets, each with
 * First/Next/Prior/Eof cursors and a GetValue that answers fields by name. PrepareData stores the
 * study and range, sizes each dataset's field list from the study's class, speed-bin and lane
 * counts, and then builds the model. The datasets share their cursor state through the model:
 * master datasets (lanes, date, weekday, week) set IterationMode and the selection, and detail
 * datasets move the interval, day, slot and lane cursors. GetIntervalValue answers the time, date
 * and count fields that every interval dataset has. frxReportWeeklyVolumeGetValue answers the
 * report-wide fields from the study and the range.
 */
#include "reports/CustomReportsForm.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"
#include "platform/Version.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

namespace {

using Value = CustomReportsForm::Value;

// Hours and minutes only, colon-separated; used for interval times and peak times.
std::string HM(const KMDateTime& t) { return t.FormatTimeHM(":"); }

// Reads a fixed-size character field that need not end in a NUL: strnlen stops at the first NUL or
// at size. For example, a 4-byte field "AB\0x" gives "AB", and a full field with no NUL gives all
// four bytes.
std::string FixedText(const char* raw, size_t size) { return std::string(raw, strnlen(raw, size)); }

// The lane fields the datasets share: "Lane", "LaneAbbr" and, where the dataset has it, "LaneIndex".
// False for any other name.
bool LaneValue(const AllReportData& m, int lane, const std::string& name, Value& value,
               bool withIndex = true) {
  // The Lanes master dataset passes withIndex false, so for it "LaneIndex" falls through to the
  // false branch.
  if (name == "Lane") {
    value = m.LaneName(lane);
  } else if (name == "LaneAbbr") {
    value = m.LaneAbbreviation(lane);
  } else if (withIndex && name == "LaneIndex") {
    // The index is the entry itself, so LaneCount here means the all-lanes total.
    value = lane;
  } else {
    return false;
  }
  return true;
}

// Splits a numbered field "<prefix><i><rest>" ("Class3Count", "Volume2Title"): at most nine digits,
// at least one. False when the name is not of that form.
bool NumberedField(const std::string& name, const std::string& prefix, int& i, std::string& rest) {
  // Needs at least one character after the prefix. Trace "Class12Title" with prefix "Class": pos
  // starts at 5, the digits give i = 12, and rest is "Title".
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t pos = prefix.size();
  i = 0;
  size_t digits = 0;
  // The nine-digit cap keeps i under 10^9, so it fits an int. A tenth digit stays in rest, and the
  // rest comparison then rejects the name.
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && digits < 9) {
    i = i * 10 + (name[pos++] - '0');
    ++digits;
  }
  // "ClassCount" has no digit after the prefix, so it is not numbered.
  if (digits == 0) return false;
  rest = name.substr(pos);
  return true;
}

// ---- the datasets ---------------------------------------------------------------------------------

// Class and speed: one record per interval, or per interval and column once "Count" was asked for.
class ColumnDataSet : public CustomReportsForm::DataSet {
 public:
  // Serves both the class and the speed dataset; type_ picks the model cursor, column counter and
  // column count, and prefix_ is the numbered-field prefix.
  ColumnDataSet(CustomReportsForm& form, std::string userName, std::string description, uint32_t binType,
                std::string prefix)
      : DataSet(form, std::move(userName), std::move(description), true, {}),
        type_(binType),
        prefix_(std::move(prefix)) {}

  // Both flags start false. ColumnFlag turns true only once GetIntervalValue serves "Count", so
  // until then each record is a whole interval. LaneFlag false stops the other datasets from
  // cycling lanes.
  void First() override {
    AllReportData& m = form_.Model;
    m.First(Cursor());
    Column() = 0;
    m.ColumnFlag = false;
    m.LaneFlag = false;
  }
  void Next() override {
    AllReportData& m = form_.Model;
    // In column mode each interval yields ColumnCount records. With three classes the records run
    // (interval 1, columns 0, 1, 2), then the cursor moves and the column restarts at 0.
    if (m.ColumnFlag) {
      ++Column();
      if (Column() < ColumnCount()) return;
    }
    m.Next(Cursor());
    if (m.ColumnFlag) Column() = 0;
  }
  // Mirror of Next: steps the column back, and below 0 moves to the prior interval and resumes at
  // its last column.
  void Prior() override {
    AllReportData& m = form_.Model;
    if (m.ColumnFlag) {
      --Column();
      if (Column() >= 0) return;
    }
    m.Prior(Cursor());
    if (m.ColumnFlag) Column() = ColumnCount() - 1;
  }
  bool Eof() override { return Cursor() == nullptr; }
  bool GetValue(const std::string& name, Value& value) override {
    AllReportData& m = form_.Model;
    IntervalNode* iv = Cursor();
    if (!iv) return false;
    // The bin of this type that the model gives for the current column; the shared "Count" field
    // reads this bin for CurrentLane.
    const int bin = m.CurrentBinIndex(type_);
    if (form_.GetIntervalValue(iv, bin, name, value)) return true;
    // The current column's bin title, or empty when the index lies outside the bin table.
    if (name == (type_ == BinDefinition::kClass ? "Classification" : "Speed")) {
      value = bin >= 0 && bin < m.BinCount() ? m.BinTable()[bin].Title : std::string();
      return true;
    }
    // "Class<i>Count", "Class<i>Title" (speed: "Speed<i>...").
    int i = 0;
    std::string rest;
    // Numbered fields address a column directly, 1-based, whatever the current column is.
    // "Class2Count" reads bin BinIndex(kClass, 1) of entry CurrentLane, and an interval without
    // data gives 0.
    if (NumberedField(name, prefix_, i, rest)) {
      if (i < 1 || i > ColumnCount()) return false;
      const int b = m.BinIndex(type_, i - 1);
      if (rest == "Count") {
        value = iv->NoData ? 0 : iv->Count(m.CurrentLane, b);
        return true;
      }
      if (rest == "Title") {
        value = b >= 0 && b < m.BinCount() ? m.BinTable()[b].Title : std::string();
        return true;
      }
    }
    return false;
  }

 private:
  // References into the model, so moves persist there and are seen by anything else that reads
  // ClassCursor or SpeedCursor.
  IntervalNode*& Cursor() {
    return type_ == BinDefinition::kClass ? form_.Model.ClassCursor : form_.Model.SpeedCursor;
  }
  int32_t& Column() {
    return type_ == BinDefinition::kClass ? form_.Model.CurrentClassColumn : form_.Model.CurrentSpeedColumn;
  }
  int ColumnCount() const {
    return type_ == BinDefinition::kClass ? form_.Model.ClassCount : form_.Model.SpeedBinCount;
  }
  uint32_t type_;
  std::string prefix_;
};

class VolumeDataSet : public CustomReportsForm::DataSet {
 public:
  explicit VolumeDataSet(CustomReportsForm& form)
      : DataSet(form, "Volume Data", "Volume Data", true, {}) {}
  // LaneFlag true makes WeekDataSet, WeeklyAverageDataSet and VolumeStatsDataSet step through
  // lanes while this dataset is in use.
  void First() override {
    AllReportData& m = form_.Model;
    m.First(m.VolumeCursor);
    m.ColumnFlag = false;
    m.LaneFlag = true;
  }
  void Next() override { form_.Model.Next(form_.Model.VolumeCursor); }
  void Prior() override { form_.Model.Prior(form_.Model.VolumeCursor); }
  bool Eof() override {
    const AllReportData& m = form_.Model;
    if (!m.VolumeCursor) return true;
    // In week mode the records stop once the cursor passes the start of the week's last interval,
    // so only that week's intervals are shown. In other modes only the end of the list stops them.
    if (m.IterationMode == AllReportData::kModeWeek) {
      if (!m.WeekCursor || !m.WeekCursor->LastDay || !m.WeekCursor->LastDay->LastInterval) return true;
      return m.VolumeCursor->Start > m.WeekCursor->LastDay->LastInterval->Start;
    }
    return false;
  }
  bool GetValue(const std::string& name, Value& value) override {
    AllReportData& m = form_.Model;
    IntervalNode* iv = m.VolumeCursor;
    if (!iv) return false;
    // Field lookup order: shared interval fields (volume bin), then lane fields, "Week", day
    // peaks, and finally the numbered lane volumes.
    if (form_.GetIntervalValue(iv, m.VolumeBin, name, value)) return true;
    const int lane = m.CurrentLane;
    if (LaneValue(m, lane, name, value)) return true;
    if (name == "Week") {
      if (!m.WeekCursor) return false;
      value = form_.DateText(m.WeekCursor->Date);
      return true;
    }
    if (name == "AMPeakTime" || name == "PMPeakTime" || name == "AMPeakCount" || name == "PMPeakCount") {
      // Peaks come from the day under DayCursor, not from the interval, indexed by CurrentLane
      // within the five entry slots.
      if (!m.DayCursor || lane < 0 || lane >= kReportEntries) return false;
      const DailyStats& s = m.DayCursor->Stats;
      if (name == "AMPeakTime") value = HM(s.AMPeakTime[lane]);
      if (name == "PMPeakTime") value = HM(s.PMPeakTime[lane]);
      if (name == "AMPeakCount") value = s.AMPeakCount[lane];
      if (name == "PMPeakCount") value = s.PMPeakCount[lane];
      return true;
    }
    // "Volume<i>Count", "Volume<i>Title".
    int i = 0;
    std::string rest;
    // "Volume<i>" is lane i - 1 whatever CurrentLane is. Because i may not exceed LaneCount, the
    // total entry is never reached this way.
    if (!NumberedField(name, "Volume", i, rest) || i < 1 || i > m.LaneCount) return false;
    if (rest == "Count") {
      value = iv->NoData ? 0 : iv->Count(i - 1, m.VolumeBin);
      return true;
    }
    if (rest == "Title") {
      value = m.LaneName(i - 1);
      return true;
    }
    return false;
  }
};

class LanesDataSet : public CustomReportsForm::DataSet {
 public:
  explicit LanesDataSet(CustomReportsForm& form)
      : DataSet(form, "Lanes (Master DataSet)", "Lanes", true, {"Lane"}) {}
  void First() override {
    AllReportData& m = form_.Model;
    // The lane master walks entries 0 .. LaneCount, so the total comes last, and it resets the
    // interval mode to all.
    m.IterationMode = AllReportData::kModeAll;
    m.CurrentLane = 0;
    m.LaneFlag = false;
  }
  void Next() override { ++form_.Model.CurrentLane; }
  void Prior() override { --form_.Model.CurrentLane; }
  bool Eof() override {
    const AllReportData& m = form_.Model;
    if (m.CurrentLane < 0 || m.CurrentLane > m.LaneCount) return true;
    // With two lanes the records are 0, 1 and 2 (the total). With one lane only entry 0 is given
    // and the total is skipped.
    return m.LaneCount == 1 && m.CurrentLane > 0;
  }
  bool GetValue(const std::string& name, Value& value) override {
    const AllReportData& m = form_.Model;
    if (m.CurrentLane < 0 || m.CurrentLane > m.LaneCount) return false;
    return LaneValue(m, m.CurrentLane, name, value, false);
  }
};

class DateDataSet : public CustomReportsForm::DataSet {
 public:
  explicit DateDataSet(CustomReportsForm& form)
      : DataSet(form, "Date (Master DataSet)", "Date", true, {"Date", "DayOfWeek"}) {}
  void First() override {
    AllReportData& m = form_.Model;
    m.IterationMode = AllReportData::kModeByDate;
    // Without intervals this falls back to a default date, but Eof is already true in that case.
    m.SelectedDate = m.FirstInterval() ? m.FirstInterval()->Start.StartOfDay() : KMDateTime();
  }
  void Next() override { form_.Model.SelectedDate.AddDays(1); }
  void Prior() override { form_.Model.SelectedDate.SubtractDays(1); }
  bool Eof() override {
    const AllReportData& m = form_.Model;
    if (!m.FirstInterval()) return true;
    // Days run from the first interval's midnight through the last interval's midnight inclusive,
    // one record per calendar day.
    return m.SelectedDate < m.FirstInterval()->Start.StartOfDay() ||
           m.SelectedDate > m.LastInterval()->Start.StartOfDay();
  }
  bool GetValue(const std::string& name, Value& value) override {
    const AllReportData& m = form_.Model;
    if (name == "Date") {
      value = m.SelectedDate.FormatShortDate();
    } else if (name == "DayOfWeek") {
      value = form_.DayText(m.SelectedDate);
    } else {
      return false;
    }
    return true;
  }
};

class WeekdayDataSet : public CustomReportsForm::DataSet {
 public:
  explicit WeekdayDataSet(CustomReportsForm& form)
      : DataSet(form, "Day Of Week (Master DataSet)", "Day Of Week", true, {"DayOfWeek"}) {}
  void First() override {
    form_.Model.IterationMode = AllReportData::kModeByWeekday;
    form_.Model.SelectedWeekday = 1;
  }
  void Next() override { ++form_.Model.SelectedWeekday; }
  void Prior() override { --form_.Model.SelectedWeekday; }
  // Weekdays run 1 = Sunday through 7 = Saturday, matching SelectedWeekday and indexing kNames
  // with wd - 1.
  bool Eof() override { return form_.Model.SelectedWeekday <= 0 || form_.Model.SelectedWeekday > 7; }
  bool GetValue(const std::string& name, Value& value) override {
    static const char* const kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
    const int wd = form_.Model.SelectedWeekday;
    if (name != "DayOfWeek" || wd < 1 || wd > 7) return false;
    std::string text = kNames[wd - 1];
    // Single-lane reports use three-letter day names, the same rule as DayText.
    if (form_.Model.LaneCount == 1) text = text.substr(0, 3);
    value = text;
    return true;
  }
};

class WeekDataSet : public CustomReportsForm::DataSet {
 public:
  explicit WeekDataSet(CustomReportsForm& form)
      : DataSet(form, "Week (Master DataSet)", "Week", true, {"Week", "Date"}) {}
  void First() override {
    AllReportData& m = form_.Model;
    // Week mode also limits VolumeDataSet to the current week. The day cursor starts at the week's
    // first day for the stats dataset.
    m.IterationMode = AllReportData::kModeWeek;
    m.WeekCursor = m.FirstWeek();
    m.DayCursor = m.WeekCursor ? m.WeekCursor->FirstDay : nullptr;
  }
  void Next() override {
    AllReportData& m = form_.Model;
    if (!m.WeekCursor) return;
    m.WeekCursor = m.WeekCursor->Next;
    if (m.WeekCursor) {
      m.DayCursor = m.WeekCursor->FirstDay;
      // With LaneFlag set, the next week's detail records start again at the first lane.
      if (m.LaneFlag) m.CurrentLane = 0;
    } else {
      m.DayCursor = nullptr;
    }
  }
  bool Eof() override { return form_.Model.WeekCursor == nullptr; }
  bool GetValue(const std::string& name, Value& value) override {
    const AllReportData& m = form_.Model;
    if (name == "Week") {
      if (!m.WeekCursor) return false;
      value = form_.DateText(m.WeekCursor->Date);
      return true;
    }
    if (name != "Date") return false;
    if (!m.FirstWeek()) {
      // Placeholder shown when the model built no weeks at all.
      value = std::string("???");
    } else if (m.WeekCursor) {
      value = m.WeekCursor->Date.FormatShortDate();
    } else {
      return false;
    }
    return true;
  }
};

class WeeklyAverageDataSet : public CustomReportsForm::DataSet {
 public:
  explicit WeeklyAverageDataSet(CustomReportsForm& form)
      : DataSet(form, "Weekly Average Data", "Weekly Average Data", true, {}) {}
  void First() override {
    AllReportData& m = form_.Model;
    if (!m.WeekCursor) return;
    m.CurrentLane = 0;
    // The slot cursor lives in the week, so each week restarts at its first time-of-day slot;
    // nothing happens before a week is selected.
    m.WeekCursor->CurrentSlot = m.WeekCursor->FirstSlot;
  }
  void Next() override {
    AllReportData& m = form_.Model;
    // With LaneFlag set, each slot gives one record per lane 0 .. LaneCount - 1 before the slot
    // advances, so the total entry is not visited. Two lanes give (slot 1, lane 0), (slot 1, lane
    // 1), (slot 2, lane 0) and so on.
    if (m.LaneFlag) {
      if (m.CurrentLane + 1 < m.LaneCount) {
        ++m.CurrentLane;
        return;
      }
      m.CurrentLane = 0;
    }
    if (m.WeekCursor && m.WeekCursor->CurrentSlot) m.WeekCursor->CurrentSlot = m.WeekCursor->CurrentSlot->NextSlot();
  }
  bool Eof() override { return !form_.Model.WeekCursor || !form_.Model.WeekCursor->CurrentSlot; }
  bool GetValue(const std::string& name, Value& value) override {
    AllReportData& m = form_.Model;
    if (name == "DayOfWeek") {
      // Every slot record is labelled as the average day rather than a weekday.
      value = form_.AverageText();
      return true;
    }
    if (!m.WeekCursor || !m.WeekCursor->CurrentSlot) return false;
    // Slots are interval nodes, so the shared fields work on them with the volume bin.
    if (form_.GetIntervalValue(m.WeekCursor->CurrentSlot, m.VolumeBin, name, value)) return true;
    if (LaneValue(m, m.CurrentLane, name, value)) return true;
    if (name != "Week") return false;
    value = form_.DateText(m.WeekCursor->Date);
    return true;
  }
};

class VolumeStatsDataSet : public CustomReportsForm::DataSet {
 public:
  explicit VolumeStatsDataSet(CustomReportsForm& form)
      : DataSet(form, "Volume Stats", "Volume peaks and other stats", true, {}) {}
  void First() override {
    AllReportData& m = form_.Model;
    // In week mode the stats start at the week's first day; in other modes DayCursor is kept as it
    // is. The counters are reset only when a day exists.
    if (m.IterationMode == AllReportData::kModeWeek) m.DayCursor = m.WeekCursor ? m.WeekCursor->FirstDay : nullptr;
    if (m.DayCursor) {
      form_.StatisticsRow = 0;
      form_.AveragePass = false;
      form_.Finished = false;
      m.CurrentLane = 0;
    }
  }
  void Next() override {
    AllReportData& m = form_.Model;
    if (m.LaneFlag) {
      if (m.CurrentLane + 1 < m.LaneCount) {
        ++m.CurrentLane;
        return;
      }
      m.CurrentLane = 0;
    }
    // Each day yields six statistic rows (0..5). Outside week mode, Eof at row 6 ends the dataset
    // after a single day.
    ++form_.StatisticsRow;
    if (m.IterationMode != AllReportData::kModeWeek || form_.StatisticsRow <= 5) return;
    if (!m.DayCursor || !m.WeekCursor) return;
    // In week mode, once row 6 is reached the rows move to the next day of the week and restart at
    // 0. After the last day comes one more six-row average pass over the week's stats. After that,
    // Finished is set and the row stays at 6, so Eof holds.
    if (m.DayCursor != m.WeekCursor->LastDay && m.DayCursor->Next) {
      m.DayCursor = m.DayCursor->Next;
      form_.StatisticsRow = 0;
    } else if (form_.AveragePass) {
      form_.Finished = true;
    } else {
      form_.AveragePass = true;
      form_.StatisticsRow = 0;
    }
  }
  bool Eof() override { return !form_.Model.DayCursor || form_.StatisticsRow >= 6; }
  bool GetValue(const std::string& name, Value& value) override {
    AllReportData& m = form_.Model;
    const int e = m.CurrentLane;
    const bool average = form_.AveragePass;
    if (LaneValue(m, e, name, value)) return true;
    if (name == "Date" || name == "DayOfWeek") {
      if (average) {
        value = form_.AverageText();
      } else {
        if (!m.DayCursor) return false;
        value = name == "Date" ? form_.DateText(m.DayCursor->Date) : form_.DayText(m.DayCursor->Date);
      }
    } else if (name == "StatTitle") {
      // Row titles in StatisticsRow order, matching the cases in StatValue.
      static const char* const kTitles[6] = {"Lane Total", "Day Total", "AM Peak", "AM Count", "PM Peak", "PM Count"};
      const int row = form_.StatisticsRow;
      value = std::string(row >= 0 && row < 6 ? kTitles[row] : "???");
    } else if (name == "StatValue") {
      value = StatValue(e, average);
    } else {
      return false;
    }
    return true;
  }

 private:
  Value StatValue(int e, bool average) const {
    const AllReportData& m = form_.Model;
    if (e < 0 || e >= kReportEntries) return std::string("???");
    // "Day Total" (row 1) shows the all-lanes total once, on the last lane's record, and is blank
    // for the other lanes.
    const bool lastLane = e == m.LaneCount - 1;
    const int row = form_.StatisticsRow;
    if (average) {
      if (!m.WeekCursor) return std::string("???");
      const WeeklyStats& s = m.WeekCursor->Stats;
      switch (row) {
        case 0:
          return s.Total[e];
        case 1:
          // The average pass reads the week's average-day stats; its peak times are shown even
          // when the peak count is 0.
          return lastLane ? Value(s.Total[m.LaneCount]) : Value(std::string());
        case 2:
          return HM(s.AMPeakTime[e]);
        case 3:
          return s.AMPeakCount[e];
        case 4:
          return HM(s.PMPeakTime[e]);
        case 5:
          return s.PMPeakCount[e];
        default:
          return std::string("???");
      }
    }
    if (!m.DayCursor) return std::string("???");
    const DayNode& day = *m.DayCursor;
    const DailyStats& s = day.Stats;
    switch (row) {
      case 0:
        // Filler days made outside the range show "-" instead of totals.
        return day.Filler ? Value(std::string("-")) : Value(s.Total[e]);
      case 1:
        if (!lastLane) return std::string();
        return day.Filler ? Value(std::string("-")) : Value(s.Total[m.LaneCount]);
      case 2:
        // A zero peak count means the day had no peak in that half, so both its time and its count
        // show "-".
        return s.AMPeakCount[e] != 0 ? Value(HM(s.AMPeakTime[e])) : Value(std::string("-"));
      case 3:
        return s.AMPeakCount[e] != 0 ? Value(s.AMPeakCount[e]) : Value(std::string("-"));
      case 4:
        return s.PMPeakCount[e] != 0 ? Value(HM(s.PMPeakTime[e])) : Value(std::string("-"));
      case 5:
        return s.PMPeakCount[e] != 0 ? Value(s.PMPeakCount[e]) : Value(std::string("-"));
      default:
        return std::string("???");
    }
  }
};

// The dataset's own head fields first, then the five shared interval fields in a fixed order.
std::vector<std::string> IntervalFieldList(const std::vector<std::string>& head) {
  std::vector<std::string> f = head;
  for (const char* n : {"DayOfWeek", "Date", "Time", "FromTime", "Count"}) f.emplace_back(n);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

CustomReportsForm::CustomReportsForm() {
  // Class and speed share ColumnDataSet and differ only in bin type and field prefix. The gap,
  // interval and hit datasets are plain DataSet objects with fixed field lists.
  frxUserDataSetClass =
      std::make_unique<ColumnDataSet>(*this, "Classification Data", "Classification Data", BinDefinition::kClass, "Class");
  frxUserDataSetVolume = std::make_unique<VolumeDataSet>(*this);
  frxUserDataSetSpeed = std::make_unique<ColumnDataSet>(*this, "Speed Data", "Speed Data", BinDefinition::kSpeed, "Speed");
  frxUserDataSetGap = std::make_unique<DataSet>(*this, "Gap Data", "Gap Data", false,
                                                std::vector<std::string>{"Gap", "DayOfWeek", "Date", "Time", "Count"});
  frxUserDataSetAll = std::make_unique<DataSet>(
      *this, "Interval Data", "All Data", false,
      std::vector<std::string>{"Classification", "DayOfWeek", "Date", "Time", "Count"});
  frxUserDataSetHits = std::make_unique<DataSet>(*this, "Hose Hit Data", "Hose Hit Data", false, std::vector<std::string>{});
  frxUserDataSetLanes = std::make_unique<LanesDataSet>(*this);
  frxUserDataSetDate = std::make_unique<DateDataSet>(*this);
  frxUserDataSetDOW = std::make_unique<WeekdayDataSet>(*this);
  frxUserDataSetWeek = std::make_unique<WeekDataSet>(*this);
  frxUserDataSetWeeklyAverage = std::make_unique<WeeklyAverageDataSet>(*this);
  frxUserDataSetVolumeStats = std::make_unique<VolumeStatsDataSet>(*this);
}

CustomReportsForm::~CustomReportsForm() { Model.Clear(); }

std::vector<CustomReportsForm::DataSet*> CustomReportsForm::DataSets() const {
  // Non-owning pointers in a fixed order; the form keeps ownership through its unique_ptr members.
  return {frxUserDataSetClass.get(), frxUserDataSetVolume.get(),   frxUserDataSetSpeed.get(),
          frxUserDataSetGap.get(),   frxUserDataSetAll.get(),      frxUserDataSetHits.get(),
          frxUserDataSetLanes.get(), frxUserDataSetDate.get(),     frxUserDataSetDOW.get(),
          frxUserDataSetWeek.get(),  frxUserDataSetWeeklyAverage.get(), frxUserDataSetVolumeStats.get()};
}

void CustomReportsForm::PrepareData(const DeviceData* study, const RangeSelection* range, bool matrices,
                                    bool continuous) {
  Study = study;
  Range = range;
  // Stored before Build, because the model's first and last data intervals depend on it.
  Model.Continuous = continuous;

  // The field counts come from the study, since the model is built only afterwards. There are no
  // class fields without a working scheme.
  const int classes = study && study->WorkingScheme ? study->WorkingScheme->ClassCount : 0;
  const int speeds = study ? ClampBinCount(study->SpeedBinSettings.NumBins) : 0;
  // Lanes are clamped to 0..4 so that every "Volume<i>" field maps to one of the model's per-entry
  // slots.
  const int lanes = study ? std::clamp<int>(study->Layout.LaneCount, 0, kReportEntries - 1) : 0;
  // Appends one Title and one Count field per column: prefix "Class" with n = 2 gives Class1Title,
  // Class1Count, Class2Title, Class2Count.
  auto numbered = [](std::vector<std::string> f, const std::string& prefix, int n) {
    for (int i = 1; i <= n; ++i) {
      f.push_back(prefix + std::to_string(i) + "Title");
      f.push_back(prefix + std::to_string(i) + "Count");
    }
    return f;
  };
  const std::vector<std::string> laneHead = {"Lane", "LaneAbbr"};
  frxUserDataSetClass->SetFields(numbered(IntervalFieldList({"Classification"}), "Class", classes));
  frxUserDataSetSpeed->SetFields(numbered(IntervalFieldList({"Speed"}), "Speed", speeds));
  frxUserDataSetVolume->SetFields(numbered(IntervalFieldList(laneHead), "Volume", lanes));
  frxUserDataSetHits->SetFields(numbered(IntervalFieldList(laneHead), "Hits", lanes));
  frxUserDataSetWeeklyAverage->SetFields(IntervalFieldList(laneHead));
  frxUserDataSetVolumeStats->SetFields({"Lane", "LaneAbbr", "DayOfWeek", "Date", "StatTitle", "StatValue"});
  // The interval fields come in the order "DayOfWeek", "Date", "Time", "FromTime", "Count".

  Model.Build(study, range, matrices);
}

// Metric reports show dates day-first (D/M/Y), others month-first (M/D/Y).
std::string CustomReportsForm::DateText(const KMDateTime& t) const {
  return Model.Metric ? t.FormatDateDMY("/") : t.FormatDateMDY("/");
}

std::string CustomReportsForm::DayText(const KMDateTime& t) const {
  std::string name = t.DayName();
  return Model.LaneCount == 1 ? name.substr(0, 3) : name;
}

// The label used for the average-day rows in place of a weekday or date.
std::string CustomReportsForm::AverageText() const { return Model.LaneCount == 1 ? "Average" : "Daily Average"; }

bool CustomReportsForm::GetIntervalValue(const IntervalNode* interval, int bin, const std::string& name,
                                         Value& value) {
  if (!interval) return false;
  const KMDateTime& start = interval->Start;
  // With Continuous set, the start time carries its date as well.
  auto fromText = [&] { return Model.Continuous ? DateText(start) + " " + HM(start) : HM(start); };
  // The end label is the interval's last minute, start + IntervalMinutes - 1 (not below 0): a
  // 15-minute interval from 08:00 ends at 08:14.
  auto toTime = [&] {
    KMDateTime end = start;
    end.AddMinutes(static_cast<uint64_t>(std::max(Model.IntervalMinutes - 1, 0)));
    return HM(end);
  };
  if (name == "Time") {
    std::string text = fromText();
    // One-minute intervals show only the start, e.g. "08:00"; longer ones show a span, e.g. "08:00
    // - 08:14".
    if (Model.IntervalMinutes > 1) text += " - " + toTime();
    value = text;
  } else if (name == "Date") {
    value = DateText(start);
  } else if (name == "DayOfWeek") {
    // A short date and the day name on two lines.
    value = (Model.Metric ? start.FormatDateDM("/") : start.FormatDateMD("/")) + "\n" + DayText(start);
  } else if (name == "FromTime") {
    value = fromText();
  } else if (name == "ToTime") {
    value = toTime();
  } else if (name == "Count") {
    // Asking for "Count" switches the column datasets to one record per column from their next
    // step on.
    Model.ColumnFlag = true;
    if (!interval->NoData) {
      value = interval->Count(Model.CurrentLane, bin);
    } else if (Model.IterationMode == AllReportData::kModeWeek) {
      value = std::string("-");
    } else {
      value = 0;
    }
  } else {
    return false;
  }
  return true;
}

bool CustomReportsForm::frxReportWeeklyVolumeGetValue(const std::string& name, Value& value) const {
  // The comment label and text appear only when the range asks for comments.
  const bool comments = Range && Range->ShowComments;
  if (name == "ReportTitle") {
    value = std::string("Weekly Volumes");
  } else if (name == "CompanyName") {
    value = platform::Utf8ToCp1252(CompanyName);
  } else if (name == "ProgramName") {
    value = std::string("Larkspur Workbook v") + version::kText;
  } else if (name == "CommentsLabel") {
    value = std::string(comments ? "Comments:" : "");
  } else if (name == "ADTIncludingLabel") {
    // The ADT line stays empty while no ADT was computed, and the AADT line also while the AADT
    // factor is 0.
    value = Model.Overall.ADT == 0 ? std::string() : "ADT: " + std::to_string(Model.Overall.ADT);
  } else if (name == "AADTIncludingLabel") {
    value = Model.Overall.ADT == 0 || Model.AADTFactor == 0.0f ? std::string()
                                                                : "AADT: " + std::to_string(Model.Overall.AADT);
  } else if (name == "PrintedDateTime") {
    const KMDateTime now = Now();
    const std::string sep(1, DateFormats::DateSeparator());
    // The printed date follows the study's metric setting and the system date separator, not
    // Model.Metric.
    const bool metric = Study && Study->Settings.Metric;
    value = (metric ? now.FormatDateDMY(sep) : now.FormatDateMDY(sep)) + " at " + now.FormatTimeHM(":");
  } else if (!Study) {
    return false;
  } else if (name == "Location") {
    // Fixed study fields are taken as stored, while the UTF-8 texts (company, model, path) are
    // converted to Windows-1252.
    value = FixedText(Study->Settings.Location, sizeof Study->Settings.Location);
  } else if (name == "Comments") {
    value = comments ? FixedText(Study->Settings.Comments, sizeof Study->Settings.Comments) : std::string();
  } else if (name == "UnitID") {
    value = FixedText(Study->Header.UnitId, sizeof Study->Header.UnitId);
  } else if (name == "UnitSerialNumber") {
    value = FixedText(Study->Header.SerialNumber, sizeof Study->Header.SerialNumber);
  } else if (name == "UnitTypeVersion") {
    value = platform::Utf8ToCp1252(Study->ModelName() + " " + Study->FirmwareText());
  } else if (name == "FileName") {
    std::string path = Study->Path;
    // With HideFilePath set, only the part after the last '/' is shown.
    if (Range && Range->HideFilePath) {
      const size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) path = path.substr(slash + 1);
    }
    value = platform::Utf8ToCp1252(path);
  } else {
    return false;
  }
  return true;
}

}  // namespace lwb
