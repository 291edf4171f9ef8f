/*
 * Builds the rows, lane names and base-name choices of the multiple-file export from a study and
 * its range selection. It then turns a base name plus each row's suffix into file names and checks
 * them before saving. FillFilenameRows runs once per export. RebuildNames runs on each base change
 * and carries the last base in previousBase, so names the user edited keep their own ending.
 * CheckSave gives the final cleaned names and folder.
 */
#include "dialogs/SaveMultipleFilesModel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "filenameformat/CustomFilenameFormat.h"
#include "platform/Text.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb::savefiles {

namespace {

// Strips every byte up to 32 (space and control characters) from both ends. Bytes above 127 count
// as text, so UTF-8 letters at the ends are kept.
std::string_view Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Record fields are fixed-size and need not end in NUL, so the text stops at the first NUL or at
// the field size, whichever comes first.
std::string FromRecord(const char* text, size_t size) {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return platform::Cp1252ToUtf8(std::string_view(text, n));
}

}  // namespace

FileList FillFilenameRows(const DeviceData& study, const RangeSelection& range, const KMDateTime& now) {
  FileList out;
  for (int i = 0; i < 4; ++i)
    out.LaneNames[static_cast<size_t>(i)] = platform::Cp1252ToUtf8(study.Layout.Lanes[i].GetName());
  out.LaneNames[4] = "Total";

  uint16_t y;
  uint8_t mo, d, h, mi;
  now.DecodeDateTime(&y, &mo, &d, &h, &mi);
  char stamp[32];
  // The date-time base name is year-month-day, an underscore, then hour and minute, each
  // zero-padded. It is always the first base-name choice; the record texts follow only when they
  // are not empty.
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u_%02u%02u", y, mo, d, h, mi);
  out.BaseNames.push_back(stamp);
  for (std::string text : {FromRecord(study.Settings.Location, sizeof study.Settings.Location),
                           FromRecord(study.Settings.Comments, sizeof study.Settings.Comments),
                           FromRecord(study.Header.UnitId, sizeof study.Header.UnitId),
                           FromRecord(study.Header.SerialNumber, sizeof study.Header.SerialNumber)})
    if (!text.empty()) out.BaseNames.push_back(text);

  bool classLanes[5] = {}, speedLanes[5] = {};
  // A negative count gives no rows, and a count above kMaxListEntries is cut to it.
  const int32_t entries = std::clamp<int32_t>(range.NumEntries, 0, kMaxListEntries);
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t type = range.EntryType[static_cast<size_t>(e)];
    const uint32_t mask = static_cast<uint32_t>(range.EntryLanes[static_cast<size_t>(e)]);
    switch (type) {
      case 1:
        out.Rows.push_back({"Volume", type, 0});
        break;
      case 2:
        out.Rows.push_back({"Axle Volume", type, 0});
        break;
      case 16:
        out.Rows.push_back({"Vehicle List", type, 0});
        break;
      case 32:
        out.Rows.push_back({"Hose Hit List", type, 0});
        break;
      case 64:
        out.Rows.push_back({"All-In-One", type, 0});
        break;
      // Class and speed entries give one row per lane in the mask: bits 0 to 3 are lanes 1 to 4
      // and bit 31 is the total. For mask 0x80000005 the rows are lanes 1 and 3 and "Total", with
      // FileLane 1, 3 and 5.
      case 4:
      case 8: {
        bool* set = type == 4 ? classLanes : speedLanes;
        for (int k = 0; k < 4; ++k)
          if (mask & (1u << k)) set[k] = true;
        if (mask & 0x80000000u) set[4] = true;
        const std::string prefix = type == 4 ? "Classes, " : "Speeds, ";
        for (int k = 0; k < 5; ++k)
          if (set[k]) out.Rows.push_back({prefix + out.LaneNames[static_cast<size_t>(k)], type, k + 1});
        break;
      }
      // Any other type, such as 128, 256 or 512, gets no row here.
      default:
        break;
    }
  }
  return out;
}

std::string DirectionCode(const std::string& laneText) {
  if (laneText == "Eastbound" || laneText == "East Bound") return "-EB";
  if (laneText == "Westbound" || laneText == "West Bound") return "-WB";
  if (laneText == "Northbound" || laneText == "North Bound") return "-NB";
  if (laneText == "Southbound" || laneText == "South Bound") return "-SB";
  return "-" + laneText;
}

