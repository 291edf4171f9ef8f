/*
 * Writes the Geocounts text file of an export run. ExportGeocountsFile checks the report data and
 * the vendor key, fills a GeocountsExport with the run's objects and prepares the weekly report
 * model. It then picks the path: the first file-list entry when there is no station text,
 * otherwise the first free station_stamp_n.txt in the output folder. WriteGeocountsBinned writes
 * the binned file, or the vehicle file for data type 16. Its result decides whether the output is
 * finished or dropped with a failure. Every key line goes through Line, and both kinds start with
 * Preamble.
 */
#include "export/GeocountsExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "export/ExportSteps.h"
#include "export/Exports.h"
#include "filenameformat/CustomFilenameFormat.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "reports/CustomReportsForm.h"
#include "study/DeviceData.h"
#include "study/ExportFields.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

// Kept apart from GeocountsExport's result codes so that the step's switch can tell it apart; the
// file is still finished.
constexpr int kBadInterval = 3;  // the file holds its header and the "FE" line

// Snprintf cuts anything past 63 characters; arguments the format does not use are ignored.
std::string Format(const char* format, int a, int b, int c, int d = 0, int e = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b, c, d, e);
  return buf;
}

// "%04d/%02d/%02d,%02d:%02d:00.000"
std::string StampMinute(const KMDateTime& t) {
  uint16_t y = 0;
  uint8_t mo = 0, d = 0, h = 0, mi = 0;
  // Seconds are not decoded; the stamp always ends in ":00.000".
  t.DecodeDateTime(&y, &mo, &d, &h, &mi);
  return Format("%04d/%02d/%02d,%02d:%02d:00.000", y, mo, d, h, mi);
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

int GeocountsExport::DirectionCode(const std::string& laneName) {
  // Upper-cased first, then tested by substring in this order. TOTAL comes first, so "North Total"
  // gives 9, not 1. "Southeast" contains SOUTH and EAST and gives 4. "NB" matches no test and
  // gives 255.
  const std::string n = platform::AsciiUpper(laneName);
  if (Contains(n, "TOTAL"))
    return (Contains(n, "NORTH") || Contains(n, "SOUTH") || Contains(n, "NS")) ? 9 : 0;
  if (Contains(n, "NORTH") || n == "N") return Contains(n, "EAST") ? 2 : Contains(n, "WEST") ? 8 : 1;
  if (Contains(n, "SOUTH") || n == "S") return Contains(n, "EAST") ? 4 : Contains(n, "WEST") ? 6 : 5;
  if (Contains(n, "EAST") || n == "E") return 3;
  if (Contains(n, "WEST") || n == "W") return 7;
  if (n == "NE") return 2;
  if (n == "NW") return 8;
  if (n == "SE") return 4;
  if (n == "SW") return 6;
  return 255;
}

std::string GeocountsExport::Length(long centimetres, bool metric) {
  // Metric: 250 cm gives 2.5 and then "2.500". Otherwise inches are cut to whole ones before
  // dividing by 12: 100 cm gives 39 in, then 3.25 ft, then "3.250".
  const double value =
      metric ? centimetres * 0.01 : std::trunc(centimetres * 0.39370078740157477) * 0.08333333333333333;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  // If the conversion fails, "0.000" is written instead.
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000");
}

void GeocountsExport::Line(const std::string& text) {
  std::string line = text;
  // Control characters and DEL become blanks first, so the trim below also removes any that ended
  // the text. CR LF is added after the trim.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line += "\r\n";
  File->Write(line);
}

void GeocountsExport::Preamble() {
  Line("GK " + VendorKey);
  Line("FV 1,Larkspur Workbook v" + VersionText);
  Line(std::string("FU ") + (Study->Settings.Metric ? "metric" : "uscustomary"));
}

int GeocountsExport::WriteGeocountsBinned(int32_t dataType, int32_t laneMask) {
  if (!File) return kNoFile;
  // This branch comes before the CustomReports check, so the vehicle file does not use the binned
  // model.
  if (dataType == 16) return WriteGeocountsVehicles();
  if (!Study || !Range || !CustomReports) return kNoFile;
  AllReportData& model = CustomReports->Model;
  IntervalNode* first = model.FirstDataInterval();
  IntervalNode* last = model.LastDataInterval();
  // Nothing has been written yet, so kNoData and kNotAllowed leave an empty file, which the step
  // drops.
  if (!first || !last) return kNoData;
  const int32_t interval = Range->Interval;

  std::vector<int> lanes;  // 1..4
  // Mask bits 0..3 are lanes 1..4. Mask 5 selects lanes 1 and 3, which become channels 1 and 2
  // below.
  for (int lane = 1; lane <= 4; ++lane)
    if (laneMask & (1 << (lane - 1))) lanes.push_back(lane);
  if (lanes.empty()) return kNotAllowed;

  Preamble();
  KMDateTime end = last->Start;
  // The end of SR is the last interval's start plus one interval; a negative interval adds
  // nothing.
  end.AddMinutes(static_cast<uint64_t>(std::max(interval, 0)));
  Line("SR " + StampMinute(first->Start) + "," + StampMinute(end));
  Line("SN " + csv::FieldText(Study->Header.SerialNumber, sizeof Study->Header.SerialNumber));
  // The header lines are already written, so an interval other than these gets the FE line after
  // them.
  const char* code = interval == 1    ? "m1"
                     : interval == 5  ? "m5"
                     : interval == 15 ? "m15"
                     : interval == 60 ? "hr"
                                      : nullptr;
  if (!code) {
    Line("FE Interval selected was " + std::to_string(interval) + "mins, which is not allowed by Geocounts.");
    return kBadInterval;
  }
  Line(std::string("TD ") + code);
  Line("TF axles");
  for (size_t ch = 0; ch < lanes.size(); ++ch)
    Line("SC " + std::to_string(ch + 1) + "," + std::to_string(DirectionCode(model.LaneName(lanes[ch] - 1))));

  const int hitsBin = model.BinIndex(BinDefinition::kHits, 0);
  // This is a reference to the model's own cursor, so the model's WalkingCursor moves with the
  // loop and is null after it.
  IntervalNode*& cursor = model.WalkingCursor;
  std::string text;
  for (cursor = first; cursor; cursor = cursor->Next) {
    const IntervalNode& n = *cursor;
    // An interval without data gets no T line at all.
    if (n.NoData) continue;
    uint16_t y = 0;
    uint8_t mo = 0, d = 0, h = 0, mi = 0;
    n.Start.DecodeDateTime(&y, &mo, &d, &h, &mi);
    // This is the 1-based position of the interval in its hour: interval 15 at minute 30 gives
    // 30/15 + 1 = 3. Hourly data uses 0.
    const int period = interval == 60 ? 0 : mi / interval + 1;
    const std::string key =
        "T;" + Format("%04d/%02d/%02d,%02d", y, mo, d, h, 0) + "," + std::to_string(period) + ",";
    for (size_t ch = 0; ch < lanes.size(); ++ch)
      text += key + std::to_string(ch + 1) + ";" + std::to_string(n.Count(lanes[ch] - 1, hitsBin)) + ";\r\n";
    // Text is written in pieces of just over 60000 bytes; the remainder is written after the loop.
    if (text.size() > 60000) {
      File->Write(text);
      text.clear();
    }
  }
  File->Write(text);
  return kWritten;
}

int GeocountsExport::WriteGeocountsVehicles() {
  if (!File) return kNoFile;
  if (!Study || !Range) return kNoFile;
  DeviceData& s = *Study;
  Preamble();
  // Unlike the binned file, SR here gives the range's own bounds.
  Line("SR " + StampMinute(Range->Start) + "," + StampMinute(Range->Stop));
  Line("SN " + csv::FieldText(s.Header.SerialNumber, sizeof s.Header.SerialNumber));
  // The location as a field of its own: backslashes doubled, then commas escaped; blanks at its ends
  // would end the line in white space and are left out.
  std::string location = csv::FieldText(s.Settings.Location, 127);
  while (!location.empty() && static_cast<unsigned char>(location.front()) <= ' ') location.erase(0, 1);
  while (!location.empty() && static_cast<unsigned char>(location.back()) <= ' ') location.pop_back();
  std::string escaped;
  // Backslashes are doubled before commas are escaped, so the escapes added for commas are not
  // doubled again: "A,B\C" becomes "A\,B\\C".
  for (char c : location) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  std::string sl;
  for (char c : escaped) sl += c == ',' ? std::string("\\,") : std::string(1, c);
  Line("SL station,0,description," + sl);
  // The clamp keeps the index into Lanes inside the array.
  const int laneCount = std::clamp<int>(s.Layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
  for (int lane = 1; lane <= laneCount; ++lane)
    Line("SC " + std::to_string(lane) + "," +
         std::to_string(DirectionCode(csv::FieldText(s.Layout.Lanes[lane - 1].Name, LANE_DATA::kNameSize))));
  Line("VV speed,vclass,wbase,naxles");
  Line("VA aspace");
  Line("TD off");

  const bool metric = s.Settings.Metric != 0;
  const KMDateTime base = DeviceDateToDateTime(s.Status.StudyStart);
  for (MEMORY_CHUNK_LLIST* chunk = s.NewestChunk.Oldest(); chunk; chunk = chunk->Newer) {
    // Processing a chunk refills MergedVehicles with that day, oldest chunk first.
    s.ProcessDay(nullptr, false, true, chunk->DayStart, chunk->StartCounter, chunk->Length, chunk->Start);
    std::string text;
    for (const VEHICLE_DATA* v = s.MergedVehicles.Oldest(); v; v = v->Newer) {
      const KMDateTime time = base.AddSeconds(v->FirstOnA.Seconds());
      // The first vehicle at or past Stop ends this day's list; the next chunk is still processed.
      if (time >= Range->Stop) break;
      if (time < Range->Start) continue;
      // This uses at most AxleCount - 1 spacings and no more than are stored. Three axles with two
      // spacings gives 2; zero axles gives 0.
      const size_t spacings =
          std::min<size_t>(v->AxleSpacings.size(), static_cast<size_t>(std::max(v->AxleCount - 1, 0)));
      long wheelbase = 0;
      for (size_t i = 0; i < spacings; ++i) wheelbase += v->AxleSpacings[i];
      std::string line = "V;" + time.FormatDateYMD("/") + "," + time.FormatTimeHMSms(":") + "," +
                         std::to_string(v->Lane) + ";" + std::to_string(v->Speed) + "," +
                         std::to_string(v->Class) + "," + Length(wheelbase, metric) + "," +
                         std::to_string(v->AxleCount) + ";0;";
      for (size_t i = 0; i < spacings; ++i) line += Length(v->AxleSpacings[i], metric) + ";";
      text += line + "\r\n";
    }
    File->Write(text);
  }
  return kWritten;
}

// ---- the dispatcher's step ----

int ExportGeocountsFile(Exports& exports) {
  // The report data is needed for the vehicle file too, because PrepareData runs for both kinds.
  const ExportRun& run = exports.Run();
  if (!run.CustomReports) {
    exports.Fail("The Geocounts export needs the weekly report data, which is missing.");
    return Exports::kFailed;
  }
  // The key is checked before any output is claimed, so a bad key creates no file.
  if (!IsGeocountsVendorKey(exports.GeocountsVendorKey)) {
    exports.Fail("The Geocounts vendor key of the preferences (\"" + exports.GeocountsVendorKey +
                 "\") is not a key of 32 lower-case hexadecimal digits in groups of 8-4-4-4-12; no file was "
                 "written.");
    return Exports::kFailed;
  }
  GeocountsExport writer;
  writer.Range = run.Range;
  writer.Study = run.Study;
  writer.Texts = run.Texts;
  writer.Files = run.Files;
  writer.CustomReports = run.CustomReports;
  writer.VendorKey = exports.GeocountsVendorKey;
  writer.VersionText = version::kText;
  // This must come before the path is chosen, because the station name takes its stamp from the
  // first data interval.
  run.CustomReports->PrepareData(run.Study, run.Range, false, true);

  const std::string station = run.Texts ? run.Texts->StationNumber : std::string();
  std::string path;
  int32_t dataType = 0, laneMask = 0;
  if (station.empty()) {
    // The name chosen in the save dialog.
    if (!run.Files || run.Files->GetFullPath(1, path, dataType, laneMask) != FilenameSelection::kOk) {
      exports.Fail("The Geocounts export has no usable file name; no file was written.");
      return Exports::kFailed;
    }
  } else {
    if (!run.Files) {
      exports.Fail("The export has no output folder.");
      return Exports::kFailed;
    }
    // With no range entry, both stay 0, and a lane mask of 0 ends as kNotAllowed.
    if (run.Range->NumEntries > 0) {
      dataType = run.Range->EntryType[0];
      laneMask = run.Range->EntryLanes[0];
    }
    const IntervalNode* first = run.CustomReports->Model.FirstDataInterval();
    if (!first) {
      exports.Fail("The chosen range holds no interval with data; no Geocounts file was written.");
      return Exports::kFailed;
    }
    uint16_t y = 0;
    uint8_t mo = 0, d = 0, h = 0, mi = 0;
    first->Start.DecodeDateTime(&y, &mo, &d, &h, &mi);
    char stamp[24];
    // Gives year, month, day, hour and minute as 12 digits, for example 202401020305.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", y, mo, d, h, mi);
    // The station passes the file-name cleaning, so no station text can lead out of the folder.
    const std::string prefix =
        run.Files->GetFolder() + "/" + CustomFilenameFormat::CleanValue(station) + "_" + stamp + "_";
    // Counts n up from 0 until a path is neither on disk nor claimed by this run. An error while
    // checking counts as not existing.
    for (long n = 0;; ++n) {
      path = prefix + std::to_string(n) + ".txt";
      std::error_code ec;
      if (!std::filesystem::exists(path, ec) && !exports.IsClaimed(path)) break;
    }
  }

  std::unique_ptr<ExportFile> file = exports.CreateOutput(path);
  if (!file) return Exports::kFailed;
  writer.File = file.get();
  const int result = writer.WriteGeocountsBinned(dataType, laneMask);
  // The pointer is cleared before the output is moved into FinishOutput or destroyed.
  writer.File = nullptr;
  switch (result) {
    case GeocountsExport::kWritten:
      exports.FinishOutput(std::move(file));
      break;
    case kBadInterval:
      // The file carries the format's own error line, for the program that reads it.
      exports.FinishOutput(std::move(file));
      // The finished file and this failure both stand, so ExportData reports kFailed even though
      // the file is listed as written.
      exports.Fail(path + ": Geocounts takes intervals of 1, 5, 15 or 60 minutes, not " +
                   std::to_string(run.Range->Interval) +
                   "; the file holds its header and the error line only.");
      break;
    case GeocountsExport::kNotAllowed:
      exports.Fail(path + " was not written: the export entry selects no lane.");
      break;
    case GeocountsExport::kNoData:
      exports.Fail(path + " was not written: the chosen range holds no interval with data.");
      break;
    default:
      exports.Fail(path + " was not written.");
      break;
  }
  // Returns kOk after a recorded failure too; ExportData turns the non-empty failure list into
  // kFailed.
  return Exports::kOk;
}

}  // namespace lwb
