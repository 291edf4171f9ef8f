// The Geocounts export on a synthesized two-lane study (Northbound, Southbound) processed with the
// shipped FHWA scheme: the files checked against the format's rules (CR LF, no blank line, no trailing
// white space, the header before the body, unique tally keys), the tallies against the study's axle
// counts, the vehicle lines against the study's vehicle list, the automatic file name, and the cases
// that write nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "ExportFixtures.h"
#include "ExportRunFixture.h"
#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "export/Exports.h"
#include "export/GeocountsExport.h"
#include "export/RunExport.h"
#include "platform/Version.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using exporttest::CrLfLines;
using exporttest::ProcessedStudy;
using exporttest::ReadFile;
using exporttest::TempFolder;

// The lines of a Geocounts file, checked against the format's rules on the way.
std::vector<std::string> FormatLines(const std::string& text) {
  std::vector<std::string> lines = CrLfLines(text);
  bool body = false;
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.empty()) << "blank line";
    if (line.empty()) continue;
    EXPECT_NE(line.back(), ' ') << line;
    EXPECT_NE(line.back(), '\t') << line;
    const bool data = line.rfind("T;", 0) == 0 || line.rfind("V;", 0) == 0;
    if (data) body = true;
    EXPECT_TRUE(data || !body) << "header line after the body: " << line;
    if (!data) {
      EXPECT_TRUE(line.size() >= 2 && std::isupper(static_cast<unsigned char>(line[0])) &&
                  std::isupper(static_cast<unsigned char>(line[1])))
          << line;
    }
  }
  return lines;
}

class Geocounts : public exporttest::SharedStudyExportTest<300> {
 protected:
  void SetUp() override {
    SharedStudyExportTest::SetUp();
    range_ = exporttest::WholeRange(*shared_, 15);
    range_.ExportType = kExportGeocounts;
  }
  int Run() { return RunExport(shared_->study, &files_, &texts_, env_); }
  // The first interval with data, as the weekly model of the range sees it.
  KMDateTime FirstDataStart() {
    CustomReportsForm form;
    form.PrepareData(&shared_->study, &range_, false, true);
    return form.Model.FirstDataInterval()->Start;
  }
};

TEST_F(Geocounts, BinnedAxlesWithTheAutomaticNameFollowTheFormat) {
  Entry(reportbit::kAxleVolume, 3);
  texts_.StationNumber = "0042";
  const KMDateTime first = FirstDataStart();
  char stamp[40];
  uint16_t y = 0;
  uint8_t mo = 0, d = 0, h = 0, mi = 0;
  first.DecodeDateTime(&y, &mo, &d, &h, &mi);
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", y, mo, d, h, mi);
  // A file of the first name exists: the export takes the next number and leaves it alone.
  const std::string taken = "0042_" + std::string(stamp) + "_0.txt";
  exporttest::WriteFile(folder_.File(taken), "earlier");
  ASSERT_EQ(Run(), kRunExportOk) << Failures();
  const std::string name = "0042_" + std::string(stamp) + "_1.txt";
  ASSERT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File(name)});
  EXPECT_EQ(ReadFile(folder_.File(taken)), "earlier");

  const std::vector<std::string> lines = FormatLines(ReadFile(folder_.File(name)));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], std::string("GK ") + kDefaultGeocountsVendorKey);
  EXPECT_EQ(lines[1], std::string("FV 1,Larkspur Workbook v") + version::kText);
  EXPECT_EQ(lines[2], "FU metric");
  EXPECT_EQ(lines[3].substr(0, 27),
            "SR " + first.FormatDateYMD("/") + "," + first.FormatTimeHM(":") + ":00.000,");
  EXPECT_EQ(lines[4], "SN " + csv::FieldText(shared_->study.Header.SerialNumber, 11));
  EXPECT_EQ(lines[5], "TD m15");
  EXPECT_EQ(lines[6], "TF axles");
  EXPECT_EQ(lines[7], "SC 1,1");
  EXPECT_EQ(lines[8], "SC 2,5");

  // Tallies: unique keys, on the quarter-hour grid, and together every axle of each lane.
  std::set<std::string> keys;
  std::map<int, long> perChannel;
  for (size_t i = 9; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_EQ(line.rfind("T;", 0), 0u) << line;
    ASSERT_EQ(line.back(), ';') << line;
    const size_t semi = line.find(';', 2);
    const std::string key = line.substr(2, semi - 2);
    EXPECT_TRUE(keys.insert(key).second) << "tally key twice: " << key;
    // key: yyyy/mm/dd,hh,period,channel
    const int period = std::stoi(key.substr(14, key.rfind(',') - 14));
    EXPECT_GE(period, 1);
    EXPECT_LE(period, 4);
    perChannel[std::stoi(key.substr(key.rfind(',') + 1))] += std::stol(line.substr(semi + 1));
  }
  long axles[2] = {0, 0};
  for (const BINNED_DATA* r = shared_->study.MinuteBins.Oldest(); r; r = r->Newer)
    if (r->Start >= range_.Start && r->Start < range_.Stop)
      for (int lane = 0; lane < 2; ++lane) axles[lane] += r->Axles[lane];
  EXPECT_GT(axles[0], 0);
  EXPECT_EQ(perChannel[1], axles[0]);
  EXPECT_EQ(perChannel[2], axles[1]);
}

