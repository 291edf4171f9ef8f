/*
 * Fills a print or export range selection from defaults or from the report and export settings,
 * and keeps the folder and file list of one export run. RangeSelection resets and copies field by
 * field, and its two Set methods overwrite only the fields the settings carry, with the entry
 * count clamped to the entry arrays. FilenameSelection holds entries in the order AddFile gave
 * them, counted from 1. GetFullPath works through GetFile, which works through GetNode, so every
 * lookup shares the same index checks and result codes.
 */
#include "study/RangeSelection.h"

#include <algorithm>

namespace lwb {

namespace {

// The entry arrays hold 256 entries; a count from a settings record never reaches past them.
int32_t EntryCount(int32_t count) {
  // For example, -3 gives 0 and 300 gives kMaxListEntries, so NumEntries never points past
  // EntryType or EntryLanes.
  return std::clamp<int32_t>(count, 0, kMaxListEntries);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// RangeSelection

RangeSelection::RangeSelection() {
  // Reset sets the template's tags as well, which the member initialisers alone do not.
  Reset();
}

// Assignment copies through Assign, which names every field. A field added to the class has to be
// added there too, or assignment keeps the old value while the defaulted copy constructor copies
// it.
RangeSelection& RangeSelection::operator=(const RangeSelection& other) {
  if (this != &other) Assign(other);
  return *this;
}

void RangeSelection::Assign(const RangeSelection& other) {
  if (this == &other) return;
  Valid = other.Valid;
  Start = other.Start;
  Stop = other.Stop;
  SelectByDays = other.SelectByDays;
  NumDays = other.NumDays;
  Interval = other.Interval;
  NumEntries = other.NumEntries;
  EntryType = other.EntryType;
  EntryLanes = other.EntryLanes;
  ExportType = other.ExportType;
  TimestampFormat = other.TimestampFormat;
  SplitByDay = other.SplitByDay;
  FilenameFormat = other.FilenameFormat;
  WeekStart = other.WeekStart;
  RunProgram = other.RunProgram;
  RunForEachFile = other.RunForEachFile;
  Program = other.Program;
  ProgramParameters = other.ProgramParameters;
  ShowAADT = other.ShowAADT;
  AADTFactor = other.AADTFactor;
  ShowComments = other.ShowComments;
  HideFilePath = other.HideFilePath;
  Reserved1 = other.Reserved1;
  ADTMethod = other.ADTMethod;
  Reserved2 = other.Reserved2;
  ReservedText = other.ReservedText;
}

void RangeSelection::Reset() {
  Valid = 0;
  Start = KMDateTime();
  Stop = KMDateTime();
  SelectByDays = 0;
  NumDays = 0;
  Interval = 60;
  NumEntries = 0;
  EntryType.fill(0);
  EntryLanes.fill(0);
  ExportType = 0;
  TimestampFormat = 0;
  SplitByDay = 0;
  FilenameFormat.InitTags();
  WeekStart = 0;
  RunProgram = 0;
  RunForEachFile = 0;
  Program.clear();
  ProgramParameters.clear();
  ShowAADT = 0;
  AADTFactor = 0.0f;
  ShowComments = 0;
  HideFilePath = 0;
  Reserved1.fill(0);
  ADTMethod = 0;
  Reserved2 = 0;
  for (auto& t : ReservedText) t.clear();
}

void RangeSelection::SetFromReportSettings(const ReportSettings& settings) {
  Interval = settings.Interval;
  // Only the count is clamped; both entry arrays are copied whole.
  NumEntries = EntryCount(settings.NumReports);
  WeekStart = settings.WeekStart;
  EntryType = settings.ReportSelection;
  EntryLanes = settings.LaneSelection;
}

void RangeSelection::SetFromExportSettings(const ExportSettings& settings) {
  Interval = settings.Interval;
  NumEntries = EntryCount(settings.NumExports);
  EntryType = settings.ExportSelection;
  EntryLanes = settings.LaneSelection;
  // The settings' flags become 0 or 1 for the byte fields.
  SplitByDay = settings.PRNSplitByDay ? 1 : 0;
  TimestampFormat = settings.TimestampFormat;
  ExportType = settings.ExportType;
  if (settings.PRNFileFormat == CustomFilenameFormat::kCustomPreset)
    FilenameFormat = settings.CustomFilenameFormat;
  else
    FilenameFormat.SetPresetFormat(settings.PRNFileFormat, settings.CustomText);
  RunProgram = settings.RunProgramAfterExport ? 1 : 0;
  RunForEachFile = settings.RunProgramAfterEachFile ? 1 : 0;
  Program = settings.ProgramToRun;
  ProgramParameters = settings.ProgramParameters;
}

// ---------------------------------------------------------------------------------------------------
// FilenameSelection

void FilenameSelection::Clear() {
  folder_.clear();
  nodes_.clear();
  // count_ is kept beside the vector; AddFile raises both and Clear resets both.
  count_ = 0;
}

void FilenameSelection::SetFolder(const std::string& folder) {
  folder_ = folder;
  // A lone "/" is kept as the root folder. Only one slash is removed, so "a//" becomes "a/".
  if (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

void FilenameSelection::AddFile(const std::string& fileName, int32_t dataType, int32_t laneMask) {
  nodes_.emplace_back(fileName, dataType, laneMask);
  ++count_;
}

int FilenameSelection::GetNode(uint32_t index, FilenameNode& node) const {
  // A bad index is reported before an ended list; kListEnded comes only when count_ and the vector
  // disagree.
  if (index == 0 || index > count_) return kBadIndex;
  if (index > nodes_.size()) return kListEnded;
  node.Assign(nodes_[index - 1]);
  return kOk;
}

int FilenameSelection::GetFile(uint32_t index, std::string& fileName, int32_t& dataType,
                               int32_t& laneMask) const {
  FilenameNode node;
  const int result = GetNode(index, node);
  if (result != kOk) return result;
  fileName = node.FileName;
  dataType = node.DataType;
  laneMask = node.LaneMask;
  return kOk;
}

int FilenameSelection::GetFullPath(uint32_t index, std::string& path, int32_t& dataType,
                                   int32_t& laneMask) const {
  std::string name;
  int32_t type = 0, lanes = 0;
  // The entry goes into locals first, so the caller's outputs stay untouched on every failure, an
  // unsafe name included.
  const int result = GetFile(index, name, type, lanes);
  if (result != kOk) return result;
  if (!CustomFilenameFormat::IsSafeFileName(name)) return kUnsafeName;
  // One '/' is always inserted; SetFolder's trimming keeps it from doubling after a folder stored
  // with one trailing slash.
  path = folder_ + "/" + name;
  dataType = type;
  laneMask = lanes;
  return kOk;
}

}  // namespace lwb
