/*
 * Writes parts of a CSV export into File through Write: a block of unit-header key-value lines, a
 * vehicle timestamp list and a hose timestamp list. Both lists walk the study with WalkDays. It
 * processes each stored day oldest first and passes on only elements inside the range's [Start,
 * Stop). TimestampField formats each row's first column by the range's timestamp format. Every
 * part returns without writing when File, Study or Range is null.
 */
#include "export/KMXExport.h"

#include <algorithm>
#include <cmath>

#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

void KMXExport::Write(const std::string& text) {
  // Without a File the text is dropped without notice.
  if (File) File->Write(text);
}

std::string KMXExport::LaneName(int lane) const {
  // Lanes count from 1; a lane outside 1..kMaxLanes gets an empty name.
  if (lane < 1 || lane > LAYOUT_DATA::kMaxLanes) return std::string();
  const LANE_DATA& l = Study->Layout.Lanes[lane - 1];
  return csv::FieldText(l.Name, sizeof l.Name);
}

// ---- unit header ----

void KMXExport::WriteUnitHeader(int32_t fileLane) {
  if (!File || !Study || !Range) return;
  const DeviceData& s = *Study;
  const int32_t median = s.Layout.Median;
  // DwellB is used only with a non-zero median below the file's lane. With median 2, lane 3 takes
  // DwellB and lane 2 takes DwellA.
  const double dwell = (median != 0 && median < fileLane) ? s.Processing.DwellB : s.Processing.DwellA;
  // Whole milliseconds, cut toward zero; the small allowance keeps 0.057 s (56.99999... in binary) at 57.
  const double ms = std::isfinite(dwell) ? std::trunc(dwell * 1000.0 + 1e-6) : 0.0;
  std::string text;
  text += csv::KeyValueLine("Unit Type:", s.ModelName() + " " + s.FirmwareText());
  text += csv::KeyValueLine("Serial Number:",
                            csv::FieldText(s.Header.SerialNumber, sizeof s.Header.SerialNumber));
  text += csv::KeyValueLine("ID:", csv::FieldText(s.Header.UnitId, sizeof s.Header.UnitId));
  text += csv::KeyValueLine("Location:", csv::FieldText(s.Settings.Location, 127));
  text += csv::KeyValueLine("Comments:", csv::FieldText(s.Settings.Comments, 127));
  text += csv::KeyValueLine("Dwell:", csv::Int(static_cast<int64_t>(ms)) + " ms");
  text += csv::KeyValueLine("Measurements:", s.Settings.Metric ? "Metric" : "English");
  text += csv::KeyValueLine("Start Date:", Range->Start.FormatShortDate());
  text += csv::KeyValueLine("Start Time:", Range->Start.FormatTimeHM(":"));
  Write(text);
}

// ---- event lists ----

namespace {

// Walks the study's days oldest first, processing each, and hands every element of the day's merged
// list whose time lies inside [start, stop) to `write`. Elements are in time order, so the first one at
// or after the stop ends the day.
template <typename List, typename TimeOf, typename WriteFn>
void WalkDays(DeviceData& study, bool volumeMode, const List& merged, const KMDateTime& studyStart,
              const KMDateTime& start, const KMDateTime& stop, TimeOf timeOf, WriteFn write) {
  for (MEMORY_CHUNK_LLIST* chunk = study.NewestChunk.Oldest(); chunk; chunk = chunk->Newer) {
    // Processing refills the study's merged list, and `merged` refers to that same list, so the
    // walk sees each day in turn.
    study.ProcessDay(nullptr, volumeMode, true, chunk->DayStart, chunk->StartCounter, chunk->Length,
                     chunk->Start);
    for (auto* element = merged.Oldest(); element; element = element->Newer) {
      const double seconds = timeOf(*element).Seconds();
      const KMDateTime time = studyStart.AddSeconds(seconds);
      if (time >= stop) break;
      if (time >= start) write(*element, seconds, time);
    }
  }
}

// Any code other than 1 or 2 is named "Seconds", matching the default of TimestampField.
const char* TimestampFormatName(int32_t format) {
  switch (format) {
    case 1:
      return "Days";
    case 2:
      return "DateTime";
    default:
      return "Seconds";
  }
}

}  // namespace

