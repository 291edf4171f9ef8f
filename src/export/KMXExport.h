// The writer of the "CSV, Standard" export: one object per run, bound to the run's objects (all
// borrowed). The dispatcher opens each file, has the unit header written and then the table the file's
// report-type bit asks for.
//
// Every file is Windows-1252 text, fields separated by a comma, lines ending in CR LF. Keys, titles and
// texts stand in double quotes with any quote inside doubled; counts, labels and numbers stand bare and
// use the C locale.
#pragma once

#include <cstdint>
#include <string>

namespace lwb {

class DeviceData;
class ExportFile;
class KMDateTime;
class FilenameSelection;
class RangeSelection;
class TAutomaticCounterReportsForm;
class CustomReportsForm;
struct ExportFields;

class KMXExport {
 public:
  // Results of the table writers.
  static constexpr int kWritten = 0;
  static constexpr int kNoFile = -1;        // no open file
  static constexpr int kNoDirection = 1;    // All-In-One: the direction flags select no lane
  static constexpr int kNoReportData = -2;  // the report models this table is read from are missing

  RangeSelection* Range = nullptr;
  DeviceData* Study = nullptr;
  const ExportFields* Texts = nullptr;  // not read by the CSV writers
  FilenameSelection* Files = nullptr;
  ExportFile* File = nullptr;  // the open output file; null when none
  TAutomaticCounterReportsForm* DailyReports = nullptr;
  CustomReportsForm* CustomReports = nullptr;

  // Nine key/value lines about the unit and the study. `fileLane` (1..4 a lane, 5 the total, 0 data
  // not split by lane) decides which dwell is reported.
  void WriteUnitHeader(int32_t fileLane);

  // Interval tables read out of the daily report models (class, speed, volume) and the weekly model
  // (All-In-One), walked as the printed reports walk them.
  int WriteClassTable(int32_t fileLane);
  int WriteSpeedTable(int32_t fileLane);
  int WriteVolumeTable(int32_t fileLane, bool axleVolume);
  int WriteAllInOneTable(int32_t directionFlags);

  // Event lists: the study is processed again day by day and each day's vehicles or hits inside the
  // export range are written. The study's day lists hold the last day afterwards.
  void WriteVehicleTimestamps(int32_t fileLane);
  void WriteHoseTimestamps(int32_t fileLane);

  // Gaps, Weekly Volume and Speed Enforcement have no CSV table: the file holds the unit header only.
  int WriteGapList(int32_t) { return 0; }
  int WriteWeeklyTable(int32_t) { return 0; }
  int WriteSpeedList(int32_t) { return 0; }

 private:
  int WriteSubColumnTable(bool speed, int32_t fileLane);
  void Write(const std::string& text);
  std::string TimestampField(const KMDateTime& studyStart, double seconds, double offsetSeconds) const;
  std::string LaneName(int lane) const;
};

}  // namespace lwb
