/*
 * Writes the WSDOT count files from the models of the daily reports form. ExportWSDOTFiles builds
 * those models once, for axle volumes on the run's interval, then passes each file entry to
 * WriteWSDOTFile, which writes a header line of seven four-character groups followed by either
 * volume lines of twelve counts or one line per class or speed row. Count clamps each value to
 * four digits and tallies the clamped ones in clamped_, reported as one warning per file, while
 * Two clamps the two-digit header fields and warns for each. The volume walk switches the form's
 * Continuous flag off and sets it back to 1 on each way out.
 */
#include "export/WsdotExport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "export/ExportSteps.h"
#include "export/Exports.h"
#include "reports/DailyReportsForm.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

using Form = TAutomaticCounterReportsForm;

constexpr const char* kLineEnd = "\r\n";

// A "Count" cell as a whole number; a cell without data ("-") or any other text is 0.
long CellCount(const Form& form, void (Form::*getValue)(const std::string&, ReportValue&) const) {
  // Takes a whole number directly; any other value is parsed as text and counts only when all of
  // it is digits, so "-", "" or "12a" give 0.
  ReportValue value;
  (form.*getValue)("Count", value);
  if (const int32_t* n = std::get_if<int32_t>(&value)) return *n;
  const std::string text = ReportValueText(value);
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return (end && *end == '\0' && !text.empty()) ? n : 0;
}

// The site code: the location trimmed of blanks, its first six characters, or padded on the left with
// "0" to six.
std::string SiteCode(const DeviceData& study) {
  // Example: "  AB12 " trims to "AB12" and becomes "00AB12"; "Main Street" becomes "Main S"; an
  // empty location gives "000000".
  std::string text = csv::FieldText(study.Settings.Location, 127);
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  text = text.substr(b, e - b);
  if (text.size() > 6) return text.substr(0, 6);
  return std::string(6 - text.size(), '0') + text;
}

}  // namespace

