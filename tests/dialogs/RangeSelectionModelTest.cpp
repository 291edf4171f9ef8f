// What the range dialog lists, what ticks do, how typed times snap and what Continue writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/DialogFixtures.h"
#include "dialogs/RangeSelectionModel.h"
#include "study/RangeSelection.h"

namespace lwb::rangedialog {
namespace {

using lwb::testing::ProcessedStudy;

// "label/lane bit/check box" per row, for compact comparisons.
std::vector<std::string> Describe(const SelectionRows& rows) {
  // Each row becomes four slash-separated fields: label, type bit, lane bit, and "x" or "-" for a
  // check box. For example, "Total/1/2147483648/x" is Volume's Total row with the high lane bit.
  std::vector<std::string> out;
  for (const SelectionRow& r : rows)
    out.push_back(r.Label + "/" + std::to_string(r.TypeBit) + "/" + std::to_string(r.LaneBit) +
                  (r.HasCheckBox ? "/x" : "/-"));
  return out;
}

// Takes one to four lanes and names each from the fixed list in order.
LAYOUT_DATA Layout(int lanes) {
  LAYOUT_DATA l;
  l.LaneCount = lanes;
  const char* names[] = {"Eastbound", "Westbound", "Lane 3", "Lane 4"};
  for (int i = 0; i < lanes; ++i) l.Lanes[i].SetName(names[i]);
  return l;
}

TEST(RangeDialogRows, OneLaneHasNoHeaderCheckBoxAndNoTotal) {
  // With one lane the Volume header has no check box and no Total row is added, since a single
  // lane is its own total. The unknown type bit 1024 adds no row.
  SelectionRows rows(1);
  AddReportRows(rows, Layout(1), kVolume, true, kAllLanes);
  AddReportRows(rows, Layout(1), kWeeklyVolume, false, kAllLanes);
  AddReportRows(rows, Layout(1), 1024, true, kAllLanes);  // unknown bit: nothing
  EXPECT_EQ(Describe(rows),
            (std::vector<std::string>{"Volume/1/0/-", "Eastbound/1/1/x", "Weekly Volume/256/0/x"}));
}

// Per-lane types list a header (lane bit 0), lanes 1 and 2 (bits 1 and 2) and Total (bit
// 2147483648). Weekly Volume is a header alone.
TEST(RangeDialogRows, PrintRowsOfATwoLaneStudyAndOfAVolumeOnlyStudy) {
  const auto study = ProcessedStudy();
  const std::vector<std::string> expected = {
      "Volume/1/0/x",          "Northbound/1/1/x",      "Southbound/1/2/x", "Total/1/2147483648/x",
      "Weekly Volume/256/0/x", "Classifications/4/0/x", "Northbound/4/1/x", "Southbound/4/2/x",
      "Total/4/2147483648/x",  "Speeds/8/0/x",          "Northbound/8/1/x", "Southbound/8/2/x",
      "Total/8/2147483648/x"};
  EXPECT_EQ(Describe(PrintRows(*study)), expected);

  // A volume-only layout drops Classifications and Speeds and keeps the same Volume and Weekly
  // rows.
  const auto volume = ProcessedStudy(true);
  ASSERT_TRUE(volume->Layout.IsVolumeOnly());
  EXPECT_EQ(Describe(PrintRows(*volume)),
            (std::vector<std::string>{"Volume/1/0/x", "Northbound/1/1/x", "Southbound/1/2/x",
                                      "Total/1/2147483648/x", "Weekly Volume/256/0/x"}));
}

TEST(RangeDialogRows, ExportRowsPerType) {
  const auto study = ProcessedStudy();
  // A header is shown in brackets, a Total row as T, and a lane by its first letter; "[Volume] N S
  // T" is a header with Northbound, Southbound and Total.
  auto labels = [&](int32_t code) {
    std::string out;
    for (const SelectionRow& r : ExportRows(*study, code))
      out += (r.LaneBit == 0 ? "[" + r.Label + "]" : r.Label == "Total" ? "T" : r.Label.substr(0, 1)) + " ";
    return out;
  };
  struct Case {
    int32_t code;
    std::string rows;
  } cases[] = {
      {kExportCsv,
       "[Volume] N S T [Axle Volume] N S T [Classifications] N S T [Speeds] N S T [All-In-One] [Vehicle "
       "List] "
       "[Hose Hit List] "},
      {kExportPdf, "[Volume] N S T [Classifications] N S T [Speeds] N S T "},
      {kExportPrn, "[Volume] N S T [Classifications] N S T [Speeds] N S T [All-In-One] "},
      {kExportFdot, "[Volume] N S T [Classifications] N S T [Speeds] N S T [All-In-One] "},
      {kExportHdot, "[Volume] N S [Classifications] N S [Speeds] N S [All-In-One] "},
      {kExportIndot, "[Volume] N S [Classifications] N S [Speeds] N S [All-In-One] "},
      {kExportWsdot, "[Volume] N S [Classifications] N S [Speeds] N S "},
      {kExportGeocounts, "[Axle Volume] N S [Vehicle List] "},
  };
  // Only CSV lists every type. HDOT, INDOT, WSDOT and Geocounts drop the Total rows. Geocounts
  // offers only Axle Volume and Vehicle List.
  for (const Case& c : cases) EXPECT_EQ(labels(c.code), c.rows) << "code " << c.code;

  // HDOT on three lanes: lanes 1 and 2 only, no Total.
  const auto three = ProcessedStudy(false, 0.5, "Northbound", "Southbound", 3);
  SelectionRows hdot = ExportRows(*three, kExportHdot);
  EXPECT_EQ(Describe(hdot)[0], "Volume/1/0/x");
  EXPECT_EQ(Describe(hdot)[1], "Northbound/1/1/x");
  EXPECT_EQ(Describe(hdot)[2], "Southbound/1/2/x");
  // The fourth row is already the next header, so the third lane is left out as well as Total.
  EXPECT_EQ(Describe(hdot)[3], "Classifications/4/0/x");

  // The CSV-and-PDF-only model: two export types, and a stored PRN type shows the CSV rows.
  EXPECT_EQ(ExportTypeItems(kCsvPdfOnlyModel).size(), 2u);
  EXPECT_EQ(ExportTypeItems(5).size(), 9u);
  EXPECT_EQ(EffectiveExportCode(kExportPrn, kCsvPdfOnlyModel), kExportCsv);
  EXPECT_EQ(EffectiveExportCode(kExportPdf, kCsvPdfOnlyModel), kExportPdf);
  EXPECT_EQ(EffectiveExportCode(kExportPrn, 5), kExportPrn);
}

TEST(RangeDialogRows, TicksPropagateFromHeadersAndBecomeEntries) {
  const auto study = ProcessedStudy();
  SelectionRows rows = PrintRows(*study);
  // With nothing ticked Continue is disabled.
  EXPECT_FALSE(OptionPanelsFor(rows, 0).ContinueEnabled);

  // A header tick reaches only the rows of its own type, down to the next header.
  SetRowChecked(rows, 0, true);  // Volume header ticks its lanes and its Total
  EXPECT_TRUE(rows[1].Checked && rows[2].Checked && rows[3].Checked);
  EXPECT_FALSE(rows[4].Checked);  // Weekly Volume is another type
  EXPECT_TRUE(OptionPanelsFor(rows, 0).ContinueEnabled);
  SetRowChecked(rows, 0, false);
  EXPECT_FALSE(rows[1].Checked || rows[2].Checked || rows[3].Checked);

  // Lane 1 and Total of Volume, lane 2 of Speeds: two entries.
  SetRowChecked(rows, 1, true);
  SetRowChecked(rows, 3, true);
  SetRowChecked(rows, 11, true);
  ASSERT_EQ(rows[11].Label, "Southbound");
  ASSERT_EQ(rows[11].TypeBit, kSpeeds);
  RangeSelection sel;
  // Each type with ticked rows becomes one entry whose lane mask ORs its ticked lanes. Lane 1 (1)
  // and Total (0x80000000) give 0x80000001, and Speeds lane 2 gives 2. Header rows add no lane
  // bits.
  StoreSelectedReports(rows, sel);
  ASSERT_EQ(sel.NumEntries, 2);
  EXPECT_EQ(sel.EntryType[0], kVolume);
  EXPECT_EQ(static_cast<uint32_t>(sel.EntryLanes[0]), 0x80000001u);
  EXPECT_EQ(sel.EntryType[1], kSpeeds);
  EXPECT_EQ(sel.EntryLanes[1], 2);

  SetRowChecked(rows, 4, true);
  // A ticked Weekly Volume row turns on the weekly options panel.
  EXPECT_TRUE(OptionPanelsFor(rows, 0).WeeklyOptions);
}

TEST(RangeDialogRows, TimestampFormatShowsForTimestampListsOutsideGeocounts) {
  const auto study = ProcessedStudy();
  SelectionRows csv = ExportRows(*study, kExportCsv);
  size_t vehicleList = 0;
  for (size_t i = 0; i < csv.size(); ++i)
    if (csv[i].TypeBit == kVehicleList) vehicleList = i;
  SetRowChecked(csv, vehicleList, true);
  // A ticked Vehicle List under CSV shows the timestamp-format options.
  EXPECT_TRUE(OptionPanelsFor(csv, kExportCsv).TimestampOptions);
  SelectionRows gc = ExportRows(*study, kExportGeocounts);
  SetRowChecked(gc, gc.size() - 1, true);
  ASSERT_EQ(gc.back().TypeBit, kVehicleList);
  const OptionPanels p = OptionPanelsFor(gc, kExportGeocounts);
  EXPECT_TRUE(p.ContinueEnabled);
  // Under Geocounts the same tick enables Continue but no timestamp options.
  EXPECT_FALSE(p.TimestampOptions);
}

TEST(RangeDialogPanels, DirectionBoxesOfHdotAndIndot) {
  LAYOUT_DATA two = Layout(2);
  // HDOT has one primary-direction box listing the lane names in lane order, and no second box.
  ExportPanels hdot = ExportPanelsFor(two, kExportHdot);
  EXPECT_TRUE(hdot.Prn);
  EXPECT_EQ(hdot.Direction1Label, "Primary Direction:");
  ASSERT_EQ(hdot.Direction1Items.size(), 2u);
  EXPECT_EQ(hdot.Direction1Items[1].first, "Westbound");
  EXPECT_FALSE(hdot.Direction2Visible);

  ExportPanels indot = ExportPanelsFor(two, kExportIndot);
  // INDOT labels each direction box with its lane name and preselects POS or NEG from the name; a
  // one-lane layout has no second box.
  EXPECT_EQ(indot.Direction1Label, "Eastbound");
  EXPECT_EQ(indot.Direction1Index, 0);  // "East..." is positive
  EXPECT_TRUE(indot.Direction2Visible);
  EXPECT_EQ(indot.Direction2Index, 1);  // Westbound negative
  EXPECT_FALSE(ExportPanelsFor(Layout(1), kExportIndot).Direction2Visible);

  // Plain PRN shows no direction boxes, and CSV shows no PRN panel.
  EXPECT_FALSE(ExportPanelsFor(two, kExportPrn).Direction1Visible);
  EXPECT_TRUE(ExportPanelsFor(two, kExportGeocounts).Geocounts);
  EXPECT_FALSE(ExportPanelsFor(two, kExportCsv).Prn);
}

TEST(RangeDialogTimes, SnappingToTheInterval) {
  struct Case {
    const char* text;
    int interval;
    bool start;
    const char* expected;
    bool nextDay;
  } cases[] = {
      {"08:07", 15, true, "08:15", false},  {"17:52", 15, false, "17:45", false},
      {"08:15", 60, true, "09:00", false},  {"08:15", 15, true, "08:15", false},
      {"23:50", 15, true, "00:00", true},  // carries into the next day, never hour 24
      {"23:10", 60, true, "00:00", true},   {"24:15", 15, true, "24:15", false},
      {"24:00", 15, false, "24:00", false}, {" 8:07", 5, true, "08:10", false},
      {"24:50", 15, true, "01:00", true},  // midnight + 50 rounds up to 01:00 of the next day
      {"24:15", 60, true, "01:00", true},   {"24:50", 15, false, "24:45", false},
      {"ab:cd", 15, true, "ab:cd", false},  // no number counts as 0, which fits
  };
  // A start rounds up and a stop rounds down to a multiple of the interval. A start that reaches
  // 24:00 or beyond is written as the time on the next day with NextDay set, e.g. 24:50 on 15
  // minutes gives 25:00, shown as 01:00. Hour-24 text that already fits, or a stop, is left as
  // typed. A leading space reads as a digit position, and the output is zero-padded.
  for (const Case& c : cases) {
    const SnappedTime t = SnapTime(c.text, c.interval, c.start);
    EXPECT_EQ(t.Text, c.expected) << c.text;
    EXPECT_EQ(t.NextDay, c.nextDay) << c.text;
  }
  // The date format decides the field order; the year rolls over on 31 December, and 28 February
  // 2024 steps to the leap day.
  EXPECT_EQ(NextDayText("12/31/2025", "mm/dd/yyyy"), "01/01/2026");
  EXPECT_EQ(NextDayText("28/02/2024", "dd/mm/yyyy"), "29/02/2024");
}

TEST(RangeDialogTimes, DatesAndTimesThatParse) {
  // A two-digit year is read in the 2000s, and the day and month positions follow the format.
  EXPECT_TRUE(ParseDate("03/07/2025", "mm/dd/yyyy").has_value());
  KMDateTime march7;
  march7.EncodeDateTime(2025, 3, 7, 0, 0, 0);
  EXPECT_EQ(*ParseDate("03/07/2025", "mm/dd/yyyy"), march7);
  EXPECT_EQ(*ParseDate("07/03/2025", "dd/mm/yyyy"), march7);
  EXPECT_EQ(*ParseDate("07/03/25", "dd/mm/yyyy"), march7);
  // Day 30 of February, month 13, all zeros, short or non-digit text, and February 29 of a
  // non-leap year all fail.
  for (const char* bad : {"02/30/2025", "13/01/2025", "00/00/0000", "1/2", "aa/bb/cccc", "", "02/29/2025"})
    EXPECT_FALSE(ParseDate(bad, "mm/dd/yyyy").has_value()) << bad;
  // Times parse to minutes after midnight. Hour 24 is accepted, so "24:15" is 1455, but hour 25,
  // minute 60, a missing colon and a one-digit minute are not.
  EXPECT_EQ(ParseTime("08:15"), 8u * 60 + 15);
  EXPECT_EQ(ParseTime("24:15"), 24u * 60 + 15);
  for (const char* bad : {"25:00", "12:60", "1215", "12:5", "", "x1:00"})
    EXPECT_FALSE(ParseTime(bad).has_value()) << bad;
}

TEST(RangeDialogTimes, DataSummaryAndOfferedDays) {
  const auto study = ProcessedStudy(false, 1.5);
  EXPECT_EQ(DataSummaryStart(*study).FormatTimeHM(":"), "09:00");
  const KMDateTime stop = DataSummaryStop(*study);
  EXPECT_GT(stop, DataSummaryStart(*study));
  // One start day is offered per calendar day from the data start through the summary stop, and a
  // range of a single instant still offers its day.
  const std::vector<KMDateTime> days = StartDays(study->DataStart, stop);
  ASSERT_EQ(days.size(), 2u);  // 3 and 4 June 2025
  EXPECT_EQ(days[0].FormatDateYMD("-"), "2025-06-03");
  EXPECT_EQ(days[1].FormatDateYMD("-"), "2025-06-04");
  EXPECT_EQ(StartDays(stop, stop).size(), 1u);
}

// ---- Continue ----

ContinueInput DaysInput(int year, int month, int day, const char* numDays) {
  // The rows are an unticked Volume header without a box and one ticked lane row, so an accepted
  // Continue stores exactly one entry.
  ContinueInput in;
  in.StartDay.EncodeDateTime(static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                             static_cast<uint8_t>(day), 0, 0, 0);
  in.NumDaysText = numDays;
  in.Rows = {{"Volume", kVolume, 0, false, false}, {"Lane 1", kVolume, 1, true, true}};
  return in;
}

ContinueInput CustomInput(const char* startDate, const char* startTime, const char* stopDate,
                          const char* stopTime) {
  // Builds on the by-day input and switches to specific times, keeping its rows.
  ContinueInput in = DaysInput(2025, 3, 7, "1");
  in.SelectByDays = false;
  in.StartDate = startDate;
  in.StartTime = startTime;
  in.StopDate = stopDate;
  in.StopTime = stopTime;
  return in;
}

std::string Ymdhm(const KMDateTime& t) {
  return t.FormatDateYMD("-") + " " + t.FormatTimeHM(":");
}

TEST(RangeDialogContinue, ByDaysCoversWholeDays) {
  RangeSelection sel;
  // Two days from 7 March run from 00:00 on the 7th to 23:59 on the 8th.
  ContinueResult r = ApplyContinue(DaysInput(2025, 3, 7, "2"), sel, nullptr);
  ASSERT_TRUE(r.Accepted);
  EXPECT_EQ(Ymdhm(sel.Start), "2025-03-07 00:00");
  EXPECT_EQ(Ymdhm(sel.Stop), "2025-03-08 23:59");
  EXPECT_EQ(sel.SelectByDays, 1);
  EXPECT_EQ(sel.NumDays, 2);
  EXPECT_EQ(sel.Valid, 1);
  EXPECT_EQ(sel.NumEntries, 1);

  // A zero, negative, empty or unreadable day count is taken as one day, and the result text is
  // rewritten to "1" for the box.
  for (const char* zero : {"0", "-3", "", "x"}) {
    r = ApplyContinue(DaysInput(2025, 3, 7, zero), sel, nullptr);
    ASSERT_TRUE(r.Accepted);
    EXPECT_EQ(r.NumDaysText, "1") << zero;
    EXPECT_EQ(sel.NumDays, 1);
    EXPECT_EQ(Ymdhm(sel.Stop), "2025-03-07 23:59");
  }
}

TEST(RangeDialogContinue, SpecificTimesWithHour24AndBlanks) {
  RangeSelection sel;
  // 24:15 on 7 March is stored as 00:15 on 8 March, and a 24:00 stop on the 8th becomes 00:00 on
  // the 9th.
  ASSERT_TRUE(
      ApplyContinue(CustomInput("03/07/2025", "24:15", "03/08/2025", "24:00"), sel, nullptr).Accepted);
  EXPECT_EQ(Ymdhm(sel.Start), "2025-03-08 00:15");
  EXPECT_EQ(Ymdhm(sel.Stop), "2025-03-09 00:00");
  EXPECT_EQ(sel.SelectByDays, 0);
  ASSERT_TRUE(
      ApplyContinue(CustomInput("03/07/2025", " 8:00", "03/07/2025", "17:45"), sel, nullptr).Accepted);
  EXPECT_EQ(Ymdhm(sel.Start), "2025-03-07 08:00");
}

TEST(RangeDialogContinue, RefusedRangesChangeNothing) {
  RangeSelection sel;
  ASSERT_TRUE(ApplyContinue(DaysInput(2025, 3, 7, "2"), sel, nullptr).Accepted);
  const RangeSelection before = sel;
  struct Case {
    ContinueInput in;
    const char* says;
  } cases[] = {
      {CustomInput("02/30/2025", "08:00", "03/08/2025", "17:00"), "start date"},
      {CustomInput("03/07/2025", "08:00", "  /  /    ", "17:00"), "stop date"},
      {CustomInput("03/07/2025", "25:00", "03/08/2025", "17:00"), "start time"},
      {CustomInput("03/07/2025", "08:00", "03/07/2025", "08:00"), "before the stop"},
      {CustomInput("03/08/2025", "08:00", "03/07/2025", "09:00"), "before the stop"},
  };
  // Each refused input names the failing part in its message, and the earlier selection is left
  // exactly as it was. An empty stop mask or a stop not after the start is refused too.
  for (const Case& c : cases) {
    const ContinueResult r = ApplyContinue(c.in, sel, nullptr);
    EXPECT_FALSE(r.Accepted);
    EXPECT_NE(r.Message.find(c.says), std::string::npos) << r.Message;
    EXPECT_EQ(sel.Start, before.Start);
    EXPECT_EQ(sel.Stop, before.Stop);
    EXPECT_EQ(sel.SelectByDays, 1);
    EXPECT_EQ(sel.NumEntries, before.NumEntries);
  }
}

TEST(RangeDialogContinue, AadtFactorMustBeUsableWhenTheWeeklyReportShowsIt) {
  // A blank factor means 1.0, and surrounding spaces are trimmed. Zero, negative, non-finite, very
  // large and comma-decimal values are refused.
  EXPECT_EQ(ParseAadtFactor(""), 1.0f);
  EXPECT_EQ(ParseAadtFactor(" 1.25 "), 1.25f);
  for (const char* bad : {"abc", "0", "-1", "nan", "inf", "1e9", "1,5"})
    EXPECT_FALSE(ParseAadtFactor(bad).has_value()) << bad;

  ContinueInput in = DaysInput(2025, 3, 7, "1");
  in.Rows.push_back({"Weekly Volume", kWeeklyVolume, 0, true, true});
  in.ShowAADT = true;
  in.AadtFactorText = "abc";
  RangeSelection sel;
  ContinueResult r = ApplyContinue(in, sel, nullptr);
  // The factor is checked only while the weekly report shows AADT; a refused factor leaves the
  // selection invalid.
  EXPECT_FALSE(r.Accepted);
  EXPECT_EQ(r.Caption, "Invalid AADT Factor");
  EXPECT_EQ(sel.Valid, 0);
  in.ShowAADT = false;  // not shown: an unreadable factor is 1.0 as before
  ASSERT_TRUE(ApplyContinue(in, sel, nullptr).Accepted);
  EXPECT_EQ(sel.AADTFactor, 1.0f);
  in.ShowAADT = true;
  in.AadtFactorText = "0.92";
  ASSERT_TRUE(ApplyContinue(in, sel, nullptr).Accepted);
  EXPECT_FLOAT_EQ(sel.AADTFactor, 0.92f);
  EXPECT_EQ(sel.ShowAADT, 1);
}

TEST(RangeDialogContinue, ExportFieldsAndOptions) {
  ContinueInput in = DaysInput(2025, 3, 7, "1");
  in.ExportType = kExportIndot;
  in.TimestampFormat = 2;
  in.SplitByDay = true;
  // Preset 1 with no custom text supplies the file-name template, copied into the selection
  // unchanged.
  in.Template.SetPresetFormat(1, "");
  in.StationNumber = "000123";
  in.IdNumber = "42";
  in.City = "Cit\xC3\xA9";
  in.County = "Lake";
  in.Location = "Main St";
  in.Direction1 = "POS";
  in.Direction2 = "NEG";
  RangeSelection sel;
  ExportFields f;
  // The free-text fields and the two direction texts reach the export fields byte for byte, UTF-8
  // included.
  ASSERT_TRUE(ApplyContinue(in, sel, &f).Accepted);
  EXPECT_EQ(f.StationNumber, "000123");
  EXPECT_EQ(f.City, "Cit\xC3\xA9");
  EXPECT_EQ(f.DirectionText[0], "POS");
  EXPECT_EQ(f.DirectionText[1], "NEG");
  EXPECT_EQ(sel.ExportType, kExportIndot);
  EXPECT_EQ(sel.TimestampFormat, 2);
  EXPECT_EQ(sel.SplitByDay, 1);
  EXPECT_EQ(sel.FilenameFormat.FormatString, in.Template.FormatString);

  // Geocounts: the station number is the station ID when auto-naming, else empty; path characters of a
  // station ID never reach a file name.
  in.ExportType = kExportGeocounts;
  in.GeocountsStationId = "A/B 12";
  ASSERT_TRUE(ApplyContinue(in, sel, &f).Accepted);
  // "A/B 12" becomes "A-B12": the slash turns to a dash and the space is dropped.
  EXPECT_EQ(f.StationNumber, "A-B12");
  in.GeocountsAutoFilename = false;
  ASSERT_TRUE(ApplyContinue(in, sel, &f).Accepted);
  EXPECT_EQ(f.StationNumber, "");
  // Outer and inner spaces are dropped, both slash kinds become dashes, and the trailing pair of
  // dots does not survive as "..".
  EXPECT_EQ(StationIdFromLocation("  Main St / 5th\\..  "), "MainSt-5th-.-");
}

}  // namespace
}  // namespace lwb::rangedialog
