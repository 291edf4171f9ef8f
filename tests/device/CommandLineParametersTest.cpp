// The command line from argv: switch names in any case, values that start with "/" or hold blanks,
// and what the study switches put into a study.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "device/CommandLineParameters.h"
#include "device/LWBBase.h"
#include "study/DeviceSettings.h"
#include "study/Preferences.h"
#include "study/RoadLayout.h"

namespace lwb {
namespace {

using Args = std::vector<std::string>;

// Puts a program path in front as argv[0], since Parse reads the whole argv, and parses against
// default preferences so that every case starts from the same state.
CommandLineParameters Parsed(Args args) {
  args.insert(args.begin(), "/usr/bin/larkspur-workbook");
  PreferencesData prefs;
  CommandLineParameters p;
  p.Parse(args, prefs);
  return p;
}

// One row of the argv table: a label that SCOPED_TRACE shows on failure, the arguments after
// argv[0], and the checks run on the parsed result.
struct ArgvCase {
  const char* what;
  Args args;
  std::function<void(const CommandLineParameters&)> check;
};

TEST(CommandLineParameters, ArgvTable) {
  const std::vector<ArgvCase> cases = {
      {"no arguments: no batch", {}, [](const CommandLineParameters& p) { EXPECT_FALSE(p.batchMode); }},
      {"/S alone starts no batch",
       {"/S", "x.lwb"},
       [](const CommandLineParameters& p) {
         // /S names a file to save to, but unlike /C or /O it does not turn on batch mode by
         // itself.
         EXPECT_FALSE(p.batchMode);
         EXPECT_TRUE(p.saveGiven);
         EXPECT_EQ(p.saveFile, "x.lwb");
       }},
      {"/C /D scans every port",
       {"/C", "/D"},
       [](const CommandLineParameters& p) {
         EXPECT_TRUE(p.batchMode && p.connectGiven && p.downloadGiven);
         // /C is followed by another switch, so it takes no value and the port stays 0, which
         // means every port is scanned.
         EXPECT_EQ(p.port, 0);
       }},
      {"lower-case names, port, quoted path with blanks",
       {"/c", "3", "/d", "/s", "/home/ana/my site 12.lwb"},
       [](const CommandLineParameters& p) {
         // Names match in any case, and a value that holds blanks arrives as one argv element and
         // is kept whole.
         EXPECT_TRUE(p.connectGiven && p.downloadGiven && p.saveGiven);
         EXPECT_EQ(p.port, 3);
         EXPECT_EQ(p.saveFile, "/home/ana/my site 12.lwb");
       }},
      {"a value that starts with / is a value",
       {"/O", "/home/ana/site.lwb", "/Scheme", "FHWA"},
       [](const CommandLineParameters& p) {
         // After /O the next argument is read as its value even though it begins with /, so a path
         // is never taken for a switch; /Scheme matches /SCHEME in the same way.
         EXPECT_TRUE(p.openGiven && p.batchMode);
         EXPECT_EQ(p.openFile, "/home/ana/site.lwb");
         EXPECT_EQ(p.schemeName, "FHWA");
       }},
      {"a switch's text inside a value is no switch",
       {"/O", "a.lwb", "/LOCATION", "Main St /D /CLEAR", "/COMMENTS", "/help"},
       [](const CommandLineParameters& p) {
         // Arguments used as values are skipped by the switch search, so the /D, /CLEAR and /help
         // inside them set nothing.
         EXPECT_FALSE(p.downloadGiven || p.clearGiven || p.helpGiven);
         EXPECT_EQ(p.location, "Main St /D /CLEAR");
         EXPECT_EQ(p.comments, "/help");
       }},
      {"-name and --name work too", {"--o", "a.lwb", "-ID", "NB-12"},
       [](const CommandLineParameters& p) {
         // A single or double dash works in place of the slash.
         EXPECT_EQ(p.openFile, "a.lwb");
         EXPECT_TRUE(p.idGiven);
         EXPECT_EQ(p.newUnitId, "NB-12");
       }},
      {"/help wins and is a batch", {"/C", "/D", "/HELP"},
       [](const CommandLineParameters& p) { EXPECT_TRUE(p.helpGiven && p.batchMode); }},
      {"an empty value counts as absent", {"/O", ""},
       [](const CommandLineParameters& p) { EXPECT_FALSE(p.openGiven || p.batchMode); }},
      {"only the first occurrence counts", {"/O", "first.lwb", "/O", "second.lwb"},
       [](const CommandLineParameters& p) { EXPECT_EQ(p.openFile, "first.lwb"); }},
      {"export: type, lane mask with the total, file", {"/O", "site.lwb", "/E", "volume", "/ET", "csv", "/L", "17", "/EF", "/tmp/out/vol.csv"},
       [](const CommandLineParameters& p) {
         // /E picks the data type, /ET the export format, /L the lane mask and /EF the output
         // path; the numbers below are what the parser yields for volume, csv and 17.
         EXPECT_TRUE(p.exportGiven);
         EXPECT_EQ(p.exportRange.NumEntries, 1);
         EXPECT_EQ(p.exportRange.EntryType[0], 1);
         EXPECT_EQ(static_cast<uint32_t>(p.exportRange.EntryLanes[0]), 0x80000001u);
         // The lane mask from /L goes into the print range as well as the export range.
         EXPECT_EQ(static_cast<uint32_t>(p.printRange.EntryLanes[0]), 0x80000001u);
         EXPECT_EQ(p.exportRange.ExportType, 0);
         std::string name;
         int32_t type = 0, lanes = 0;
         // The /EF path is split into a folder and a file name, and a single file entry carries
         // the chosen type and lane mask.
         ASSERT_EQ(p.exportFiles.GetCount(), 1u);
         // GetFile counts entries from 1.
         p.exportFiles.GetFile(1, name, type, lanes);
         EXPECT_EQ(p.exportFiles.GetFolder(), "/tmp/out");
         EXPECT_EQ(name, "vol.csv");
         EXPECT_EQ(type, 1);
         EXPECT_EQ(static_cast<uint32_t>(lanes), 0x80000001u);
       }},
      {"print type, interval, timestamps", {"/O", "a.lwb", "/P", "Speed", "/I", "15", "/ETS", "readable"},
       [](const CommandLineParameters& p) {
         EXPECT_TRUE(p.printGiven);
         // /I sets the interval of both ranges, /ETS readable selects timestamp format 2, and none
         // of these values records an error.
         EXPECT_EQ(p.printRange.EntryType[0], 8);
         EXPECT_EQ(p.exportRange.Interval, 15);
         EXPECT_EQ(p.printRange.Interval, 15);
         EXPECT_EQ(p.exportRange.TimestampFormat, 2);
         EXPECT_TRUE(p.ErrorText().empty());
       }},
      {"CHANNELS in either case", {"/O", "a", "/CHANNELS", "ba"},
       [](const CommandLineParameters& p) {
         // Channel letters are read one per position in either case, and a position with no letter
         // stays 0.
         EXPECT_EQ(p.channels[0], 2);
         EXPECT_EQ(p.channels[1], 1);
         EXPECT_EQ(p.channels[2], 0);
       }},
      {"CHANNELS AX gives A and none", {"/O", "a", "/CHANNELS", "AX"},
       [](const CommandLineParameters& p) {
         // X gives 0 for its position, the same as a position with no letter.
         EXPECT_EQ(p.channels[0], 1);
         EXPECT_EQ(p.channels[1], 0);
       }},
      {"DWELL auto, L2NAME, LAYOUT, MEASURE", {"/O", "a", "/DWELL", "AUTO", "/L2NAME", "Southbound", "/L1NAME", "Northbound", "/LAYOUT", "Dual-Multi", "/MEASURE", "metric"},
       [](const CommandLineParameters& p) {
         // The text values of DWELL and LAYOUT are stored in lower case; lane names are indexed
         // from 0, so L2NAME lands in index 1; metric gives 1.
         EXPECT_EQ(p.dwellText, "auto");
         EXPECT_TRUE(p.laneNameGiven[1]);
         EXPECT_EQ(p.laneName[1], "Southbound");
         EXPECT_EQ(p.layoutName, "dual-multi");
         EXPECT_TRUE(p.measureGiven);
         EXPECT_EQ(p.metric, 1);
       }},
      {"an unknown word leaves the preference", {"/O", "a", "/LAYOUT", "triple", "/MEASURE", "imperial", "/AXLES", "two"},
       [](const CommandLineParameters& p) { EXPECT_FALSE(p.layoutGiven || p.measureGiven || p.axlesGiven); }},
      {"SPEED 300 is refused", {"/O", "a", "/SPEED", "300"},
       [](const CommandLineParameters& p) {
         // An out-of-range speed leaves speedGiven false and puts the refused text into ErrorText.
         EXPECT_FALSE(p.speedGiven);
         EXPECT_NE(p.ErrorText().find("300"), std::string::npos);
       }},
      {"an interval not offered is refused", {"/O", "a", "/I", "abc"},
       [](const CommandLineParameters& p) { EXPECT_NE(p.ErrorText().find("abc"), std::string::npos); }},
      {"AXLES with a decimal point", {"/O", "a", "/AXLES", "2.75"},
       [](const CommandLineParameters& p) {
         // AXLES accepts a fraction, so the value is kept as a float.
         EXPECT_TRUE(p.axlesGiven);
         EXPECT_FLOAT_EQ(p.axlesPerVehicle, 2.75f);
       }},
  };
  // SCOPED_TRACE tags any failure inside check with the label of its case.
  for (const ArgvCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(Parsed(c.args));
  }
}

TEST(CommandLineParameters, FindSwitchSkipsValues) {
  const Args args = {"prog", "/C", "/ID", "/C", "/D"};
  std::string v;
  ASSERT_TRUE(CommandLineParameters::FindSwitch(args, "c", v));
  EXPECT_EQ(v, "");  // the next argument is a switch: scan every port
  // /ID takes the next argument as its value even when it begins with /, while /C took none
  // because a switch followed it.
  ASSERT_TRUE(CommandLineParameters::FindSwitch(args, "ID", v));
  EXPECT_EQ(v, "/C");
  EXPECT_TRUE(CommandLineParameters::FindSwitch(args, "d", v));
  // A switch that is absent gives false.
  EXPECT_FALSE(CommandLineParameters::FindSwitch(args, "clear", v));
}

TEST(CommandLineParameters, ApplyPutsTheStudySwitchesIntoAStudy) {
  GenericDeviceSettings settings{};
  ProcessingSettings processing{};
  LAYOUT_DATA layout;
  layout.BuildPreset(1, 1, 1, 0);  // volume only, before LAYOUT
  CommandLineParameters p = Parsed({"/O", "a", "/SPEED", "0", "/DWELL", "auto", "/LAYOUT", "dual", "/L2NAME",
                                    "Southbound", "/LOCATION", "Main St", "/AXLES", "2.5", "/SPACING", "36"});
  // 122 is passed as given to Apply and to DwellForSpeed alike; Apply returns true only when every
  // switch could be applied.
  ASSERT_TRUE(p.Apply(settings, processing, layout, 122));
  EXPECT_DOUBLE_EQ(processing.DwellA, 0.08);  // the layout before LAYOUT was volume only
  EXPECT_DOUBLE_EQ(processing.DwellB, 0.08);
  EXPECT_EQ(layout.LaneCount, 1);
  // L2NAME writes Lanes[1], the second entry.
  EXPECT_EQ(layout.Lanes[1].GetName(), "Southbound");
  EXPECT_STREQ(settings.Location, "Main St");
  // The AXLES value is stored in AxleFactors slot 6.
  EXPECT_FLOAT_EQ(processing.AxleFactors[6], 2.5f);
  EXPECT_EQ(layout.GetHoseSpacing(false, 1), 36u);

  // Posted speed in mph becomes km/h; auto dwell then follows it.
  settings.Metric = 0;
  p = Parsed({"/O", "a", "/SPEED", "60", "/DWELL", "auto", "/L1NAME", "N"});
  ASSERT_TRUE(p.Apply(settings, processing, layout, 122));
  // 60 mph gives 96 km/h, not 97, so the converted speed of about 96.56 is not rounded up.
  EXPECT_EQ(processing.PostedSpeed, 96);
  // Auto dwell is worked out from the converted km/h speed, so the same call with 96 gives the
  // expected value.
  EXPECT_DOUBLE_EQ(processing.DwellA, ProcessingSettings::DwellForSpeed(96, 122));
  // Milliseconds become seconds.
  p = Parsed({"/O", "a", "/DWELL", "40"});
  ASSERT_TRUE(p.Apply(settings, processing, layout, 122));
  EXPECT_DOUBLE_EQ(processing.DwellA, 0.04);
  // 200 mph does not fit the km/h byte.
  p = Parsed({"/O", "a", "/SPEED", "200"});
  std::string error;
  // Metric is still 0, so 200 mph converts to about 321 km/h, more than the 255 a byte holds;
  // Apply fails and its error text names the limit.
  EXPECT_FALSE(p.Apply(settings, processing, layout, 122, &error));
  EXPECT_NE(error.find("255"), std::string::npos);
}

TEST(CommandLineParameters, UsageTextListsEverySwitchInOrder) {
  const std::string t = CommandLineParameters::UsageText();
  // rfind at position 0 checks that the heading is a prefix.
  EXPECT_EQ(t.rfind("Command-line parameter usage:\n\n", 0), 0u);
  size_t at = 0;
  for (const char* s : {"/O <", "/C [", "/D -", "/S <", "/CLEAR -", "/ID <", "/E <", "/P <", "/L <", "/I <", "/ET <",
                        "/ETS <", "/EF <", "/MEASURE <", "/LOCATION <", "/COMMENTS <", "/LAYOUT <", "/L1NAME <",
                        "/L2NAME <", "/L3NAME <", "/L4NAME <", "/SPACING <", "/CHANNELS <", "/AXLES <", "/SPEED <",
                        "/DWELL <", "/SCHEME <"}) {
    // Each search starts after the previous match and needs a newline in front, so every switch
    // must begin a line and appear in this order.
    const size_t found = t.find(std::string("\n") + s, at);
    ASSERT_NE(found, std::string::npos) << s;
    at = found + 1;
  }
  // The layout list must show median-dual and no bare "median," entry.
  EXPECT_EQ(t.find("median,"), std::string::npos);
  EXPECT_NE(t.find("median-dual"), std::string::npos);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// The lane mask of /L becomes the lane numbers the CSV and WSDOT writers read.
TEST(BatchExportFiles, LaneMaskBecomesOneEntryPerLane) {
  struct Case {
    const char* what;
    int32_t exportType, dataType;
    uint32_t mask;
    std::vector<std::tuple<std::string, int32_t>> files;  // name, lane value
  };
  // Bit 0 is lane 1 and the top bit is the total, which gets lane value 5. A single selection
  // keeps the file name, while several get -laneN or -total suffixes. Volume CSV gets lane 0, and
  // PDF keeps the raw mask.
  const std::vector<Case> cases = {
      {"volume CSV: one table, lanes chosen by the range", 0, 1, 0x80000001u, {{"out.csv", 0}}},
      {"class CSV of one lane keeps the name", 0, 4, 2u, {{"out.csv", 2}}},
      {"class CSV of the total only", 0, 4, 0x80000000u, {{"out.csv", 5}}},
      {"speed CSV of lanes 1, 3 and the total",
       0,
       8,
       0x80000005u,
       {{"out-lane1.csv", 1}, {"out-lane3.csv", 3}, {"out-total.csv", 5}}},
      {"WSDOT speed files too", 8, 8, 3u, {{"out-lane1.csv", 1}, {"out-lane2.csv", 2}}},
      {"PDF keeps the mask", 1, 1, 0x80000001u, {{"out.csv", static_cast<int32_t>(0x80000001u)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilenameSelection in;
    in.SetFolder("/tmp/x");
    // One input entry carries the whole mask, cast to int32_t so that the top bit becomes the sign
    // bit.
    in.AddFile("out.csv", c.dataType, static_cast<int32_t>(c.mask));
    const FilenameSelection out = LWBBase::BatchExportFiles(in, c.exportType);
    EXPECT_EQ(out.GetFolder(), "/tmp/x");
    ASSERT_EQ(out.GetCount(), c.files.size());
    // Entries are numbered from 1, and each keeps the data type of the input.
    for (uint32_t i = 1; i <= out.GetCount(); ++i) {
      std::string name;
      int32_t type = 0, lane = 0;
      out.GetFile(i, name, type, lane);
      EXPECT_EQ(name, std::get<0>(c.files[i - 1]));
      EXPECT_EQ(lane, std::get<1>(c.files[i - 1]));
      EXPECT_EQ(type, c.dataType);
    }
  }
}

}  // namespace
}  // namespace lwb