TEST_F(Geocounts, HourlyPeriodsAndAnIntervalGeocountsDoesNotTake) {
  Entry(reportbit::kAxleVolume, 2);
  range_.Interval = 60;
  files_.AddFile("hour.txt", reportbit::kAxleVolume, 2);
  ASSERT_EQ(Run(), kRunExportOk) << Failures();
  std::vector<std::string> lines = FormatLines(ReadFile(folder_.File("hour.txt")));
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[5], "TD hr");
  EXPECT_EQ(lines[7], "SC 1,5");  // the one selected lane, Southbound, is channel 1
  EXPECT_EQ(lines[8].substr(15, 5), ",0,1;") << lines[8];

  range_.Interval = 10;
  ASSERT_EQ(Run(), kRunExportFailed);
  EXPECT_NE(Failures().find("1, 5, 15 or 60 minutes"), std::string::npos) << Failures();
  lines = FormatLines(ReadFile(folder_.File("hour.txt")));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "FE Interval selected was 10mins, which is not allowed by Geocounts.");
}

TEST_F(Geocounts, VehicleLinesAreTheStudysVehiclesOfTheRange) {
  Entry(reportbit::kVehicleList, 0);
  Entry(reportbit::kAxleVolume, 3);  // only the first entry decides
  std::strcpy(shared_->study.Settings.Location, "Elm\\Road, north ");
  const std::vector<VEHICLE_DATA> vehicles = shared_->DayVehicles();
  ASSERT_GT(vehicles.size(), 20u);
  const KMDateTime base = shared_->Start();
  // The range starts exactly at the 6th vehicle and stops exactly at the 16th: 10 vehicles.
  range_.Start = base.AddSeconds(vehicles[5].FirstOnA.Seconds());
  range_.Stop = base.AddSeconds(vehicles[15].FirstOnA.Seconds());
  ASSERT_LT(range_.Start, range_.Stop);
  files_.AddFile("vehicles.txt", reportbit::kVehicleList, 0);
  ASSERT_EQ(Run(), kRunExportOk) << Failures();
  const std::vector<std::string> lines = FormatLines(ReadFile(folder_.File("vehicles.txt")));
  ASSERT_EQ(lines.size(), 11u + 10u);
  EXPECT_EQ(lines[5], "SL station,0,description,Elm\\\\Road\\, north");
  EXPECT_EQ(lines[6], "SC 1,1");
  EXPECT_EQ(lines[7], "SC 2,5");
  EXPECT_EQ(lines[8], "VV speed,vclass,wbase,naxles");
  EXPECT_EQ(lines[9], "VA aspace");
  EXPECT_EQ(lines[10], "TD off");
  int written = 0;
  for (size_t i = 5; i < 15; ++i) {
    const VEHICLE_DATA& v = vehicles[i];
    if (base.AddSeconds(v.FirstOnA.Seconds()) == base.AddSeconds(vehicles[15].FirstOnA.Seconds())) break;
    const KMDateTime t = base.AddSeconds(v.FirstOnA.Seconds());
    long wheelbase = 0;
    std::string spacings;
    for (int k = 0; k + 1 < v.AxleCount; ++k) {
      wheelbase += v.AxleSpacings[static_cast<size_t>(k)];
      spacings += GeocountsExport::Length(v.AxleSpacings[static_cast<size_t>(k)], true) + ";";
    }
    EXPECT_EQ(lines[11 + written], "V;" + t.FormatDateYMD("/") + "," + t.FormatTimeHMSms(":") + "," +
                                       std::to_string(v.Lane) + ";" + std::to_string(v.Speed) + "," +
                                       std::to_string(v.Class) + "," +
                                       GeocountsExport::Length(wheelbase, true) + "," +
                                       std::to_string(v.AxleCount) + ";0;" + spacings);
    ++written;
  }
  EXPECT_EQ(written + 11, static_cast<int>(lines.size()));
  std::strcpy(shared_->study.Settings.Location, "");
}

