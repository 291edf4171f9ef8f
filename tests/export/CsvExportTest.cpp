// The "CSV, Standard" files: unit header and the event lists, written through the dispatcher into a
// temporary folder and read back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ExportFixtures.h"
#include "export/CsvText.h"
#include "export/Exports.h"
#include "platform/Process.h"
#include "study/ExportFields.h"

namespace lwb {
namespace {

using exporttest::CrLfLines;
using exporttest::ProcessedStudy;
using exporttest::ReadFile;
using exporttest::TempFolder;

// Splits at every comma and ignores quotes, so it is used only on lines whose fields hold no
// commas. For example, "a,,b" gives {"a", "", "b"}, a trailing comma gives an empty last field,
// and an empty line gives one empty field.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  for (;;) {
    const size_t comma = line.find(',', pos);
    // When no comma remains, a length of npos takes the rest of the line as the last field.
    fields.push_back(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return fields;
}

// One ProcessedStudy is built per suite and shared by every test. Each test gets its own
// TempFolder and ExportFields. Tests that change the shared study's settings set some of them
// back, because later tests read the same object.
class CsvExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = new ProcessedStudy(); }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  // Writes one CSV file of the data type and lane through the dispatcher and returns its lines.
  std::vector<std::string> Export(ProcessedStudy& s, const RangeSelection& range, int32_t dataType,
                                  int32_t lane = 0) {
    // One file, "out.csv", is selected for the given data type and lane in this test's folder.
    FilenameSelection files;
    files.SetFolder(folder_.path.string());
    files.AddFile("out.csv", dataType, lane);
    // ExportData takes a non-const pointer, so it gets a copy and the caller's range cannot be
    // changed through it.
    RangeSelection r = range;
    Exports exports;
    const int result = exports.ExportData(kExportCsv, &files, &s.study, &r, &texts_, nullptr, nullptr);
    // On failure, the message shows the first reported failure, if there is one. The next check
    // requires that exactly the one requested file was written.
    EXPECT_EQ(result, Exports::kOk) << (exports.Failures().empty() ? "" : exports.Failures()[0]);
    EXPECT_EQ(exports.WrittenFiles(), std::vector<std::string>{folder_.File("out.csv")});
    return CrLfLines(ReadFile(folder_.File("out.csv")));
  }

  // Allocated in SetUpTestSuite and deleted in TearDownTestSuite.
  static ProcessedStudy* shared_;
  TempFolder folder_;
  ExportFields texts_;
};
ProcessedStudy* CsvExport::shared_ = nullptr;

TEST_F(CsvExport, UnitHeaderLinesAndTheDwellOfEachFileLane) {
  ProcessedStudy& s = *shared_;
  // The comma, the quotes and byte 0xE9 test CSV quoting. The expected Location line keeps the
  // comma inside the quoted field, doubles each quote and passes the high byte through unchanged.
  std::strcpy(s.study.Settings.Location, "Main St, \"north\" end, caf\xE9");
  std::strcpy(s.study.Settings.Comments, "rain \x80 5");
  s.study.Processing.DwellA = 0.055;
  s.study.Processing.DwellB = 0.1;
  s.study.Layout.Median = 2;
  RangeSelection range = exporttest::WholeRange(s);
  // The whole range starts at 09:00, so adding 425 minutes gives the 16:05 checked in "Start
  // Time".
  range.Start.AddMinutes(7 * 60 + 5);  // 16:05
  DateFormats::SetDayFirst(true);      // as processing a metric study sets it

  const std::vector<std::string> lines = Export(s, range, reportbit::kGaps, 0);
  const std::string unitType = s.study.ModelName() + " " + s.study.FirmwareText();
  // A gaps export writes only these nine unit header lines, with Dwell shown as whole
  // milliseconds: 0.055 s gives "55 ms".
  const std::vector<std::string> expected = {
      "\"Unit Type:\",\"" + unitType + "\"",
      "\"Serial Number:\",\"0001234567\"",
      "\"ID:\",\"SYNTH\"",
      "\"Location:\",\"Main St, \"\"north\"\" end, caf\xE9\"",
      "\"Comments:\",\"rain \x80 5\"",
      "\"Dwell:\",\"55 ms\"",
      "\"Measurements:\",\"Metric\"",
      "\"Start Date:\",\"03/06/2025\"",
      "\"Start Time:\",\"16:05\"",
  };
  EXPECT_EQ(lines, expected);

  // Lanes beyond the median (and the total) report dwell B.
  struct {
    int32_t lane;
    const char* dwell;
  } cases[] = {{0, "55 ms"}, {1, "55 ms"}, {2, "55 ms"}, {3, "100 ms"}, {5, "100 ms"}};
  for (const auto& c : cases) {
    const std::vector<std::string> l = Export(s, range, reportbit::kWeeklyVolume, c.lane);
    // A weekly volume file here is again just the nine header lines, and index 5 is the Dwell
    // line.
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[5], std::string("\"Dwell:\",\"") + c.dwell + "\"") << "lane " << c.lane;
  }
  // With Median 0, lane 5 shows dwell A, and Metric 0 switches the Measurements line to "English".
  s.study.Layout.Median = 0;
  s.study.Settings.Metric = 0;
  EXPECT_EQ(Export(s, range, reportbit::kSpeedEnforcement, 5)[5], "\"Dwell:\",\"55 ms\"");
  EXPECT_EQ(Export(s, range, reportbit::kSpeedEnforcement, 5)[6], "\"Measurements:\",\"English\"");
  // Set back for the tests that follow on the shared study.
  s.study.Settings.Metric = 1;
}