std::string RowSuffix(const FileRow& row, const std::array<std::string, 5>& laneNames, bool csvSuffixes) {
  // FileLane 0, used by the rows not split by lane, gives an empty lane text.
  const std::string lane = row.FileLane >= 1 && row.FileLane <= 5
                               ? laneNames[static_cast<size_t>(row.FileLane - 1)]
                               : std::string();
  // WSDOT names carry only a direction code, and only for class and speed rows. Lane text
  // "Northbound" gives "-NB" there, while in CSV a class row on it gives "-Northbound-CLS".
  if (!csvSuffixes) return row.DataType == 4 || row.DataType == 8 ? DirectionCode(lane) : std::string();
  switch (row.DataType) {
    case 1:
      return "-VOL";
    case 2:
      return "-VOLAXL";
    case 4:
      return "-" + lane + "-CLS";
    case 8:
      return "-" + lane + "-SPD";
    case 16:
      return "-TIMVEH";
    case 32:
      return "-TIMAXL";
    case 64:
      return "-ALL";
    case 128:
      return "-GAP";
    case 256:
      return "-WEEK";
    case 512:
      return "-SPEED";
    default:
      return {};
  }
}

std::string CleanBase(std::string_view text) {
  return CustomFilenameFormat::CleanValue(Trimmed(text));
}

bool RebuildNames(std::vector<std::string>& names, const std::vector<FileRow>& rows,
                  const std::array<std::string, 5>& laneNames, bool csvSuffixes, std::string_view baseText,
                  std::string& previousBase) {
  // names keeps one entry per row; new rows start empty and so get base plus suffix below.
  names.resize(rows.size());
  const std::string base = CleanBase(baseText);
  bool ok = true;
  if (base.empty()) {
    for (std::string& n : names) n.clear();
    ok = false;
  } else {
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string& n = names[i];
      if (n.empty())
        n = base + CustomFilenameFormat::CleanValue(RowSuffix(rows[i], laneNames, csvSuffixes));
      else if (!previousBase.empty() && n.compare(0, previousBase.size(), previousBase) == 0)
        n = base + n.substr(previousBase.size());
      else
        n = base + n;
    }
  }
  // Stored even when empty. After an empty base every name is empty, so the next non-empty base
  // rebuilds all names from the row suffixes.
  previousBase = base;
  return ok;
}

std::optional<std::string> CleanTypedName(std::string_view text) {
  std::string name(Trimmed(text));
  // Only the first ".csv" is removed, so " North.csv " becomes "North" before cleaning.
  const size_t ext = name.find(".csv");
  if (ext != std::string::npos) name.erase(ext, 4);
  name = CustomFilenameFormat::CleanValue(name);
  if (name.empty()) return std::nullopt;
  return name;
}

std::string FileExtension(int32_t dataType, bool csvSuffixes) {
  // CSV mode ignores the data type; for WSDOT an unknown type gives an empty extension.
  if (csvSuffixes) return "csv";
  switch (dataType) {
    case 1:
      return "vol";
    case 2:
      return "axl";
    case 4:
      return "cls";
    case 8:
      return "spd";
    case 16:
      return "tsv";
    case 32:
      return "tsh";
    case 64:
      return "all";
    case 128:
      return "gap";
    case 256:
      return "wk";
    case 512:
      return "spe";
    default:
      return {};
  }
}

SaveCheck CheckSave(std::string_view folderText, const std::vector<std::string>& names,
                    const std::vector<FileRow>& rows, bool csvSuffixes) {
  SaveCheck check;
  check.Caption = "Multiple File Export...";
  check.Folder = std::string(Trimmed(folderText));
  std::error_code ec;
  // The error_code form of is_directory reports a bad path by returning false instead of throwing.
  if (check.Folder.empty() || !std::filesystem::is_directory(check.Folder, ec)) {
    check.Message =
        "The folder \"" + check.Folder + "\" does not exist.  Choose a folder to save the files in.";
    return check;
  }
  // Two rows collide when their files do: the same name with the same extension.
  auto fileOf = [&](size_t i) {
    return i < rows.size() ? check.Names[i] + "." + FileExtension(rows[i].DataType, csvSuffixes)
                           : check.Names[i];
  };
  std::map<std::string, int> uses;
  for (const std::string& raw : names) {
    const std::string name = CustomFilenameFormat::CleanValue(Trimmed(raw));
    // The first unusable name stops the check; later names are not looked at.
    if (!CustomFilenameFormat::IsSafeFileName(name)) {
      check.Message = "\"" + raw + "\" cannot be used as a file name.";
      return check;
    }
    // The name is pushed before it is counted because fileOf reads it from check.Names.
    check.Names.push_back(name);
    ++uses[fileOf(check.Names.size() - 1)];
  }
  std::string twice;
  for (size_t i = 0; i < check.Names.size(); ++i)
    if (uses[fileOf(i)] > 1) {
      twice += check.Names[i] + "\n";
      // Zeroing after the first listing keeps later rows with the same file out of the list, so
      // each colliding file appears once.
      uses[fileOf(i)] = 0;  // listed once
    }
  if (!twice.empty()) {
    check.Message = "These file names are given to more than one file:\n" + twice +
                    "Change the names so that every file has its own.";
    return check;
  }
  check.Accepted = true;
  return check;
}

}  // namespace lwb::savefiles
