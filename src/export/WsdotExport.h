// The WSDOT count files ("WSDOT (GK Export)"): one header line, then lines of four-digit numbers. The
// volume of the lanes chosen for the volume entry goes into one file (record type 14), the speeds and
// the classes of one lane into a file each (record types 24 and 44). The numbers are read out of the
// daily report models through their datasets, as the printed reports read them.
//
// NYSDOTExport holds the same bindings and writes nothing (its export type only prepares the models).
#pragma once

#include <cstdint>
#include <string>

namespace lwb {

class DeviceData;
class ExportFile;
class Exports;
class FilenameSelection;
class RangeSelection;
class TAutomaticCounterReportsForm;
struct ExportFields;

class WSDOTExport {
 public:
  static constexpr int kWritten = 0;
  static constexpr int kNoTable = -1;      // no open file, or the lane has no speed or class table
  static constexpr int kUnsupported = -2;  // another data type, or a volume table without columns

  RangeSelection* Range = nullptr;
  DeviceData* Study = nullptr;
  const ExportFields* Texts = nullptr;  // not read
  FilenameSelection* Files = nullptr;   // not read
  ExportFile* File = nullptr;           // the open output file
  TAutomaticCounterReportsForm* DailyReports = nullptr;
  Exports* Out = nullptr;  // receives the warnings (numbers clamped to their fields); may be null

  // Writes the file of one entry: data type 1 (volume of every chosen lane), 8 (speeds) or 4 (classes)
  // of the file lane (1..4, 5 the total).
  int WriteWSDOTFile(int32_t dataType, int32_t fileLane);

 private:
  std::string Header(const char* recordType, long columns, long valuesPerColumn);
  std::string Count(long value);
  std::string Two(long value, const char* what);
  long clamped_ = 0;
};

class NYSDOTExport {
 public:
  RangeSelection* Range = nullptr;
  DeviceData* Study = nullptr;
  const ExportFields* Texts = nullptr;
  FilenameSelection* Files = nullptr;
  TAutomaticCounterReportsForm* DailyReports = nullptr;
};

}  // namespace lwb