TEST_F(CsvExport, VehicleListHoldsEveryVehicleOfTheRangeDayByDay) {
  ProcessedStudy& s = *shared_;
  const std::vector<VEHICLE_DATA> vehicles = s.DayVehicles();
  ASSERT_GT(vehicles.size(), 500u);
  const KMDateTime start = s.Start();

  // The range starts exactly at one vehicle and stops exactly at a later one, on the second day.
  const size_t first = 100, stop = vehicles.size() - 50;
  RangeSelection range = exporttest::WholeRange(s);
  range.Start = start.AddSeconds(vehicles[first].FirstOnA.Seconds());
  range.Stop = start.AddSeconds(vehicles[stop].FirstOnA.Seconds());
  // Vehicle stop must be strictly later than the one before it, so a stop bound at its time leaves
  // out exactly that vehicle and everything after it.
  ASSERT_LT(vehicles[stop - 1].FirstOnA.Seconds(), vehicles[stop].FirstOnA.Seconds());

  const std::vector<std::string> lines = Export(s, range, reportbit::kVehicleList);
  ASSERT_EQ(lines.size(), 9 + 4 + (stop - first));
  EXPECT_EQ(lines[9], "\"Export Version:\",\"VehicleTS V2.12\"");
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"Seconds\"");
  EXPECT_EQ(lines[11], "\"Title:\",\"Vehicle Timestamps\"");
  EXPECT_EQ(lines[12],
            "\"Time Stamp\",\"Lane\",\"Class\",\"Speed\",\"Axles\",\"Spacing 1\",\"Spacing 2\",\"Spacing 3\","
            "\"Spacing 4\",\"Spacing 5\",\"Spacing 6\",\"Spacing 7\",\"Spacing 8\",\"Spacing 9\"");
  EXPECT_EQ(Split(lines[13])[0], "0.000000");  // the vehicle at the range start

  // Times are written in seconds since the range start, so each row shows FirstOnA minus this
  // offset.
  const double offset = range.Start.SecondsSince(start);
  bool sawTwoAxles = false;
  for (size_t i = first; i < stop; ++i) {
    const VEHICLE_DATA& v = vehicles[i];
    const std::string& line = lines[13 + i - first];
    const std::vector<std::string> f = Split(line);
    ASSERT_EQ(f.size(), 14u) << line;
    EXPECT_EQ(f[0], csv::Fixed6(v.FirstOnA.Seconds() - offset));
    // These are the names the shared study gives its two lanes.
    EXPECT_EQ(f[1], v.Lane == 1 ? "\"Northbound\"" : "\"Southbound\"");
    EXPECT_EQ(f[2], std::to_string(v.Class));
    EXPECT_EQ(f[3], std::to_string(v.Speed));
    EXPECT_EQ(f[4], std::to_string(v.AxleCount));
    // There are always nine spacing columns, and those beyond AxleCount-1 stay empty.
    for (int k = 0; k < 9; ++k) {
      const std::string want = k < v.AxleCount - 1 ? std::to_string(v.AxleSpacings[k]) : "";
      EXPECT_EQ(f[5 + k], want) << line;
    }
    if (v.AxleCount == 2) {
      sawTwoAxles = true;
      // A two-axle vehicle has one spacing, so eight empty fields follow it and the line ends in
      // eight commas.
      EXPECT_EQ(line.substr(line.size() - 8), ",,,,,,,,") << line;
    }
  }
  EXPECT_TRUE(sawTwoAxles);
  // The study's day lists were walked; its day lists now hold the last day.
}

