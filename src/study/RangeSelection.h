// What one print or export run covers (RangeSelection), and the output folder and files of one export
// run (FilenameSelection of FilenameNode entries).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filenameformat/CustomFilenameFormat.h"
#include "study/ExportReportSettings.h"
#include "study/KMDateTime.h"

namespace lwb {

class RangeSelection {
 public:
  RangeSelection();
  RangeSelection(const RangeSelection& other) = default;
  RangeSelection& operator=(const RangeSelection& other);
  void Assign(const RangeSelection& other);

  // Every field to its starting value: interval 60, no entries, the template's tags set and its
  // format empty.
  void Reset();
  // Interval, entry list and week start from the report settings; nothing else changes.
  void SetFromReportSettings(const ReportSettings& settings);
  // Interval, entry list, PRN options, timestamp format, export type, template and run-program options
  // from the export settings; nothing else changes. Pattern 16 copies the settings' template, any other
  // pattern rebuilds this selection's template from the pattern and the custom text.
  void SetFromExportSettings(const ExportSettings& settings);

  uint8_t Valid = 0;  // 1 once the range dialog was closed with Continue for this selection
  KMDateTime Start;
  KMDateTime Stop;
  uint8_t SelectByDays = 0;  // the range was chosen as a start day and a number of days
  int32_t NumDays = 0;
  int32_t Interval = 60;                              // bin interval in minutes
  int32_t NumEntries = 0;                             // 0..256
  std::array<int32_t, kMaxListEntries> EntryType{};   // one report-type bit per entry
  std::array<int32_t, kMaxListEntries> EntryLanes{};  // lane mask per entry
  int32_t ExportType = 0;
  int32_t TimestampFormat = 0;  // 0 seconds since start, 1 days since Dec 30 1899, 2 readable
  uint8_t SplitByDay = 0;       // PRN exports write one file per day
  CustomFilenameFormat FilenameFormat;
  int32_t WeekStart = 0;  // 0 first day of data, 1..7 Sunday..Saturday
  uint8_t RunProgram = 0;
  uint8_t RunForEachFile = 0;
  std::string Program;            // Windows-1252
  std::string ProgramParameters;  // Windows-1252
  uint8_t ShowAADT = 0;
  float AADTFactor = 0.0f;
  uint8_t ShowComments = 0;  // report headers print the study's comments
  uint8_t HideFilePath = 0;  // report headers print the file name only
  std::array<uint8_t, 2> Reserved1{};
  int32_t ADTMethod = 0;  // 0 none, 1 total volume / hours x 24, 2 day totals / days (no partial days)
  uint8_t Reserved2 = 0;
  std::array<std::string, 4> ReservedText;
};

// One output file of an export: the name without folder, the report-type bit of the table it receives
// and the lane mask.
class FilenameNode {
 public:
  FilenameNode() = default;
  FilenameNode(std::string fileName, int32_t dataType, int32_t laneMask)
      : FileName(std::move(fileName)), DataType(dataType), LaneMask(laneMask) {}
  void Assign(const FilenameNode& other) {
    if (this != &other) *this = other;
  }

  std::string FileName;
  int32_t DataType = 0;
  int32_t LaneMask = 0;
};

// The output folder and the files of one export run, in the order they were added.
// Folder and file names are path texts as the file system takes them.
class FilenameSelection {
 public:
  // Results of GetNode, GetFile and GetFullPath.
  static constexpr int kOk = 0;
  static constexpr int kBadIndex = 1;    // index 0 or above the count
  static constexpr int kListEnded = -1;  // the list ends before the index
  static constexpr int kUnsafeName = 2;  // GetFullPath: the name would leave the folder

  void Clear();
  // Stores the folder; one trailing '/' is dropped when the folder is longer than one character.
  void SetFolder(const std::string& folder);
  void AddFile(const std::string& fileName, int32_t dataType, int32_t laneMask);
  const std::string& GetFolder() const { return folder_; }
  uint32_t GetCount() const { return count_; }

  // Index counts from 1. The outputs are set only on kOk.
  int GetNode(uint32_t index, FilenameNode& node) const;
  int GetFile(uint32_t index, std::string& fileName, int32_t& dataType, int32_t& laneMask) const;
  // Folder + "/" + file name. A file name that holds a path separator or is "." or ".." is refused
  // with kUnsafeName, so an entry can never name a file outside the folder.
  int GetFullPath(uint32_t index, std::string& path, int32_t& dataType, int32_t& laneMask) const;

 private:
  std::string folder_;
  std::vector<FilenameNode> nodes_;
  uint32_t count_ = 0;
};

}  // namespace lwb