// Example: 7 gives "0007", and 12345 gives "9999" plus one more clamped count; a negative value is
// written as "0000" without being counted.
std::string WSDOTExport::Count(long value) {
  if (value > 9999) {
    ++clamped_;
    value = 9999;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04ld", std::max(value, 0L));
  return buf;
}

// Example: an interval of 120 is written as "99" with a warning, and -1 as "00".
std::string WSDOTExport::Two(long value, const char* what) {
  if (value > 99 || value < 0) {
    if (Out)
      Out->Warn(std::string("The WSDOT header holds two digits for the ") + what + "; " +
                std::to_string(value) + " was written as " + (value < 0 ? "00." : "99."));
    value = std::clamp(value, 0L, 99L);
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02ld", value);
  return buf;
}

std::string WSDOTExport::Header(const char* recordType, long columns, long valuesPerColumn) {
  const KMDateTime& start = Range->Start;
  uint16_t y = 0;
  uint8_t mo = 0, d = 0, h = 0, mi = 0, se = 0;
  start.DecodeDateTime(&y, &mo, &d, &h, &mi, &se);
  char dateTime[40];
  // Time before date: hour, minute, second, day, month and the year's last two digits, two digits
  // each.
  std::snprintf(dateTime, sizeof dateTime, "%02d%02d%02d%02d%02d%02d", h, mi, se, d, mo, y % 100);
  // Site 6, date and time 12, then five two-character fields: 28 characters in all when recordType
  // has two, which the loop below cuts into seven groups of four.
  const std::string chars = SiteCode(*Study) + dateTime + "00" + Two(Range->Interval, "interval") +
                            Two(columns, "number of columns") + recordType +
                            Two(valuesPerColumn, "number of values per column");
  std::string line = "  ";
  for (size_t g = 0; g < 7; ++g) line += chars.substr(g * 4, 4) + " ";
  return line + kLineEnd;
}

int WSDOTExport::WriteWSDOTFile(int32_t dataType, int32_t fileLane) {
  if (!File || !Study || !Range || !DailyReports) return kNoTable;
  Form& form = *DailyReports;
  // Reset per call so the warning at the end counts this file only.
  clamped_ = 0;
  int result = kWritten;

  if (dataType == 1) {
    // The walk visits the rows without data, which count as 0.
    form.Continuous = 0;
    form.frxReportVolumeBeginDoc();
    form.frxUserDataSetVolumePageFirst();
    const PAGE_LLIST* page = form.VolumeData.CurrentPage;
    const int columns = page ? page->NumColumns : 0;
    // Continuous is put back to the 1 that ExportWSDOTFiles set, on this exit as at the end.
    if (columns == 0) {
      form.Continuous = 1;
      return kUnsupported;
    }
    File->Write(Header("14", columns, 1));
    // Axle counts are halved into axle pairs; vehicle counts are written as they are. The volume model
    // counts axles whenever it was built with the axle-volume flag, whatever the entry's type.
    const bool axles = form.VolumeData.AxleVolume != 0;
    std::vector<long> values;
    std::vector<bool> pastData;
    for (; !form.VolumePageEOF(); form.frxUserDataSetVolumePageNext()) {
      for (form.frxUserDataSetVolumeFirst(); !form.VolumeDataEOF(); form.frxUserDataSetVolumeNext()) {
        const long n = CellCount(form, &Form::frxUserDataSetVolumeGetValue);
        // Integer halving: 7 axles give 3 pairs.
        values.push_back(axles ? n / 2 : n);
        // Kept beside each value so the trailing rows past the data can be dropped below.
        pastData.push_back(form.VolumeData.CurrentRow->NoData != 0);
      }
    }
    form.frxReportVolumeEndDoc();
    // The model's last row may lie past the end of the study's data (the interval in which the data
    // ended without reaching it); it is no interval of the count.
    while (!pastData.empty() && pastData.back()) {
      pastData.pop_back();
      values.pop_back();
    }
    std::string line;
    int inLine = 0;
    // Twelve counts per line, blank-separated; 30 values give two full lines and a third of 6
    // counts padded with six " 0000".
    for (long v : values) {
      line += (inLine ? " " : "") + Count(v);
      if (++inLine == 12) {
        File->Write(line + kLineEnd);
        line.clear();
        inLine = 0;
      }
    }
    if (inLine > 0) {
      for (; inLine < 12; ++inLine) line += " 0000";
      File->Write(line + kLineEnd);
    }
    form.Continuous = 1;
  } else if (dataType == 8 || dataType == 4) {
    const bool speed = dataType == 8;
    ReportData& model = speed ? form.SpeedData : form.ClassData;
    auto pageFirst = speed ? &Form::frxUserDataSetSpeedPageFirst : &Form::frxUserDataSetClassPageFirst;
    auto pageNext = speed ? &Form::frxUserDataSetSpeedPageNext : &Form::frxUserDataSetClassPageNext;
    auto pageEof = speed ? &Form::SpeedPageEOF : &Form::ClassPageEOF;
    auto dataFirst = speed ? &Form::frxUserDataSetSpeedFirst : &Form::frxUserDataSetClassFirst;
    auto dataNext = speed ? &Form::frxUserDataSetSpeedNext : &Form::frxUserDataSetClassNext;
    auto dataEof = speed ? &Form::SpeedDataEOF : &Form::ClassDataEOF;
    auto getValue = speed ? &Form::frxUserDataSetSpeedGetValue : &Form::frxUserDataSetClassGetValue;
    speed ? form.frxReportSpeedBeginDoc() : form.frxReportClassBeginDoc();
    (form.*pageFirst)();
    while (!(form.*pageEof)() && model.CurrentSubColumn + 1 != fileLane) (form.*pageNext)();
    // No page for the lane: the document is closed and the entry gets the kNoTable message.
    if ((form.*pageEof)()) {
      speed ? form.frxReportSpeedEndDoc() : form.frxReportClassEndDoc();
      return kNoTable;
    }
    const int classes = Study->LoadedScheme ? Study->LoadedScheme->ClassCount : 0;
    // Without a loaded scheme the class count is 0, and a class row then holds only its total.
    const int items = speed ? ClampBinCount(Study->SpeedBinSettings.NumBins) : classes;
    // A scheme of 15 classes is written with classes 1 to 13; its total still counts all 15.
    const int written = (!speed && classes == 15) ? 13 : items;
    // One column of written + 1 values: the row total, then the items; a 15-class scheme gives 14.
    File->Write(Header(speed ? "24" : "44", 1, written + 1));
    // Continues over following pages while they belong to the same lane.
    while (!(form.*pageEof)() && model.CurrentSubColumn + 1 == fileLane) {
      for ((form.*dataFirst)(); !(form.*dataEof)();) {
        const REPORT_BINNED_LLIST* row = model.CurrentRow;
        long sum = 0;
        std::string cells;
        int item = 0;
        // The cells of one row share its row pointer, so this loop ends when dataNext reaches the
        // next row or the end; total columns are skipped, and every item is summed, also those
        // beyond written.
        while (!(form.*dataEof)() && model.CurrentRow == row) {
          if (model.CurrentColumn && !model.CurrentColumn->IsTotal) {
            const long n = CellCount(form, getValue);
            sum += n;
            if (item < written) cells += " " + Count(n);
            ++item;
          }
          (form.*dataNext)();
        }
        // The total is clamped like the cells.
        File->Write(Count(sum) + cells + kLineEnd);
      }
      (form.*pageNext)();
    }
    speed ? form.frxReportSpeedEndDoc() : form.frxReportClassEndDoc();
  } else {
    return kUnsupported;
  }
  if (clamped_ > 0 && Out)
    Out->Warn(File->Path() + ": " + std::to_string(clamped_) + (clamped_ == 1 ? " count" : " counts") +
              " above 9999 " + (clamped_ == 1 ? "was" : "were") + " written as 9999.");
  return result;
}

// ---- the dispatcher's steps ----

int ExportWSDOTFiles(Exports& exports) {
  const ExportRun& run = exports.Run();
  // Without a file list or the daily form no entry is tried and the step fails.
  if (!run.Files || !run.DailyReports) {
    exports.Fail(run.Files ? "The WSDOT export needs the daily report data, which is missing."
                           : "The export has no file list.");
    return Exports::kFailed;
  }
  WSDOTExport writer;
  writer.Range = run.Range;
  writer.Study = run.Study;
  writer.Texts = run.Texts;
  writer.DailyReports = run.DailyReports;
  writer.Out = &exports;
  run.DailyReports->Continuous = 1;
  run.DailyReports->Interval = run.Range->Interval;
  // The volume model is built for axles, which is why the volume table halves its counts.
  run.DailyReports->AxleVolume = 1;
  // Built once here; every entry of the run reads the same models.
  run.DailyReports->PrepareReportData(run.Study, run.Range);

  exports.WriteFileEntries([&](ExportFile& file, int32_t dataType, int32_t fileLane) {
    writer.File = &file;
    const int result = writer.WriteWSDOTFile(dataType, fileLane);
    writer.File = nullptr;
    if (result == WSDOTExport::kNoTable) {
      exports.Fail(file.Path() + " was not written: the export range has no " +
                   (dataType == 8 ? "speed" : "class") + " table of lane " + std::to_string(fileLane) + ".");
    } else if (result != WSDOTExport::kWritten) {
      exports.Fail(
          file.Path() + " was not written: the WSDOT export has no " +
          (dataType == 1 ? "volume table with columns" : "table of data type " + std::to_string(dataType)) +
          ".");
    }
    return result == WSDOTExport::kWritten;
  });
  // Entries that failed are reported through Fail; the step still returns kOk.
  return Exports::kOk;
}

}  // namespace lwb