TEST_F(CsvExport, TimestampFormatsAndSpacingsInInches) {
  ProcessedStudy& s = *shared_;
  const std::vector<VEHICLE_DATA> vehicles = s.DayVehicles();
  const KMDateTime start = s.Start();
  RangeSelection range = exporttest::WholeRange(s);

  // Format 1 writes each time as a fractional day number of the absolute time, not as an offset
  // from the range start.
  range.TimestampFormat = 1;
  std::vector<std::string> lines = Export(s, range, reportbit::kVehicleList);
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"Days\"");
  const KMDateTime t0 = start.AddSeconds(vehicles[0].FirstOnA.Seconds());
  EXPECT_EQ(Split(lines[13])[0], csv::Fixed6(t0.ToDateTime()));
  EXPECT_EQ(Split(lines[13])[0].substr(0, 6), "45811.");  // 2025-06-03

  // Format 2 writes a quoted short date and h:m:s time, day first because the study is metric.
  range.TimestampFormat = 2;
  lines = Export(s, range, reportbit::kVehicleList);
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"DateTime\"");
  EXPECT_EQ(Split(lines[13])[0], "\"" + t0.FormatShortDate() + " " + t0.FormatTimeHMS(":") + "\"");
  EXPECT_EQ(Split(lines[13])[0].substr(0, 12), "\"03/06/2025 ");

  range.TimestampFormat = 7;  // unknown formats write seconds
  lines = Export(s, range, reportbit::kVehicleList);
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"Seconds\"");
  EXPECT_EQ(Split(lines[13])[0],
            csv::Fixed6(vehicles[0].FirstOnA.Seconds() - range.Start.SecondsSince(start)));

  // English units: speeds in mph (processing), spacings in whole inches cut toward zero.
  s.study.Settings.Metric = 0;
  range.TimestampFormat = 0;
  // The vehicles are read again after the switch, since processing produces the mph speeds the
  // export must match.
  const std::vector<VEHICLE_DATA> mph = s.DayVehicles();
  lines = Export(s, range, reportbit::kVehicleList);
  s.study.Settings.Metric = 1;
  ASSERT_EQ(lines.size(), 13 + mph.size());
  // Every 37th row is checked, which samples the list without comparing all of it.
  for (size_t i = 0; i < mph.size(); i += 37) {
    const std::vector<std::string> f = Split(lines[13 + i]);
    EXPECT_EQ(f[3], std::to_string(mph[i].Speed));
    // Spacings are cm times 0.3937…, truncated. For example, 300 cm gives 118.11, written as 118,
    // as the last check confirms.
    for (int k = 0; k < mph[i].AxleCount - 1 && k < 9; ++k)
      EXPECT_EQ(f[5 + k], std::to_string(static_cast<int>(mph[i].AxleSpacings[k] * 0.39370078740157477)));
  }
  EXPECT_EQ(static_cast<int>(300 * 0.39370078740157477), 118);
}

