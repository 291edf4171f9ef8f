// The unattended run: connect, read, set the ID, download or clear a unit, or open a data file; then
// set up and process the study, save, export and print it, and end with the code of the first step
// that failed.
#include <filesystem>
#include <iostream>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "platform/Text.h"
#include "study/ClassificationScheme.h"
#include "study/DataFile.h"
#include "study/KMDateTime.h"

namespace fs = std::filesystem;

namespace lwb {

namespace {

// Lane masks carry lanes 1 to 4 in bits 0 to 3; this high bit marks the total (see
// BatchExportFiles).
constexpr uint32_t kTotalBit = 0x80000000u;
constexpr int32_t kTurningMovementModel = 1;

// Zero-fills the whole buffer, then copies at most size - 1 characters, so the result always ends
// in a zero and longer text is cut. For example, size 8 and "ABCDEFGHIJ" store "ABCDEFG". The size
// must be at least 1.
void CopyText(char* dest, size_t size, const std::string& text) {
  std::fill(dest, dest + size, '\0');
  std::copy_n(text.data(), std::min(text.size(), size - 1), dest);
}

// Strips spaces and tabs at both ends; an empty or all-blank string gives an empty one. For
// example, "  A1 \t" gives a = 2, b = 3 and substr(2, 2) = "A1".
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

// A result of 0 means success, as RunBatch reads it; any other value is the unit's or the
// command's code.
int LWBBase::ReadDeviceInfo() {
  return RunCommand(commandBlock_.readDeviceInfo);
}

// The trimmed ID, cut to fit the header field, is stored in configStudy before the command runs.
int LWBBase::WriteUnitId(const std::string& id) {
  CopyText(configStudy.Header.UnitId, sizeof configStudy.Header.UnitId, Trimmed(id));
  return RunCommand(commandBlock_.writeUnitId);
}

// The download study becomes current and is marked modified before the command runs. This also
// holds when the command fails, and its old content then stays. Only on success with a comm thread
// is it cleared and refilled from the unit's study.
int LWBBase::DownloadData() {
  currentStudy = &downloadStudy;
  downloadStudy.Modified = 1;
  const int result = RunCommand(commandBlock_.downloadData);
  if (result == 0 && commThread_) {
    downloadStudy.Clear();
    downloadStudy.TakeDownload(&commThread_->UnitStudy());
  }
  return result;
}

int LWBBase::ClearUnit() {
  return RunCommand(commandBlock_.resetUnit);
}

// When GetItem yields no entry, the study gets index -1 and no scheme. Otherwise both the list
// index and the entry's scheme and name are set.
void LWBBase::SetStudyScheme(DeviceData& study, int index) {
  const ClassificationSchemeExtended* entry = schemeList.GetItem(index);
  if (entry == nullptr) {
    // An empty list: the study is processed without a scheme.
    study.SchemeListIndex = -1;
    study.SetScheme(nullptr, "");
    return;
  }
  study.SchemeListIndex = index;
  study.SetScheme(&entry->Scheme, entry->GetName());
}

// The file study becomes current, and the data folder is taken from the path.
int LWBBase::OpenDataFile(const std::string& path) {
  currentStudy = &fileStudy;
  std::string folder = fs::path(path).parent_path().string();
  // A trailing slash is dropped unless the folder is just "/".
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  dataFolder = folder;

  fileStudy.Clear();
  const int loaded = fileStudy.LoadFromFile(path, &schemeList);
  // Load results 0, 1 and 2 count as loaded, and the function then returns 0. Any other result is
  // passed back before the ranges or scheme are touched.
  if (loaded != 0 && loaded != 1 && loaded != 2) return loaded;

  // The export and print ranges restart from the saved preferences for each opened file.
  exportRange.Reset();
  exportRange.SetFromExportSettings(preferences.ExportOptions);
  printRange.Reset();
  printRange.SetFromReportSettings(preferences.ReportOptions);
  schemeList.SetFolders(schemesFolder, defaultFolder);
  ReportSkippedSchemeFiles();

  // Scheme choice in order: the file's stored scheme if the list holds it with a matching
  // checksum; then the preferred ID; then the preferred name; then the first entry.
  int index = -1;
  if (fileStudy.LoadedScheme) {
    index = schemeList.FindScheme(fileStudy.LoadedScheme.get());
    if (index >= 0) {
      const ClassificationSchemeExtended* entry = schemeList.GetItem(index);
      if (entry == nullptr ||
          entry->Scheme.Checksum != ClassificationScheme::ComputeChecksum(entry->Scheme))
        index = -1;
    }
    // Any other negative result is folded into -1, so the fallbacks below still run.
    if (index < -1) index = -1;
  }
  if (index == -1) index = schemeList.FindById(static_cast<uint32_t>(preferences.SchemeID));
  if (index == -1) index = schemeList.FindByName(preferences.SchemeName);
  if (index == -1) index = 0;
  if (schemeList.GetItem(index) == nullptr) {
    // No scheme in the list: the study keeps the scheme stored in its file (none for some files).
    fileStudy.SchemeListIndex = -1;
    return 0;
  }
  SetStudyScheme(fileStudy, index);
  return 0;
}

// Rewrites the export file list; indexes run from 1 and entries GetFile rejects are skipped. Only
// export types 0 and 8 get lane numbers; other types keep each file's own mask.
FilenameSelection LWBBase::BatchExportFiles(const FilenameSelection& files, int32_t exportType) {
  FilenameSelection out;
  out.SetFolder(files.GetFolder());
  const bool laneNumbers = exportType == 0 || exportType == 8;  // CSV and WSDOT files
  for (uint32_t i = 1; i <= files.GetCount(); ++i) {
    std::string name;
    int32_t type = 0, mask = 0;
    if (files.GetFile(i, name, type, mask) != FilenameSelection::kOk) continue;
    if (!laneNumbers) {
      out.AddFile(name, type, mask);
      continue;
    }
    // Types other than 4 and 8 get mask 0.
    if (type != 4 && type != 8) {
      // One table of every selected column; the range's lane mask chooses the columns.
      out.AddFile(name, type, 0);
      continue;
    }
    // Class and speed tables: one file per lane and one for the total.
    std::vector<std::pair<int32_t, std::string>> lanes;
    for (int k = 0; k < 4; ++k)
      if (static_cast<uint32_t>(mask) & (1u << k)) lanes.push_back({k + 1, "-lane" + std::to_string(k + 1)});
    if (static_cast<uint32_t>(mask) & kTotalBit) lanes.push_back({5, "-total"});
    // A single lane keeps the given name and takes that lane's number.
    if (lanes.size() == 1) {
      out.AddFile(name, type, lanes[0].first);
      continue;
    }
    const fs::path p(name);
    for (const auto& [lane, suffix] : lanes)
      out.AddFile(p.stem().string() + suffix + p.extension().string(), type, lane);
  }
  return out;
}

int LWBBase::RunBatch() {
  CommandLineParameters& cl = commandLineParameters;
  if (cl.helpGiven) {
    std::cout << "Larkspur Workbook " << versionText << (isBeta ? " (pre-release)" : "") << "\n\n"
              << CommandLineParameters::UsageText() << std::flush;
    return kBatchOk;
  }
  int code = kBatchOk;
  // Only the first failure sets the code and is printed; later calls return at once, so later
  // errors are not shown. Notes are always printed.
  auto fail = [&code](int c, const std::string& step, const std::string& message) {
    if (code != kBatchOk) return;
    code = c;
    std::cerr << "larkspur-workbook: " << step << " failed: " << message << std::endl;
  };
  auto note = [](const std::string& message) { std::cerr << "larkspur-workbook: " << message << std::endl; };

  if (!cl.ErrorText().empty()) {
    fail(kBatchNothingToDo, "command line", cl.ErrorText());
    return code;
  }

  // Applies the command-line settings to the study, then processes it. A processing failure is
  // only noted (and not at all when the caller has explained the empty study), so the run goes on.
  auto setUpStudy = [&](DeviceData& study, bool emptyExplained) {
    std::string error;
    if (!cl.Apply(study.Settings, study.Processing, study.Layout, preferences.DwellCalcSpacing, &error)) {
      fail(kBatchNothingToDo, "command line", error);
      return false;
    }
    if (study.ProcessData(false, nullptr) != 0 && !emptyExplained)
      note("the study's memory cannot be decoded; it holds no data.");
    return true;
  };
  auto schemeByName = [&](const std::string& name) {
    int index = schemeList.FindByName(name);
    if (index == -1)
      note("no classification scheme is named \"" + platform::Cp1252ToUtf8(name) + "\"; the first of the list is used.");
    return index;
  };
  // No scheme found (-1) falls back to the first entry. SetStudyScheme handles an empty list.
  auto pickScheme = [&](DeviceData& study, int index) {
    if (index == -1) index = 0;
    if (schemeList.GetItem(index) == nullptr) note("there is no classification scheme; the study is processed without one.");
    SetStudyScheme(study, index);
  };

  bool connected = false;
  bool haveStudy = false;
  bool downloaded = false;
  if (cl.connectGiven) {
    if (Connect(cl.port) != 0) {
      fail(kBatchNoPort, "connect",
           cl.port == 0 ? std::string("no unit answered on any serial port.")
                        : portList_.DisplayName(cl.port) + " cannot be opened or no unit answered on it.");
      return code;
    }
    connected = true;
    const int info = ReadDeviceInfo();
    if (info != 0) fail(kBatchDeviceInfoFailed, "read device information", "the unit answered with code " + std::to_string(info) + ".");
    // The firmware check needs the comm thread's copy of the unit, which only a successful read is
    // trusted to have filled.
    if (code == kBatchOk && commThread_) {
      const DeviceData& unit = commThread_->UnitStudy();
      if ((unit.Header.ModelNumber == 3 || unit.Header.ModelNumber == 5) && unit.Header.FirmwareVersion < 200025)
        fail(kBatchFirmwareTooOld, "read device information",
             "the " + unit.ModelName() + " has firmware " + unit.FirmwareText() +
                 "; batch runs need firmware 2.25 or newer.");
    }
    if (code == kBatchOk && cl.idGiven) {
      const int r = WriteUnitId(cl.newUnitId);
      if (r != 0) fail(kBatchWriteIdFailed, "write unit ID", "the unit answered with code " + std::to_string(r) + ".");
    }
    // A download takes precedence over clearing here: with both given, clearing waits until the
    // end, after save and export.
    if (code == kBatchOk && cl.downloadGiven) {
      const int r = DownloadData();
      if (r != 0) {
        fail(kBatchDownloadFailed, "download",
             r == 121 ? std::string("the unit is locked by a password; unlock it in the desktop program.")
                      : "the download ended with code " + std::to_string(r) + ".");
      } else {
        downloaded = true;
        DeviceData& study = downloadStudy;
        // A scheme named on the command line wins. Otherwise the preferred ID, then the preferred
        // name, is used, as in OpenDataFile.
        pickScheme(study, !cl.schemeName.empty() ? schemeByName(cl.schemeName)
                                                 : [&] {
                                                     int i = schemeList.FindById(static_cast<uint32_t>(preferences.SchemeID));
                                                     if (i == -1) i = schemeList.FindByName(preferences.SchemeName);
                                                     return i;
                                                   }());
        // The hose count must come from the channel count before the preset is built and the
        // spacing set.
        study.Layout.SetHoseCount(study.Status.ChannelCount);
        study.Layout.BuildPreset(2, 1, 2, 0);
        study.Layout.SetHoseSpacing(true, preferences.HoseSpacingCM);
        haveStudy = setUpStudy(study, false);
      }
    } else if (code == kBatchOk && cl.clearGiven) {
      const int r = ClearUnit();
      if (r != 0) fail(kBatchClearFailed, "clear unit", "the unit answered with code " + std::to_string(r) + ".");
    }
  } else if (cl.openGiven) {
    const int r = OpenDataFile(cl.openFile);
    if (r != 0) {
      fail(kBatchOpenFailed, "open", "\"" + cl.openFile + "\" cannot be read (code " + std::to_string(r) + ").");
      return code;
    }
    // A named scheme is applied only when the list has entries. Otherwise a note says which
    // scheme, if any, the study keeps.
    if (!cl.schemeName.empty() && schemeList.GetCount() > 0)
      pickScheme(fileStudy, schemeByName(cl.schemeName));
    else if (!cl.schemeName.empty() || !fileStudy.LoadedScheme)
      note(fileStudy.LoadedScheme ? "there is no classification scheme; the study keeps the one stored in its file."
                                  : "there is no classification scheme; the study is processed without one.");
    // For another maker's file the note already explains the empty study, so setUpStudy does not
    // add its decode note.
    const bool otherMakers = datafile::IsOtherMakersFile(cl.openFile);
    if (otherMakers)
      note("\"" + cl.openFile +
           "\" is another maker's data file: it is recognised by its name, but nothing is read from it; "
           "the study is empty.");
    haveStudy = setUpStudy(fileStudy, otherMakers);
  } else {
    fail(kBatchNothingToDo, "command line", "give /C to work with a unit or /O to open a data file (see /help).");
    return code;
  }

  // A connect run without a download has no study: it ends after the unit steps.
  bool saved = false;
  bool exported = false;
  // currentStudy was set by DownloadData or OpenDataFile.
  if (haveStudy && currentStudy != nullptr) {
    DeviceData& study = *currentStudy;
    if (code == kBatchOk && cl.saveGiven) {
      const int r = study.SaveToFile(cl.saveFile);
      if (r != 0)
        fail(kBatchSaveFailed, "save", "\"" + cl.saveFile + "\" could not be written (code " + std::to_string(r) + ").");
      else
        saved = true;
    }
    // The forms are created even after a save failure; they are destroyed at the end under the
    // same haveStudy condition.
    if (batchOutputs_) batchOutputs_->CreateReportForms();
    if (code == kBatchOk) {
      exportRange = cl.exportRange;
      printRange = cl.printRange;
      // Whole days, from midnight of the first to 23:59 of the last.
      KMDateTime start = DeviceDateToDateTime(study.Status.StudyStart);
      KMDateTime stop = start;
      if (const BINNED_DATA* newest = study.MinuteBins.Newest()) {
        stop = newest->Start;
        // The max calls keep a negative count at 0 and a zero interval at 1 minute.
        stop.AddMinutes(static_cast<uint64_t>(std::max(0, newest->EmptyIntervalsAfter)) *
                        static_cast<uint64_t>(std::max(1, study.MinuteBinInterval)));
      }
      start = start.StartOfDay();
      stop.AddDays(1);
      stop = stop.StartOfDay();
      exportRange.Start = start;
      exportRange.NumDays = static_cast<int32_t>(stop.WholeDaysBetween(start));
      stop.SubtractMinutes(1);
      exportRange.Stop = stop;
      exportRange.SelectByDays = 1;
      printRange.Start = exportRange.Start;
      printRange.Stop = exportRange.Stop;
      printRange.NumDays = exportRange.NumDays;
      printRange.SelectByDays = 1;
    }
    // Only the unit's download of a turning-movement counter is kept; its counts are not processed.
    if (code == kBatchOk && (cl.exportGiven || cl.printGiven) && study.Header.ModelNumber == kTurningMovementModel)
      note("the study comes from a turning-movement counter, whose counts are not processed yet: "
           "its exports and reports hold no counts.");
    if (code == kBatchOk && cl.exportGiven) {
      std::string error;
      FilenameSelection files = BatchExportFiles(cl.exportFiles, exportRange.ExportType);
      int r = -1;
      // The checks run in order: no file given, then no file left after the per-lane split, then
      // no outputs. In each of these cases r stays -1, so the message is reported.
      if (cl.exportFiles.GetCount() == 0)
        error = "no output file was given (/EF).";
      else if (files.GetCount() == 0)
        error = "a class or speed table is written per lane: choose its lanes with /L (see /help).";
      else if (!batchOutputs_)
        error = "exports are not available.";
      else
        r = batchOutputs_->Export(study, files, cl.exportFields, &error);
      if (r != 0)
        fail(kBatchExportFailed, "export", error.empty() ? "code " + std::to_string(r) + "." : error);
      else
        exported = true;
    }
    if (code == kBatchOk && cl.printGiven) {
      std::string error;
      const int r = batchOutputs_ ? batchOutputs_->Print(study, &error) : -1;
      if (r != 0) fail(kBatchPrintFailed, "print", error.empty() ? "printing is not available." : error);
    }
  }

  // Clearing after a download only when the data is kept in a file: else it would be lost.
  if (code == kBatchOk && connected && downloaded && cl.clearGiven) {
    if (!saved && !exported) {
      fail(kBatchClearFailed, "clear unit",
           "the unit is not cleared: the downloaded data was neither saved (/S) nor exported and would be lost.");
    } else {
      const int r = ClearUnit();
      if (r != 0) fail(kBatchClearFailed, "clear unit", "the unit answered with code " + std::to_string(r) + ".");
    }
  }
  // A failed disconnect is reported only when no step failed before, because fail keeps the first
  // code.
  if (connected && Disconnect() != 0) fail(kBatchDeviceInfoFailed, "disconnect", "the connection could not be closed.");
  if (batchOutputs_ && haveStudy) batchOutputs_->DestroyReportForms();
  return code;
}

}  // namespace lwb
