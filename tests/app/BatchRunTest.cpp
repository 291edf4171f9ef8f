// The program run unattended, as a user runs it: the executable with switches, against the counter
// simulator and small files, in a temporary home; every exit code and the message of the failing step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/SimulatorFixture.h"
#include "fixtures/PdfRuns.h"
#include "fixtures/ProgramRun.h"
#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/ProcessingRecords.h"

extern char** environ;

namespace lwb {
namespace {

namespace fs = std::filesystem;
using testing::Simulator;
using testing::TempHome;

using testing::Program;
using testing::ReadAll;
using testing::RunProgram;
using testing::RunResult;

class BatchRun : public ::testing::Test {
 protected:
  TempHome home;
  fs::path dir = home.Root() / "work";
  void SetUp() override { fs::create_directories(dir); }
  // Starts a simulator with these options and lists its line as port 1001.
  std::unique_ptr<Simulator> StartUnit(std::vector<std::string> options) {
    auto sim = std::make_unique<Simulator>(std::move(options));
    EXPECT_FALSE(sim->Device().empty());
    setenv("LWB_SERIAL_PORTS", sim->Device().c_str(), 1);
    return sim;
  }
  void TearDown() override { unsetenv("LWB_SERIAL_PORTS"); }
};

struct ExitCase {
  const char* what;
  std::vector<std::string> unit;  // simulator options; empty: no simulator
  std::vector<std::string> args;
  int code;
  const char* message;  // part of standard error (or standard output for help)
};

TEST_F(BatchRun, EveryExitCode) {
  // A data file to open, and files that are not one.
  {
    auto sim = StartUnit({"--days", "1", "--volume", "200"});
    ASSERT_EQ(RunProgram(dir, {"/C", "1001", "/D", "/S", "site.lwb"}).code, 0);
  }
  std::ofstream(dir / "damaged.lwb") << "not a study";
  fs::create_directories(dir / "readonly");

  const std::vector<ExitCase> cases = {
      {"help wins", {}, {"/O", "site.lwb", "/HELP"}, 0, "Command-line parameter usage:"},
      {"nothing to work on", {}, {"/D"}, 1, "give /C"},
      {"speed outside a byte", {}, {"/O", "site.lwb", "/SPEED", "300"}, 1, "300"},
      {"interval not offered", {}, {"/O", "site.lwb", "/I", "x"}, 1, "interval"},
      {"missing file", {}, {"/O", "missing.lwb"}, 10, "open failed"},
      {"damaged file", {}, {"/O", "damaged.lwb"}, 10, "open failed"},
      {"save into a missing folder", {}, {"/O", "site.lwb", "/S", "no/such/folder/x.lwb"}, 20, "save failed"},
      {"export into a missing folder", {}, {"/O", "site.lwb", "/E", "volume", "/EF", "no/such/v.csv"}, 50,
       "export failed"},
      {"print without a display", {}, {"/O", "site.lwb", "/P", "volume", "/L", "17"}, 60, "display"},
      {"no such port", {}, {"/C", "1002", "/D"}, 100, "connect failed"},
      {"device information refused", {"--fault", "nak:]M"}, {"/C", "1001", "/D"}, 110, "device information"},
      {"unit ID refused", {"--fault", "nak:]i"}, {"/C", "1001", "/ID", "NB-12", "/CLEAR"}, 120, "unit ID"},
      {"locked unit", {"--working-password", "1234", "--locked"}, {"/C", "1001", "/D"}, 130, "locked"},
      {"download fails", {"--fault", "nak:@R"}, {"/C", "1001", "/D"}, 130, "download failed"},
      {"clear refused by the unit", {"--fault", "nak:]z"}, {"/C", "1001", "/CLEAR"}, 140, "clear unit failed"},
      {"clear after an unsaved download", {"--days", "1"}, {"/C", "1001", "/D", "/CLEAR"}, 140, "would be lost"},
      {"model 3 below 2.25", {"--model", "DL6100", "--firmware", "V2.20"}, {"/C", "1001", "/D"}, 200, "2.25"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Simulator> sim;
    if (!c.unit.empty()) sim = StartUnit(c.unit);
    const RunResult r = RunProgram(dir, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.message), std::string::npos) << r.out << r.err;
    unsetenv("LWB_SERIAL_PORTS");
  }
}

TEST_F(BatchRun, AnUnreadableSchemeFileStopsNothingAndTheFailingStepStillEndsTheRun) {
  // A user scheme file that cannot be read is named and skipped; the run ends with the code of the
  // step that failed (here the open of a missing file), as without it.
  const fs::path schemes = home.DataHome() / "LarkspurWorkbook" / "schemes";
  fs::create_directories(schemes);
  std::ofstream(schemes / "newer.lwq", std::ios::binary).write("\x02\x00\x00\x00", 4);
  const RunResult r = RunProgram(dir, {"/O", "site.lwb"});
  EXPECT_EQ(r.code, 10);
  EXPECT_NE(r.err.find((schemes / "newer.lwq").string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("open failed"), std::string::npos) << r.err;
}

TEST_F(BatchRun, WithoutSchemesTheStudyIsProcessedWithoutOneOrKeepsItsOwn) {
  auto sim = StartUnit({"--days", "1", "--volume", "100"});
  ASSERT_EQ(RunProgram(dir, {"/C", "1001", "/D", "/SCHEME", "FHWA", "/S", "fhwa.lwb"}).code, 0);
  // A copy of the program with no shipped schemes beside it (and none installed).
  const fs::path bare = home.Root() / "bare" / "larkspur-workbook";
  fs::create_directories(bare.parent_path());
  fs::copy_file(Program(), bare);
  RunResult r = RunProgram(dir, {"/C", "1001", "/D", "/S", "none.lwb"}, bare);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("processed without one"), std::string::npos) << r.err;
  r = RunProgram(dir, {"/O", "fhwa.lwb", "/SCHEME", "FHWA", "/S", "again.lwb"}, bare);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("keeps the one stored in its file"), std::string::npos) << r.err;
  ClassificationSchemeList none;
  DeviceData without, again;
  ASSERT_EQ(without.LoadFromFile((dir / "none.lwb").string(), &none), 0);
  ASSERT_EQ(again.LoadFromFile((dir / "again.lwb").string(), &none), 0);
  EXPECT_FALSE(without.LoadedScheme);
  EXPECT_STREQ(again.UsedSchemeName, "FHWA");
  EXPECT_TRUE(again.LoadedScheme);
}

// A batch run without /P never needs a display, also where DISPLAY names one that cannot be reached
// (a closed remote session, a timer job): the PDF is written, nothing aborts; /P ends with its code.
TEST_F(BatchRun, AnUnreachableDisplayStopsNothing) {
  {
    auto sim = StartUnit({"--days", "1", "--volume", "100"});
    ASSERT_EQ(RunProgram(dir, {"/C", "1001", "/D", "/S", "site.lwb"}).code, 0);
  }
  const char* kNoSuchDisplay = ":4917";
  RunResult r = RunProgram(dir, {"/O", "site.lwb", "/E", "volume", "/ET", "pdf", "/L", "17", "/EF", "r.pdf"},
                           Program(), kNoSuchDisplay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "r.pdf"));
  // The preview cannot open there: the print step fails with its code.
  r = RunProgram(dir, {"/O", "site.lwb", "/P", "volume", "/L", "17"}, Program(), kNoSuchDisplay);
  EXPECT_EQ(r.code, 60) << r.err;
  EXPECT_NE(r.err.find("print failed: The print preview needs a display"), std::string::npos) << r.err;
}