TEST_F(CsvExport, HoseHitListTwoColumnsOrFourForTheFixedRecordUnit) {
  ProcessedStudy& s = *shared_;
  const std::vector<ProcessedStudy::Hit> hits = s.DayHits();
  RangeSelection range = exporttest::WholeRange(s);
  // A stop at hit 300's time leaves out that hit, which gives exactly 300 rows.
  range.Stop = s.Start().AddSeconds(hits[300].seconds);
  std::vector<std::string> lines = Export(s, range, reportbit::kHoseHitList);
  ASSERT_EQ(lines.size(), 13u + 300u);
  EXPECT_EQ(lines[9], "\"Export Version:\",\"HoseTS V2.01\"");
  EXPECT_EQ(lines[11], "\"Title:\",\"Hose Timestamps\"");
  EXPECT_EQ(lines[12], "\"Time Stamp\",\"Hose\"");
  for (size_t i = 0; i < 300; ++i) {
    // The hose letter is 'A' plus the channel number.
    const std::string hose(1, static_cast<char>('A' + hits[i].channel));
    EXPECT_EQ(lines[13 + i], csv::Fixed6(hits[i].seconds) + ",\"" + hose + "\"");
  }

  // The other two time stamp formats.
  const KMDateTime t0 = s.Start().AddSeconds(hits[0].seconds);
  range.TimestampFormat = 1;
  lines = Export(s, range, reportbit::kHoseHitList);
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"Days\"");
  EXPECT_EQ(lines[13], csv::Fixed6(t0.ToDateTime()) + ",\"" +
                           std::string(1, static_cast<char>('A' + hits[0].channel)) + "\"");
  range.TimestampFormat = 2;
  lines = Export(s, range, reportbit::kHoseHitList);
  EXPECT_EQ(lines[10], "\"Time Stamp Format:\",\"DateTime\"");
  EXPECT_EQ(lines[13], "\"" + t0.FormatShortDate() + " " + t0.FormatTimeHMS(":") + "\",\"" +
                           std::string(1, static_cast<char>('A' + hits[0].channel)) + "\"");
  ASSERT_EQ(lines.size(), 13u + 300u);

  // A one-day FixedRecord study, which reports model 8, adds "Data Type" and "Amplitude" columns
  // to each hit row.
  ProcessedStudy fixed(1.0, 200, synth::Format::FixedRecord, 3);
  ASSERT_EQ(fixed.study.Header.ModelNumber, 8);
  const std::vector<ProcessedStudy::Hit> fixedHits = fixed.DayHits();
  lines = Export(fixed, exporttest::WholeRange(fixed), reportbit::kHoseHitList);
  ASSERT_EQ(lines.size(), 13 + fixedHits.size());
  EXPECT_EQ(lines[12], "\"Time Stamp\",\"Hose\",\"Data Type\",\"Amplitude\"");
  // Every 11th hit is checked against its type and amplitude.
  for (size_t i = 0; i < fixedHits.size(); i += 11) {
    const auto& h = fixedHits[i];
    EXPECT_EQ(lines[13 + i], csv::Fixed6(h.seconds) + ",\"" +
                                 std::string(1, static_cast<char>('A' + h.channel)) + "\"," +
                                 std::to_string(h.dataType) + "," + std::to_string(h.amplitude));
  }
}

TEST_F(CsvExport, AStudyWithoutDaysGivesTheHeadersOnly) {
  // A study with zero days has no memory chunks, yet both lists still write their 9 + 4 header
  // lines.
  ProcessedStudy s(0.0, 0);
  ASSERT_EQ(s.study.NewestChunk.Oldest(), nullptr);
  EXPECT_EQ(Export(s, exporttest::WholeRange(s), reportbit::kVehicleList).size(), 13u);
  EXPECT_EQ(Export(s, exporttest::WholeRange(s), reportbit::kHoseHitList).size(), 13u);
}

// Python's csv reader decodes the file as cp1252, so 0x80 becomes the euro sign and 0xE9 and 0xFC
// become é and ü. rows[3] is the Location line, and rows[13] is the first vehicle row. Its lane
// name and a count of 14 fields show that the quoted commas did not split any field.
TEST_F(CsvExport, TextsWithCommaQuoteAndWindows1252RoundTripThroughPythonCsv) {
  ProcessedStudy& s = *shared_;
  const std::string location = "Elm Rd, \"old\" bridge \x80 caf\xE9";
  std::strcpy(s.study.Settings.Location, location.c_str());
  std::strcpy(s.study.Layout.Lanes[0].Name, "North, \"up\" \xFC");
  std::strcpy(s.study.Layout.Lanes[1].Name, "South, \"up\" \xFC");
  Export(s, exporttest::WholeRange(s), reportbit::kVehicleList);
  // The lane names are set back because other tests expect "Northbound" and "Southbound".
  std::strcpy(s.study.Layout.Lanes[0].Name, "Northbound");
  std::strcpy(s.study.Layout.Lanes[1].Name, "Southbound");

  const std::string script =
      "import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], encoding='cp1252', newline='')))\n"
      "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
      "    out.write(rows[3][1] + '\\n' + rows[13][1] + '\\n' + str(len(rows[13])) + '\\n')\n";
  const std::string result = folder_.File("cells.txt");
  int status = -1;
  // Both the call and the script's exit status must be 0 before the written cells are read.
  ASSERT_EQ(platform::RunProgram("python3", {"-c", script, folder_.File("out.csv"), result}, &status), 0);
  ASSERT_EQ(status, 0);
  const std::string cells = ReadFile(result);
  // The first vehicle may be on either lane, so either lane name is accepted.
  EXPECT_TRUE(cells == "Elm Rd, \"old\" bridge \u20AC caf\u00E9\nNorth, \"up\" \u00FC\n14\n" ||
              cells == "Elm Rd, \"old\" bridge \u20AC caf\u00E9\nSouth, \"up\" \u00FC\n14\n")
      << cells;
}

}  // namespace
}  // namespace lwb
