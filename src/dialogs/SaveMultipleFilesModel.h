// What the save-multiple-files dialog lists and what its Save accepts, as plain functions the tests
// call. Names and folders are UTF-8 path texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/KMDateTime.h"

namespace lwb {

class DeviceData;
class RangeSelection;

namespace savefiles {

// One output file: the text of the "Type" column, its data type (report-type bit) and file lane (1..4 a
// lane, 5 the total, 0 not split by lane).
struct FileRow {
  std::string TypeText;
  int32_t DataType = 0;
  int32_t FileLane = 0;
};

struct FileList {
  std::array<std::string, 5> LaneNames;  // lanes 1..4 of the layout, then "Total"
  std::vector<std::string> BaseNames;    // the date-time entry, then location, comments, unit ID, serial
  std::vector<FileRow> Rows;
};

// The rows, lane names and base-name list of an export run, with `now` for the date-time entry.
FileList FillFilenameRows(const DeviceData& study, const RangeSelection& range, const KMDateTime& now);

// "-EB", "-WB", "-NB", "-SB" for the usual direction names, else "-" and the lane text.
std::string DirectionCode(const std::string& laneText);
// The name suffix of a row: data type suffixes for CSV, direction codes of class and speed files for
// WSDOT.
std::string RowSuffix(const FileRow& row, const std::array<std::string, 5>& laneNames, bool csvSuffixes);

// The base name as the names are built from it: trimmed and made usable inside a file name.
std::string CleanBase(std::string_view text);
// Rebuilds the names after the base changed. An empty base empties every name and gives false (Save is
// then disabled). A name that begins with the previous base keeps what follows it; an empty name gets
// the row's suffix; any other name is put after the base. `previousBase` becomes the base.
bool RebuildNames(std::vector<std::string>& names, const std::vector<FileRow>& rows,
                  const std::array<std::string, 5>& laneNames, bool csvSuffixes, std::string_view baseText,
                  std::string& previousBase);

// A name typed into the grid: trimmed, the first ".csv" removed, made usable inside a file name; nothing
// when it ends up empty.
std::optional<std::string> CleanTypedName(std::string_view text);

// The extension the export command puts after a row's name: "csv" for every CSV file; for WSDOT files
// the extension of the data type ("vol", "cls", "spd", ...).
std::string FileExtension(int32_t dataType, bool csvSuffixes);

// What Save checks: the folder must be an existing folder, every name a usable file name, and no two
// rows may name the same file (the name with its row's extension, when `rows` are given). On refusal
// `Caption` and `Message` say why.
struct SaveCheck {
  bool Accepted = false;
  std::string Caption;
  std::string Message;
  std::string Folder;              // trimmed
  std::vector<std::string> Names;  // cleaned
};
SaveCheck CheckSave(std::string_view folderText, const std::vector<std::string>& names,
                    const std::vector<FileRow>& rows = {}, bool csvSuffixes = true);

}  // namespace savefiles
}  // namespace lwb
