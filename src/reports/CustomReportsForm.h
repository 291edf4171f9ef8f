// The weekly and custom reports form as a plain object: it owns the weekly report model and the
// datasets through which a report layout reads it row by row (first, next, prior, end of data, field
// values), and answers the weekly volume report's header variables. It has no window; the print
// driver and the export writers share one instance.
//
// The custom report designer of the desktop program is not offered (its button is never shown), so
// only the datasets it would have listed are built here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "reports/AllReportData.h"
#include "reports/ReportValue.h"
#include "study/KMDateTime.h"

namespace lwb {

class DeviceData;
class RangeSelection;

class CustomReportsForm {
 public:
  // A field value: nothing, a number or a text (Windows-1252).
  using Value = ReportValue;
  // The text a report prints for a value ("%i" for numbers, empty for nothing).
  static std::string ValueText(const Value& value) { return ReportValueText(value); }

  // One dataset as the report engine sees it. Moving and reading may change the model's shared
  // cursors, as the datasets of one report share them.
  class DataSet {
   public:
    DataSet(CustomReportsForm& form, std::string userName, std::string description, bool enabled,
            std::vector<std::string> fields)
        : form_(form),
          userName_(std::move(userName)),
          description_(std::move(description)),
          enabled_(enabled),
          fields_(std::move(fields)) {}
    virtual ~DataSet() = default;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& UserName() const { return userName_; }
    const std::string& Description() const { return description_; }
    bool Enabled() const { return enabled_; }
    // The fields a designer would offer; the value handler answers any name it knows, listed or not.
    const std::vector<std::string>& Fields() const { return fields_; }
    void SetFields(std::vector<std::string> fields) { fields_ = std::move(fields); }

    virtual void First() {}
    virtual void Next() {}
    virtual void Prior() {}
    virtual bool Eof() { return true; }
    // False, value untouched, for a name the dataset does not know or when it has no current row.
    virtual bool GetValue(const std::string& /*name*/, Value& /*value*/) { return false; }

   protected:
    CustomReportsForm& form_;

   private:
    std::string userName_;
    std::string description_;
    bool enabled_;
    std::vector<std::string> fields_;
  };

  CustomReportsForm();
  ~CustomReportsForm();
  CustomReportsForm(const CustomReportsForm&) = delete;
  CustomReportsForm& operator=(const CustomReportsForm&) = delete;

  // Stores the study and selection, sets the continuous flag, renews the field lists of the class,
  // speed, volume, hits, weekly average and statistics datasets and rebuilds the model.
  void PrepareData(const DeviceData* study, const RangeSelection* range, bool matrices, bool continuous);

  // The six interval fields ("Time", "Date", "DayOfWeek", "FromTime", "ToTime", "Count") of an
  // interval for a bin; false for any other name or without an interval.
  bool GetIntervalValue(const IntervalNode* interval, int bin, const std::string& name, Value& value);

  // Header variables of the weekly volume report; false for names it leaves to the report.
  bool frxReportWeeklyVolumeGetValue(const std::string& name, Value& value) const;

  // The datasets, in the form's order.
  std::vector<DataSet*> DataSets() const;

  AllReportData Model;
  const DeviceData* Study = nullptr;
  const RangeSelection* Range = nullptr;
  int32_t StatisticsRow = 0;
  bool AveragePass = false;
  bool Finished = false;

  // What the report header takes from the program: the preferences' company name (UTF-8) and the clock.
  std::string CompanyName;
  std::function<KMDateTime()> Now = [] { return KMDateTime::Now(); };

  std::unique_ptr<DataSet> frxUserDataSetClass;
  std::unique_ptr<DataSet> frxUserDataSetVolume;
  std::unique_ptr<DataSet> frxUserDataSetSpeed;
  std::unique_ptr<DataSet> frxUserDataSetGap;
  std::unique_ptr<DataSet> frxUserDataSetAll;
  std::unique_ptr<DataSet> frxUserDataSetHits;
  std::unique_ptr<DataSet> frxUserDataSetLanes;
  std::unique_ptr<DataSet> frxUserDataSetDate;
  std::unique_ptr<DataSet> frxUserDataSetDOW;
  std::unique_ptr<DataSet> frxUserDataSetWeek;
  std::unique_ptr<DataSet> frxUserDataSetWeeklyAverage;
  std::unique_ptr<DataSet> frxUserDataSetVolumeStats;

  // Helpers the datasets share.
  std::string DateText(const KMDateTime& t) const;  // day first for metric studies
  std::string DayText(const KMDateTime& t) const;   // day name, three letters with one lane
  std::string AverageText() const;                  // "Average" with one lane, else "Daily Average"
};

}  // namespace lwb