std::string KMXExport::TimestampField(const KMDateTime& studyStart, double seconds,
                                      double offsetSeconds) const {
  // Case 1 gives the absolute time as a date-time number, and case 2 gives quoted date and time.
  // The default gives seconds from the range start: an element 3700 s after the study start, with
  // the range starting at 3600 s, gives 100.
  switch (Range->TimestampFormat) {
    case 1:
      return csv::Fixed6(studyStart.AddSeconds(seconds).ToDateTime()) + ",";
    case 2: {
      const KMDateTime t = studyStart.AddSeconds(seconds);
      return csv::Quoted(t.FormatShortDate() + " " + t.FormatTimeHMS(":")) + ",";
    }
    default:
      return csv::Fixed6(seconds - offsetSeconds) + ",";
  }
}

void KMXExport::WriteVehicleTimestamps(int32_t) {
  if (!File || !Study || !Range) return;
  DeviceData& s = *Study;
  std::string text;
  text += csv::KeyValueLine("Export Version:", "VehicleTS V2.12");
  text += csv::KeyValueLine("Time Stamp Format:", TimestampFormatName(Range->TimestampFormat));
  text += csv::KeyValueLine("Title:", "Vehicle Timestamps");
  text += "\"Time Stamp\",\"Lane\",\"Class\",\"Speed\",\"Axles\"";
  for (int i = 1; i <= 9; ++i) text += ",\"Spacing " + csv::Int(i) + "\"";
  text += csv::kLineEnd;
  Write(text);

  const KMDateTime studyStart = DeviceDateToDateTime(s.Status.StudyStart);
  const double offset = Range->Start.SecondsSince(studyStart);
  const bool metric = s.Settings.Metric != 0;
  WalkDays(
      s, false, s.MergedVehicles, studyStart, Range->Start, Range->Stop,
      [](const VEHICLE_DATA& v) -> const TimestampValue& { return v.FirstOnA; },
      [&](const VEHICLE_DATA& v, double seconds, const KMDateTime&) {
        std::string line = TimestampField(studyStart, seconds, offset);
        line += csv::Quoted(LaneName(v.Lane));
        line += ',' + csv::Int(v.Class) + ',' + csv::Int(v.Speed) + ',' + csv::Int(v.AxleCount);
        // Nine spacing columns are always written, and those past `spacings` stay empty. Five
        // axles fill four and leave five as bare commas.
        const int spacings = std::min<int>({v.AxleCount - 1, 9, static_cast<int>(v.AxleSpacings.size())});
        for (int i = 0; i < 9; ++i) {
          line += ',';
          if (i >= spacings) continue;
          const int cm = v.AxleSpacings[static_cast<size_t>(i)];
          // Damaged data can hold a negative spacing; it is written as the signed number it is.
          line += csv::Int(metric ? cm : static_cast<int64_t>(std::trunc(cm * 0.39370078740157477)));
        }
        line += csv::kLineEnd;
        Write(line);
      });
}

void KMXExport::WriteHoseTimestamps(int32_t) {
  if (!File || !Study || !Range) return;
  DeviceData& s = *Study;
  // Only model number 8 adds the two extra columns, in the heading and in every row.
  const bool withType = s.Header.ModelNumber == 8;
  std::string text;
  text += csv::KeyValueLine("Export Version:", "HoseTS V2.01");
  text += csv::KeyValueLine("Time Stamp Format:", TimestampFormatName(Range->TimestampFormat));
  text += csv::KeyValueLine("Title:", "Hose Timestamps");
  text += "\"Time Stamp\",\"Hose\"";
  if (withType) text += ",\"Data Type\",\"Amplitude\"";
  text += csv::kLineEnd;
  Write(text);

  const KMDateTime studyStart = DeviceDateToDateTime(s.Status.StudyStart);
  const double offset = Range->Start.SecondsSince(studyStart);
  WalkDays(
      s, s.Layout.IsVolumeOnly(), s.MergedHits, studyStart, Range->Start, Range->Stop,
      [](const TIMESTAMP_DATA& h) -> const TimestampValue& { return h.Time; },
      [&](const TIMESTAMP_DATA& h, double seconds, const KMDateTime&) {
        std::string line = TimestampField(studyStart, seconds, offset);
        line += '"';
        // Only the two low bits of the channel are used, so the hose letter is always A to D.
        line += static_cast<char>('A' + (h.Channel & 3));
        line += '"';
        if (withType) line += ',' + csv::Int(h.DataType) + ',' + csv::Int(h.Amplitude);
        line += csv::kLineEnd;
        Write(line);
      });
}

}  // namespace lwb
