#include "export/PrnExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "export/ExportSteps.h"
#include "export/Exports.h"
#include "filenameformat/CustomFilenameFormat.h"
#include "platform/Text.h"
#include "reports/CustomReportsForm.h"
#include "study/DeviceData.h"
#include "study/ExportFields.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

// One 90-byte record: blanks, then CR LF in its last two bytes.
class Record {
 public:
  // Record has 88 columns of text; bytes 88 and 89 are the line end and are never overwritten.
  Record() {
    std::memset(bytes_, ' ', sizeof bytes_);
    bytes_[88] = '\r';
    bytes_[89] = '\n';
  }
  // Copies at most `limit` bytes of the text from column `col`, never past column 87. Control
  // characters become blanks, so no text can break the record.
  void Put(int col, const std::string& text, size_t limit = 88) {
    // Text is cut at whichever comes first: its end, `limit` bytes, or column 87. For example,
    // Put(55, title, 33) can fill columns 55..87 at most.
    for (size_t i = 0; i < text.size() && i < limit && col + static_cast<int>(i) < 88; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      bytes_[col + static_cast<int>(i)] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
  }
  // The view covers all 90 bytes, including the CR LF.
  std::string_view Bytes() const { return {bytes_, sizeof bytes_}; }

 private:
  char bytes_[PRNExport::kRecordSize];
};
// The assertion keeps the class exactly the size of one record, with no other members.
static_assert(sizeof(Record) == PRNExport::kRecordSize);

// `format` must take one long. Callers pass ints and small unsigned values, which are converted to
// long through the parameter.
std::string Num(const char* format, long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// The first 12 characters, padded on the left with "0" to 12.
std::string Padded12(const std::string& utf8) {
  // The text is cut to 12 bytes after conversion to Windows-1252. For example, "4711" becomes
  // "000000004711".
  std::string text = platform::Utf8ToCp1252(utf8).substr(0, 12);
  return std::string(12 - text.size(), '0') + text;
}

// The end of an interval as the records show it: "2400" for the day's last interval.
std::string EndTime(const KMDateTime& start, int32_t interval) {
  // Covers intervals that end exactly at midnight. For example, a 23:45 start with interval 15, or
  // a 23:00 start with interval 60, both give "2400", while an 08:45 start with interval 15 gives
  // "0900". A negative interval is treated as 0 minutes.
  if (start.HourOfDay() == 23 && start.MinuteOfHour() + static_cast<unsigned>(interval) == 60) return "2400";
  KMDateTime end = start;
  end.AddMinutes(static_cast<uint64_t>(std::max(interval, 0)));
  return Num("%02ld", end.HourOfDay()) + Num("%02ld", end.MinuteOfHour());
}

// Gives six digits: month, day, and the last two digits of the year.
std::string DateMDY2(const KMDateTime& t) {
  uint16_t y = 0;
  uint8_t m = 0, d = 0;
  t.DecodeDate(&y, &m, &d);
  return Num("%02ld", m) + Num("%02ld", d) + Num("%02ld", y % 100);
}

// `letter` is the first byte of the lane's name and may be 0. `code` is what the records print for
// the direction; it stays 'X' only when no variant rule sets it.
struct Direction {
  int lane = 1;     // 1 or 2
  char letter = 0;  // first character of the lane's name
  char code = 'X';
};

// The weekly model's cursor walk of one file set, the records it makes and the files it fills.
struct SetFile {
  // The file stays owned here until FinishOutput takes it. If the set fails before that, the file
  // is dropped with the vector.
  std::unique_ptr<ExportFile> file;
  // Holds the indexes into `dirs` of the directions this file holds: one index for HDOT and INDOT,
  // all of them otherwise.
  std::vector<int> directions;  // indexes into the writer's direction list
  // Counts every record written, the six header records included.
  long records = 0;
};

}  // namespace

int PRNExport::WritePRNFile(int32_t dataType, int32_t directionFlags) {
  // Any missing binding is reported as kCannotCreate before anything is written.
  if (!Study || !Range || !CustomReports || !Out) return kCannotCreate;
  const DeviceData& s = *Study;
  // HDOT and INDOT write one file per direction, and the other variants put every direction into
  // one file.
  const bool perDirection = Variant == kHdot || Variant == kIndot;
  // The texts are copied, so missing texts give default fields throughout.
  const ExportFields texts = Texts ? *Texts : ExportFields();

  // 1. Station and ID, 12 characters each.
  const std::string station = Padded12(texts.StationNumber);
  const std::string id = Padded12(texts.IdNumber);

  // 2. Directions.
  std::vector<Direction> dirs;
  auto addDirection = [&](int lane) {
    Direction d;
    d.lane = lane;
    d.letter = s.Layout.Lanes[lane - 1].Name[0];
    dirs.push_back(d);
  };
  // Directions are chosen by the same rule as the CSV All-In-One table. Bits 0 and 1 pick lanes 1
  // and 2; with neither set, lane 1 is taken, plus lane 2 when the layout has two lanes.
  if ((directionFlags & 3) == 0) {
    addDirection(1);
    if (s.Layout.LaneCount > 1) addDirection(2);
  } else {
    if (directionFlags & 1) addDirection(1);
    if (directionFlags & 2) addDirection(2);
  }
  if (dirs.empty()) return kNoDirection;
  const int directionsInFile = perDirection ? 1 : static_cast<int>(dirs.size());

  // 3. Title, type number, I and J.
  const int classes = s.LoadedScheme ? s.LoadedScheme->ClassCount : 0;
  const int speedBins = ClampBinCount(s.SpeedBinSettings.NumBins);
  const std::string schemeTitle = s.SchemeName() + " (LWB)";
  int typeNumber = 0, I = 0, J = 0;
  std::string title;
  // Data types 1, 4, 8 and 64 (volume, class, speed, All-In-One) become type numbers 1..4, and any
  // other type is refused as kUnsupported. For a volume entry with two directions in one file,
  // FDOT gets I=2 counts in a single row and J=0, while CONNDOT gets I=1 count in J=2 rows.
  switch (dataType) {
    case 1:
      typeNumber = 1;
      title = "Volume (LWB)";
      I = (Variant == kFdot || Variant == kIndot) ? directionsInFile : 1;
      J = (Variant == kFdot || Variant == kIndot) ? 0 : directionsInFile;
      break;
    case 4:
      typeNumber = 2;
      title = schemeTitle;
      I = classes;
      J = Variant == kIndot ? 0 : directionsInFile;
      break;
    case 8:
      typeNumber = 3;
      title = schemeTitle;
      I = speedBins;
      J = Variant == kIndot ? 0 : directionsInFile;
      break;
    case 64:
      typeNumber = 4;
      title = schemeTitle;
      I = classes;
      break;
    default:
      return kUnsupported;
  }
  // A record holds 15 counts; a table with more columns has no PRN form.
  if (I > kMaxCounts || (dataType == 64 && speedBins > kMaxCounts)) {
    const bool bins = dataType == 8 || (dataType == 64 && speedBins > kMaxCounts);
    Out->Fail("The PRN " +
              std::string(dataType == 64 ? "All-In-One"
                          : bins         ? "speed"
                                         : "class") +
              " file was not written: the study has " + std::to_string(bins ? speedBins : classes) +
              (bins ? " speed bins" : " classes") + ", and a PRN record holds at most 15.");
    return kDoesNotFit;
  }

  // 4. Direction codes.
  const std::string primary = platform::Utf8ToCp1252(texts.DirectionText[0]);
  for (size_t k = 0; k < dirs.size(); ++k) {
    Direction& d = dirs[k];
    switch (Variant) {
      case kHdot:
        // Without a primary direction the first lane is the primary one.
        d.code = (primary.empty() ? d.lane == 1 : d.letter == primary[0]) ? 'E' : 'F';
        break;
      case kIndot:
        // INDOT's code depends on the lane's own direction text: '1' only when it is exactly
        // "POS", otherwise '3'.
        d.code = texts.DirectionText[static_cast<size_t>(d.lane - 1)] == "POS" ? '1' : '3';
        break;
      default: {
        const char* letters = "NESW";
        // The zero-byte guard matters because strchr would otherwise find the string's terminator.
        // N, E, S and W give '0'..'3', or '1'..'4' for CONNDOT, and any other letter gives 'X'.
        const char* p = d.letter ? std::strchr(letters, d.letter) : nullptr;
        d.code = p ? static_cast<char>('0' + (p - letters) + (Variant == kConnDot ? 1 : 0)) : 'X';
        break;
      }
    }
  }

  // 5. The intervals.
  AllReportData& model = CustomReports->Model;
  IntervalNode* first = model.FirstDataInterval();
  IntervalNode* lastData = model.LastDataInterval();
  // An empty range is only a warning: kDone is returned and no file is created.
  if (!first || !lastData) {
    Out->Warn("The PRN export found no interval with data in the chosen range; no file was written.");
    return kDone;
  }
  const int32_t interval = Range->Interval;
  const std::string folder = Files ? Files->GetFolder() : std::string();
  const bool metric = s.Settings.Metric != 0;
  // The hose digit is '0' when the layout uses one hose, and '2' otherwise.
  const char hoses = s.Layout.GetUsedHoseCount() == 1 ? '0' : '2';
  // The study location is read with at most 127 bytes and converted to UTF-8, because it is used
  // only as a file-name tag.
  const std::string location = platform::Cp1252ToUtf8(csv::FieldText(s.Settings.Location, 127));
  long clamped = 0;
  // Counts above 9999 are written as 9999 and tallied for the warning at the end. Negative values
  // are written as 0000 without being tallied.
  auto count4 = [&](long v) {
    if (v > 9999) {
      ++clamped;
      v = 9999;
    }
    return Num("%04ld", std::max(v, 0L));
  };
  // A bin's upper limit is truncated, and a non-finite limit becomes 0. For example, 45.9 is
  // written as "0045". A limit above 9999 passes through count4 as well and so adds to the tally.
  auto binLimit = [&](int b) {
    const BinInfo& bin = metric ? s.SpeedBinSettings.KPHBins[static_cast<size_t>(b)]
                                : s.SpeedBinSettings.MPHBins[static_cast<size_t>(b)];
    const double limit = std::trunc(static_cast<double>(bin.Max));
    return count4(std::isfinite(limit) ? static_cast<long>(std::clamp(limit, -1.0, 99999.0)) : 0);
  };

  // The walks below move the model's own cursor, so it ends on the last interval a set wrote.
  IntervalNode*& cursor = model.WalkingCursor;
  IntervalNode* setStart = first;
  while (setStart) {
    // The set's last interval: the last one with data of its day, or of the whole range.
    IntervalNode* end = lastData;
    if (Range->SplitByDay) {
      const KMDateTime day = setStart->Start.StartOfDay();
      end = setStart;
      for (IntervalNode* n = setStart->Next; n && n->Start.StartOfDay() == day; n = n->Next) {
        if (!n->NoData) end = n;
        if (n == lastData) break;
      }
    }

    // Tag values and files.
    uint16_t year = 0;
    uint8_t month = 0, dayOfMonth = 0;
    setStart->Start.DecodeDate(&year, &month, &dayOfMonth);
    std::vector<SetFile> files;
    bool failed = false;
    // Without per-direction files, one file is made per set, and its name tags come from the first
    // direction.
    const int fileCount = perDirection ? static_cast<int>(dirs.size()) : 1;
    for (int f = 0; f < fileCount && !failed; ++f) {
      const Direction& d = dirs[static_cast<size_t>(f)];
      CustomFilenameFormat::Values values;
      values[CustomFilenameFormat::kAutoInc] = "0";
      values[CustomFilenameFormat::kStation] = platform::Cp1252ToUtf8(station);
      values[CustomFilenameFormat::kIdNum] = platform::Cp1252ToUtf8(id);
      values[CustomFilenameFormat::kLocation] = location;
      values[CustomFilenameFormat::kDirName] =
          platform::Cp1252ToUtf8(std::string(d.letter ? 1 : 0, d.letter));
      values[CustomFilenameFormat::kDirCode] = std::string(1, d.code);
      values[CustomFilenameFormat::kDirText] = Range->FilenameFormat.DirText[static_cast<size_t>(d.lane - 1)];
      values[CustomFilenameFormat::kTypeText] =
          Range->FilenameFormat.TypeText[static_cast<size_t>(typeNumber - 1)];
      values[CustomFilenameFormat::kYYYY] = Num("%04ld", year);
      values[CustomFilenameFormat::kMM] = Num("%02ld", month);
      values[CustomFilenameFormat::kDD] = Num("%02ld", dayOfMonth);
      values[CustomFilenameFormat::kYY] = Num("%02ld", year % 100);
      values[CustomFilenameFormat::kM] = Num("%ld", month);
      values[CustomFilenameFormat::kD] = Num("%ld", dayOfMonth);
      // The running number also steps past the names this run has taken but not yet finished.
      const std::string name = Range->FilenameFormat.Expand(
          folder, values,
          [&](const std::string& candidate) { return Out->IsClaimed(folder + "/" + candidate); });
      if (name.empty()) {
        Out->Fail("The file-name template gives no usable name for the PRN file of " +
                  setStart->Start.FormatDateYMD("-") + ".");
        failed = true;
        break;
      }
      const std::string path = folder + "/" + name;
      if (perDirection && Out->IsClaimed(path)) {
        Out->Fail("Both directions' PRN files of " + setStart->Start.FormatDateYMD("-") + " would be named " +
                  path + "; the file-name template needs a direction tag. Neither file was written.");
        failed = true;
        break;
      }
      SetFile sf;
      // A file that cannot be created ends the set without a message of its own here.
      sf.file = Out->CreateOutput(path);
      if (!sf.file) {
        failed = true;
        break;
      }
      if (perDirection)
        sf.directions.push_back(f);
      else
        for (int k = 0; k < static_cast<int>(dirs.size()); ++k) sf.directions.push_back(k);
      files.push_back(std::move(sf));
    }
    // The whole call returns here. Sets finished earlier in the call stay written, while this set
    // and all later ones are not.
    if (failed) {
      // The files of this set that were opened are dropped with their temporary files.
      if (!files.empty() || fileCount > 1)
        Out->Fail("The PRN files of " + setStart->Start.FormatDateYMD("-") + " were not written.");
      return kCannotCreate;
    }

    // Header records.
    for (SetFile& sf : files) {
      Record r1;
      // INDOT swaps the order of station and ID in the first record.
      r1.Put(0, Variant == kIndot ? id : station, 12);
      r1.Put(13, Variant == kIndot ? station : id, 12);
      r1.Put(26, "01");
      r1.Put(29, Num("%02ld", setStart->Start.HourOfDay()) + Num("%02ld", setStart->Start.MinuteOfHour()));
      r1.Put(34, DateMDY2(setStart->Start));
      // The header's end is the end of the set's last data interval, printed as "2400" when that
      // interval ends at midnight.
      r1.Put(41, EndTime(end->Start, interval));
      r1.Put(46, DateMDY2(end->Start));
      r1.Put(53, Num("%04ld", std::clamp<long>(interval, 0, 9999)));
      r1.Put(58, "0");
      r1.Put(59, std::string(1, hoses));
      r1.Put(61, std::string(1, static_cast<char>('0' + directionsInFile)));
      r1.Put(63, "100");
      r1.Put(70, Num("%-5ld", interval > 0 ? std::min<long>(1440 / interval + 6, kMaxRecordCount) : 6), 5);
      r1.Put(75, std::string(1, hoses));
      r1.Put(76, "0");
      r1.Put(77, metric ? "1" : "0");

      Record r2;
      // Nine "0000" groups fill columns 0..44, and the eight direction slots follow at columns
      // 45..52.
      for (int g = 0; g < 9; ++g) r2.Put(g * 5, "0000");
      for (int slot = 0; slot < 8; ++slot) {
        // Slots beyond the file's directions are 'X' for FDOT and '0' for the other variants.
        char c = Variant == kFdot ? 'X' : '0';
        if (slot < static_cast<int>(sf.directions.size()))
          c = dirs[static_cast<size_t>(sf.directions[slot])].code;
        r2.Put(45 + slot, std::string(1, c));
      }
      r2.Put(54, "'");
      // A title of 33 bytes fills the record up to column 87.
      r2.Put(55, title, 33);

      Record r3;
      r3.Put(0, "'");
      r3.Put(1, platform::Utf8ToCp1252(texts.City), 20);
      r3.Put(21, "'");
      r3.Put(22, platform::Utf8ToCp1252(texts.County), 20);
      r3.Put(42, "'");
      r3.Put(43, platform::Utf8ToCp1252(texts.Location), 45);

      Record r4, r5, r6;
      if (dataType == 64) {
        r4.Put(0, "02");
        r4.Put(3, Num("%02ld", classes));
        for (int c = 0; c < classes; ++c) r4.Put(13 + 5 * c, Num("%04ld", c + 1));
        r5.Put(0, "03");
        r5.Put(3, Num("%02ld", speedBins));
        for (int b = 0; b < speedBins; ++b) r5.Put(13 + 5 * b, binLimit(b));
        r6.Put(0, "01");
        r6.Put(3, Num("%02ld", directionsInFile));
        for (int k = 0; k < directionsInFile; ++k) r6.Put(13 + 5 * k, Num("%04ld", k + 1));
      } else {
        r4.Put(0, Num("%02ld", typeNumber));
        r4.Put(3, Num("%02ld", I));
        // Speed tables label their columns with the bin limits, and the other tables with the
        // numbers 1..I.
        for (int k = 0; k < I; ++k) r4.Put(13 + 5 * k, dataType == 8 ? binLimit(k) : Num("%04ld", k + 1));
        r5.Put(0, J == 0 ? "00" : "01");
        r5.Put(3, Num("%02ld", J));
        for (int k = 0; k < J; ++k) r5.Put(13 + 5 * k, Num("%04ld", k + 1));
        r6.Put(0, "00");
        r6.Put(3, "00");
      }
      for (const Record* r : {&r1, &r2, &r3, &r4, &r5, &r6}) sf.file->Write(r->Bytes());
      sf.records = 6;
    }

    // Data records.
    for (cursor = setStart; cursor; cursor = cursor->Next) {
      const IntervalNode& n = *cursor;
      if (!n.NoData) {
        const std::string endTime = EndTime(n.Start, interval);
        for (SetFile& sf : files) {
          auto emit = [&](const Record& r) {
            sf.file->Write(r.Bytes());
            ++sf.records;
          };
          // All-In-One writes, per interval, one record for each direction and speed bin, with one
          // count per class. For example, two directions and ten bins give 20 records per
          // interval.
          if (dataType == 64) {
            for (size_t k = 0; k < sf.directions.size(); ++k) {
              const Direction& d = dirs[static_cast<size_t>(sf.directions[k])];
              for (int b = 0; b < speedBins; ++b) {
                Record r;
                r.Put(0, perDirection ? "01" : Num("%02ld", static_cast<long>(k + 1)));
                r.Put(3, Num("%02ld", b + 1));
                r.Put(6, std::string(1, d.code));
                r.Put(8, endTime);
                for (int c = 0; c < classes; ++c) r.Put(13 + 5 * c, count4(n.Matrix(d.lane - 1, b, c)));
                emit(r);
              }
            }
            continue;
          }
          // A file makes one row per interval when J is 0 or when it holds one direction.
          // Otherwise it makes J rows, one per direction in the file's order.
          const int rows = J == 0 ? 1 : (perDirection ? 1 : J);
          for (int row = 0; row < rows; ++row) {
            const Direction& d = dirs[static_cast<size_t>(sf.directions[static_cast<size_t>(row)])];
            Record r;
            // INDOT records write zeros in place of the direction index and code.
            r.Put(0, Variant == kIndot ? "00" : "01");
            r.Put(3, Variant == kIndot ? "00" : perDirection ? "01" : Num("%02ld", row + 1));
            r.Put(6, Variant == kIndot ? "0" : std::string(1, d.code));
            r.Put(8, endTime);
            for (int k = 0; k < I; ++k) {
              long v = 0;
              if (dataType == 1) {
                // FDOT and INDOT: one row, count k is the file's k-th direction.
                const Direction& dk =
                    J == 0 ? dirs[static_cast<size_t>(sf.directions[static_cast<size_t>(k)])] : d;
                v = n.Count(dk.lane - 1, model.BinIndex(BinDefinition::kVolume, 0));
              } else {
                v = n.Count(d.lane - 1,
                            model.BinIndex(dataType == 4 ? BinDefinition::kClass : BinDefinition::kSpeed, k));
              }
              r.Put(13 + 5 * k, count4(v));
            }
            emit(r);
          }
        }
      }
      if (cursor == end) break;
    }

    // Patch the record counts; a count that does not fit its five columns refuses the set.
    for (SetFile& sf : files) {
      long value = sf.records;
      if (Variant == kFdot) value = dataType == 1 ? (sf.records - 6) * I : sf.records - 6;
      // The set is refused when its count exceeds the limit. Its files are not finished and are
      // dropped on return, and no later set is written.
      if (value > kMaxRecordCount) {
        Out->Fail(sf.file->Path() + " was not written: it would hold " + std::to_string(value) +
                  " records, and a PRN file counts at most 99999. Split the export by day or choose a longer "
                  "interval.");
        return kDoesNotFit;
      }
      // The real count replaces the estimate written at column 70 of the first record. INDOT
      // right-justifies it, and the other variants left-justify it.
      sf.file->Overwrite(70, Num(Variant == kIndot ? "%5ld" : "%-5ld", value));
    }
    // Files are finished only after every file of the set has passed the count check.
    for (SetFile& sf : files) Out->FinishOutput(std::move(sf.file));

    // The next set begins at the next interval with data.
    if (!Range->SplitByDay || end == lastData) break;
    // The next set starts at the next interval with data. The skip stops at the last data
    // interval, which always has data.
    setStart = end->Next;
    while (setStart && setStart->NoData && setStart != lastData) setStart = setStart->Next;
  }
  // The warning covers the counts clamped in every set this call wrote.
  if (clamped > 0)
    Out->Warn(std::to_string(clamped) + (clamped == 1 ? " count" : " counts") +
              " above 9999 did not fit the four columns of a PRN record and " +
              (clamped == 1 ? "was" : "were") + " written as 9999.");
  return kDone;
}

// ---- the dispatcher's step ----

int ExportPRNFiles(Exports& exports, int variant) {
  const ExportRun& run = exports.Run();
  // Without the weekly model no entry can be written, so the step fails before any file is made.
  if (!run.CustomReports) {
    exports.Fail("The PRN export needs the weekly report data, which is missing.");
    return Exports::kFailed;
  }
  PRNExport writer;
  writer.Variant = variant;
  writer.Range = run.Range;
  writer.Study = run.Study;
  writer.Texts = run.Texts;
  writer.Files = run.Files;
  writer.CustomReports = run.CustomReports;
  writer.Out = &exports;
  // This check comes after the bindings are set but before any entry is written.
  if (!run.Files) {
    exports.Fail("The export has no output folder.");
    return Exports::kFailed;
  }

  // Entries beyond the list's capacity are ignored.
  const int32_t entries = std::clamp<int32_t>(run.Range->NumEntries, 0, kMaxListEntries);
  bool allInOne = false;
  // The model is prepared once for all entries. The flag asks for All-In-One data if any entry
  // needs it.
  for (int32_t j = 0; j < entries; ++j) allInOne |= run.Range->EntryType[static_cast<size_t>(j)] == 64;
  run.CustomReports->PrepareData(run.Study, run.Range, allInOne, true);
  for (int32_t j = 0; j < entries; ++j) {
    const int32_t type = run.Range->EntryType[static_cast<size_t>(j)];
    const int result = writer.WritePRNFile(type, run.Range->EntryLanes[static_cast<size_t>(j)]);
    // An unsupported type only warns, and a missing direction fails. Both continue with the next
    // entry. Other failures are reported by the writer through Fail, and this step still returns
    // kOk.
    if (result == PRNExport::kUnsupported)
      exports.Warn("Entry " + std::to_string(j + 1) + " of the export list (data type " +
                   std::to_string(type) + ") has no PRN form and was left out.");
    else if (result == PRNExport::kNoDirection)
      exports.Fail("Entry " + std::to_string(j + 1) + " of the export list selects no direction.");
  }
  return Exports::kOk;
}

}  // namespace lwb