TEST_F(Geocounts, LengthsDirectionCodesAndKeys) {
  // 430 + 130 cm: 560 cm = 220 whole inches = 18.333 ft; 169 in = 14.083; 51 in = 4.250.
  EXPECT_EQ(GeocountsExport::Length(560, false), "18.333");
  EXPECT_EQ(GeocountsExport::Length(430, false), "14.083");
  EXPECT_EQ(GeocountsExport::Length(130, false), "4.250");
  EXPECT_EQ(GeocountsExport::Length(560, true), "5.600");
  EXPECT_EQ(GeocountsExport::Length(0, true), "0.000");
  const std::pair<const char*, int> codes[] = {
      {"Northbound", 1}, {"North East", 2}, {"East Bound", 3}, {"South-East", 4}, {"Southbound", 5},
      {"southwest", 6},  {"W", 7},          {"NW", 8},         {"Total NS", 9},   {"Total", 0},
      {"EB", 255},       {"WB", 255},       {"NE", 2},         {"", 255}};
  for (const auto& [name, code] : codes) EXPECT_EQ(GeocountsExport::DirectionCode(name), code) << name;

  EXPECT_TRUE(IsGeocountsVendorKey(kDefaultGeocountsVendorKey));
  EXPECT_FALSE(IsGeocountsVendorKey(""));
  EXPECT_FALSE(IsGeocountsVendorKey("9A4E07D2-C3B8-3F61-8E5A-2B7D40F96C18"));
  EXPECT_FALSE(IsGeocountsVendorKey("9a4e07d2-c3b8-3f61-8e5a-2b7d40f96c1\n"));
}

TEST_F(Geocounts, CasesThatWriteNothingAndSay) {
  Entry(reportbit::kAxleVolume, 3);
  // The key of the preferences goes into the file; one that is not a key refuses the export.
  settings_.GeocountsVendorKey = "00000000-1111-2222-3333-444444444444";
  files_.AddFile("keyed.txt", reportbit::kAxleVolume, 3);
  ASSERT_EQ(Run(), kRunExportOk) << Failures();
  EXPECT_EQ(CrLfLines(ReadFile(folder_.File("keyed.txt")))[0], "GK 00000000-1111-2222-3333-444444444444");
  settings_.GeocountsVendorKey = "not a key\r\nFE injected";
  files_.Clear();
  files_.SetFolder(folder_.path.string());
  files_.AddFile("refused.txt", reportbit::kAxleVolume, 3);
  EXPECT_EQ(Run(), kRunExportFailed);
  EXPECT_NE(Failures().find("vendor key"), std::string::npos);
  settings_.GeocountsVendorKey = kDefaultGeocountsVendorKey;

  // No lane selected: no empty file is left.
  files_.Clear();
  files_.SetFolder(folder_.path.string());
  files_.AddFile("nolane.txt", reportbit::kAxleVolume, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(Run(), kRunExportFailed);
  EXPECT_NE(Failures().find("selects no lane"), std::string::npos) << Failures();

  // A range without data: the automatic name has no first interval; nothing is written.
  range_.EntryLanes[0] = 3;
  range_.Start = shared_->Start();
  range_.Start.AddDays(20);
  texts_.StationNumber = "S1";
  EXPECT_EQ(Run(), kRunExportFailed);
  EXPECT_NE(Failures().find("no interval with data"), std::string::npos) << Failures();

  // A station holding path separators is cleaned into one file name inside the folder.
  range_.Start = shared_->Start();
  texts_.StationNumber = "../up/x";
  ASSERT_EQ(Run(), kRunExportOk) << Failures();
  ASSERT_EQ(exports_.WrittenFiles().size(), 1u);
  EXPECT_EQ(std::filesystem::path(exports_.WrittenFiles()[0]).parent_path(), folder_.path);
  EXPECT_EQ(std::filesystem::path(exports_.WrittenFiles()[0]).filename().string().substr(0, 8), "..-up-x_");
  EXPECT_EQ(folder_.Names().size(), 2u);  // keyed.txt and the cleaned name
}

}  // namespace
}  // namespace lwb