TEST_F(BatchRun, AFailedIdWriteLeavesTheUnitUncleared) {
  auto sim = StartUnit({"--days", "1", "--volume", "100", "--fault", "nak:]i"});
  RunResult r = RunProgram(dir, {"/C", "1001", "/D", "/S", "before.lwb"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunProgram(dir, {"/C", "1001", "/ID", "NB-12", "/CLEAR"});
  ASSERT_EQ(r.code, 120) << r.err;
  r = RunProgram(dir, {"/C", "1001", "/D", "/S", "after.lwb"});
  ASSERT_EQ(r.code, 0) << r.err;
  ClassificationSchemeList none;
  DeviceData before, after;
  ASSERT_EQ(before.LoadFromFile((dir / "before.lwb").string(), &none), 0);
  ASSERT_EQ(after.LoadFromFile((dir / "after.lwb").string(), &none), 0);
  EXPECT_GT(after.RawMemoryLength, 0);
  EXPECT_EQ(after.RawMemoryLength, before.RawMemoryLength);  // the unit still holds its data
}

TEST_F(BatchRun, IdAndClearAfterASavedDownload) {
  auto sim = StartUnit({"--days", "1", "--volume", "100"});
  RunResult r = RunProgram(dir, {"/C", "1001", "/ID", "NB-12", "/D", "/S", "a.lwb", "/CLEAR"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The unit is empty now: a second download has nothing to keep but still ends well.
  r = RunProgram(dir, {"/C", "1001", "/D", "/S", "b.lwb"});
  ASSERT_EQ(r.code, 0) << r.err;
  ClassificationSchemeList none;
  DeviceData a, b;
  ASSERT_EQ(a.LoadFromFile((dir / "a.lwb").string(), &none), 0);
  ASSERT_EQ(b.LoadFromFile((dir / "b.lwb").string(), &none), 0);
  EXPECT_STREQ(b.Header.UnitId, "NB-12");
  EXPECT_GT(a.RawMemoryLength, b.RawMemoryLength);
}

// CSV cells by their row label ("06/03/2025 09:00 - 09:59").
std::map<std::string, std::vector<std::string>> CsvRows(const std::string& text) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 11 || line[2] != '/' || line[0] == '"') continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ',')) cells.push_back(cell);
    const std::string label = cells.front();
    cells.erase(cells.begin());
    rows[label] = cells;
  }
  return rows;
}

