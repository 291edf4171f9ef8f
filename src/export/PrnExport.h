// The PRN exports: interval counts as fixed-width records of 90 bytes (88 columns of text, CR, LF), the
// layout that state traffic-count databases load. One writer serves five forms ("PRN, Standard",
// ConnDOT, FDOT, HDOT and INDOT), which differ in their direction codes, in whether the directions
// share one file or get one each, and in a few header fields.
//
// The writer reads the weekly model of the custom reports form (prepared by the dispatcher for the
// export range), names its files with the range's file-name template and writes them through the
// dispatcher, so a file appears under its name only once it is complete. A file set (the files of one
// day, or of the whole range) is written completely or not at all.
#pragma once

#include <cstdint>
#include <string>

namespace lwb {

class CustomReportsForm;
class DeviceData;
class Exports;
class FilenameSelection;
class RangeSelection;
struct ExportFields;

class PRNExport {
 public:
  // The variants (the export type codes map onto them in the dispatcher).
  static constexpr int32_t kStandard = 0;
  static constexpr int32_t kHdot = 1;
  static constexpr int32_t kConnDot = 2;
  static constexpr int32_t kFdot = 3;
  static constexpr int32_t kIndot = 4;

  // Results of WritePRNFile.
  static constexpr int kDone = 0;           // also when the range holds no interval with data
  static constexpr int kNoDirection = 1;    // nothing written
  static constexpr int kCannotCreate = -1;  // a file set could not be written; earlier sets stay
  static constexpr int kUnsupported = -2;   // a data type without a PRN form; nothing written
  static constexpr int kDoesNotFit = -3;    // the entry cannot be written in 90-byte records

  static constexpr int kRecordSize = 90;
  static constexpr int kMaxCounts = 15;          // count columns 13..87 of a record
  static constexpr int kMaxRecordCount = 99999;  // the five columns of the 01 record's count

  int32_t Variant = kStandard;
  RangeSelection* Range = nullptr;
  DeviceData* Study = nullptr;
  const ExportFields* Texts = nullptr;
  FilenameSelection* Files = nullptr;  // only its folder is used
  CustomReportsForm* CustomReports = nullptr;
  Exports* Out = nullptr;  // creates, lists and reports the files

  // Writes the files of one entry of the export range: data type 1 (volume), 4 (classes), 8 (speeds) or
  // 64 (All-In-One) of the directions in the lane mask (bit 0 lane 1, bit 1 lane 2; neither: lane 1,
  // and lane 2 when the layout has one).
  int WritePRNFile(int32_t dataType, int32_t directionFlags);
  // The reserved export type's operation: writes nothing.
  int WriteReserved() { return 0; }
};

}  // namespace lwb