TEST_F(BatchRun, FullUnattendedRun) {
  auto sim = StartUnit({"--days", "2", "--volume", "300", "--seed", "7"});
  RunResult r = RunProgram(dir, {"/C", "1001", "/D", "/SCHEME", "FHWA", "/S", "site study.lwb", "/E", "volume", "/ET", "csv",
                          "/L", "17", "/EF", "vol.csv", "/L1NAME", "Northbound"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The organisation name of the settings file heads the PDF's pages.
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", true));
    reg.WriteString("CompanyName", "Larkspur County Roads");
    reg.CloseKey();
  }
  r = RunProgram(dir, {"/O", (dir / "site study.lwb").string(), "/E", "volume", "/ET", "pdf", "/L", "17", "/EF", "report.pdf"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(testing::NameInEveryHeader(testing::ReadPdfRuns(dir / "report.pdf"), "Larkspur County Roads"));

  // The CSV: lane 1 and the total.
  const std::string csv = ReadAll(dir / "vol.csv");
  ASSERT_NE(csv.find("\"Date/Time\",\"Northbound\",\"Total\""), std::string::npos) << csv;
  const auto rows = CsvRows(csv);
  ASSERT_GT(rows.size(), 20u);

  // The .lwb loads back with the scheme it was processed with, and gives the same vehicles per hour.
  ClassificationSchemeList none;
  DeviceData study;
  ASSERT_EQ(study.LoadFromFile((dir / "site study.lwb").string(), &none), 0);
  EXPECT_STREQ(study.UsedSchemeName, "FHWA");
  ASSERT_EQ(study.ProcessData(false), 0);
  std::map<std::string, long> perHour;
  for (const BINNED_DATA* b = study.MinuteBins.Oldest(); b; b = b->Newer) {
    uint16_t y;
    uint8_t mo, d, h;
    b->Start.DecodeDateTime(&y, &mo, &d, &h);
    char label[40];
    std::snprintf(label, sizeof label, "%02u/%02u/%04u %02u:00 - %02u:59", mo, d, y, h, h);
    perHour[label] += b->Vehicles[0];
  }
  long csvTotal = 0;
  for (const auto& [label, cells] : rows) {
    ASSERT_EQ(cells.size(), 2u) << label;
    EXPECT_EQ(std::stol(cells[0]), perHour[label]) << label;
    EXPECT_EQ(cells[0], cells[1]) << label;  // one lane: the total is lane 1
    csvTotal += std::stol(cells[0]);
  }
  long loaded = 0;
  for (const auto& [label, n] : perHour) loaded += n;
  EXPECT_EQ(csvTotal, loaded);

  // The PDF report shows the same cells as the CSV, row by row, on the page of each day.
  const fs::path text = dir / "report.txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + (dir / "report.pdf").string() + "' '" + text.string() + "'").c_str()), 0);
  std::string pdf = ReadAll(text);
  std::vector<std::string> pages;
  std::stringstream ps(pdf);
  std::string page;
  while (std::getline(ps, page, '\f')) pages.push_back(page);
  size_t matched = 0;
  for (const auto& [label, cells] : rows) {
    const std::string date = label.substr(0, 10), time = label.substr(11);
    for (const std::string& p : pages) {
      if (p.find(date) == std::string::npos || p.find("Volume") == std::string::npos) continue;
      const size_t at = p.find(time);
      if (at == std::string::npos) continue;
      std::istringstream line(p.substr(at + time.size(), p.find('\n', at) - at - time.size()));
      std::string a, b;
      line >> a >> b;
      EXPECT_EQ(a, cells[0]) << label;
      EXPECT_EQ(b, cells[1]) << label;
      ++matched;
      break;
    }
  }
  EXPECT_EQ(matched, rows.size());
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// Hostile files beside the batch run's own: one bad scheme file or a settings file that cannot be
// read never stops the run. The scheme file is named on standard error; the settings file stays as
// it is.
TEST_F(BatchRun, BadSchemeAndSettingsFilesNeverStopTheRun) {
  {
    auto sim = StartUnit({"--days", "1", "--volume", "200"});
    ASSERT_EQ(RunProgram(dir, {"/C", "1001", "/D", "/SCHEME", "FHWA", "/S", "site.lwb"}).code, 0);
  }
  const std::vector<std::string> run = {"/O", "site.lwb", "/E", "volume", "/ET", "csv", "/L", "17", "/EF", "v.csv"};

  const fs::path schemes = home.DataHome() / "LarkspurWorkbook" / "schemes";
  std::string newer = std::string("LarkspurWorkbook.Scheme") + std::string("\x02\0\0\0", 4) + std::string(1136, '\0');
  const std::vector<std::pair<const char*, std::string>> schemeFiles = {
      {"text", "Notes about the FHWA scheme\n"},
      {"newer version", newer},
      {"truncated", std::string("LarkspurWorkbook.Scheme") + std::string("\x01\0\0\0", 4) + std::string(300, '\0')},
      {"magic only", "LarkspurWorkbook.Scheme"},
  };
  for (const auto& [what, bytes] : schemeFiles) {
    SCOPED_TRACE(what);
    std::ofstream(schemes / "notes.lwq", std::ios::binary) << bytes;
    const RunResult r = RunProgram(dir, run);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find((schemes / "notes.lwq").string()), std::string::npos) << r.err;
    EXPECT_NE(ReadAll(dir / "v.csv").find("Date/Time"), std::string::npos);
    fs::remove(dir / "v.csv");
  }
  fs::remove(schemes / "notes.lwq");

  const fs::path settings = home.RegistryFile();
  const std::vector<std::pair<const char*, std::function<void()>>> settingsFiles = {
      {"garbage", [&] { std::ofstream(settings) << "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\njunk\n"; }},
      {"folder", [&] { fs::create_directories(settings / "inside"); }},
      {"unreadable", [&] { fs::create_symlink(settings.filename(), settings); }},
      {"read-only",
       [&] {
         std::ofstream(settings) << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\LarkspurWorkbook]\n"
                                    "\"Measure\"=dword:00000001\n";
         fs::permissions(settings, fs::perms::owner_read);
       }},
  };
  for (const auto& [what, make] : settingsFiles) {
    SCOPED_TRACE(what);
    fs::remove_all(settings);
    make();
    const auto before = fs::symlink_status(settings);
    const std::string textBefore = fs::is_regular_file(before) ? ReadAll(settings) : "";
    const RunResult r = RunProgram(dir, run);
    EXPECT_EQ(r.code, 0) << r.err;
    if (std::string(what) != "read-only") {
      EXPECT_NE(r.err.find(settings.string()), std::string::npos) << r.err;
    }
    EXPECT_NE(ReadAll(dir / "v.csv").find("Date/Time"), std::string::npos);
    fs::remove(dir / "v.csv");
    EXPECT_EQ(fs::symlink_status(settings).type(), before.type());
    EXPECT_EQ(fs::symlink_status(settings).permissions(), before.permissions());
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(ReadAll(settings), textBefore);
    }
  }
  fs::remove_all(settings);
}

// Another maker's file loads as an empty study: the run says so, every export of it has the empty date
// (1 January 1970) where the study's dates stand, and a PRN export that writes nothing says that too.
TEST_F(BatchRun, AnotherMakersFileExportsAnEmptyStudyWithTheEmptyDate) {
  std::ofstream(dir / "site.EC0", std::ios::binary) << "\x01\x02 nothing of this is read";
  const std::vector<std::string> tables = {"volume", "volume-axles", "class", "speed", "all-in-one", "vehicle-list", "hit-list"};
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    const RunResult r =
        RunProgram(dir, {"/O", "site.EC0", "/E", table, "/ET", "csv", "/L", "1", "/EF", table + ".csv"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("another maker's data file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be decoded"), std::string::npos) << r.err;
    const std::string csv = ReadAll(dir / (table + ".csv"));
    EXPECT_NE(csv.find("\"Start Date:\",\"01/01/1970\""), std::string::npos) << csv;
    EXPECT_EQ(csv.find("60267"), std::string::npos) << csv;
  }
  const RunResult prn = RunProgram(dir, {"/O", "site.EC0", "/E", "volume", "/ET", "prn", "/EF", "v.prn"});
  EXPECT_EQ(prn.code, 0) << prn.err;
  EXPECT_NE(prn.err.find("export: The PRN export found no interval with data"), std::string::npos) << prn.err;

  // A class table without a lane names the switch that is missing, not the output file that was given.
  const RunResult noLane = RunProgram(dir, {"/O", "site.EC0", "/E", "class", "/ET", "csv", "/EF", "c.csv"});
  EXPECT_EQ(noLane.code, 50);
  EXPECT_NE(noLane.err.find("/L"), std::string::npos) << noLane.err;
  EXPECT_EQ(noLane.err.find("/EF"), std::string::npos) << noLane.err;
}

// A turning-movement counter's download is saved, but its counts are not processed: an export of it
// (downloaded or opened from the saved file) says so on standard error and holds no rows.
TEST_F(BatchRun, TurningMovementCounterExportSaysItHoldsNoCounts) {
  {
    auto sim = StartUnit({"--model", "CURLEWMARK", "--days", "1", "--volume", "100"});
    const RunResult r =
        RunProgram(dir, {"/C", "1001", "/D", "/S", "tm.lwb", "/E", "volume", "/ET", "csv", "/EF", "tm.csv"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("turning-movement counter"), std::string::npos) << r.err;
    EXPECT_GT(fs::file_size(dir / "tm.lwb"), 10000u);
    EXPECT_TRUE(CsvRows(ReadAll(dir / "tm.csv")).empty()) << ReadAll(dir / "tm.csv");
  }
  const RunResult opened = RunProgram(dir, {"/O", "tm.lwb", "/E", "volume", "/ET", "csv", "/EF", "again.csv"});
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_NE(opened.err.find("turning-movement counter"), std::string::npos) << opened.err;
  // Without an export or a print there is nothing to warn about.
  EXPECT_EQ(RunProgram(dir, {"/O", "tm.lwb", "/S", "copy.lwb"}).err.find("turning-movement"), std::string::npos);
}

}  // namespace
}  // namespace lwb
