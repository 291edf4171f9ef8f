// The WSDOT count files on hand-made one-minute records: header, volume, speed and class lines byte for
// byte, the axle counts halved only where the volume model counts axles, the interval past the end of
// the data left out, and the fields at their limits.
#include <gtest/gtest.h>

#include <cstring>

#include "../reports/WeeklyFixtures.h"
#include "ExportFixtures.h"
#include "ExportRunFixture.h"
#include "export/Exports.h"
#include "export/RunExport.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using exporttest::ReadFile;
using exporttest::TempFolder;
using test::At;
using test::RecordStudy;

// Lanes North and West, 3 classes, 4 speed bins; location " 123 ". Lane 1's vehicles are class 1 in
// speed bin 1, lane 2's class 2 in bin 2; axles are twice the vehicles. The data runs from 06:00 to
// 06:34 on 22 August 2017; the study started at 05:53.
struct WsdotStudy {
  RecordStudy rs{{"North", "West"}, 3, 4};
  WsdotStudy() {
    DeviceData& s = *rs.study;
    s.LoadedScheme = s.WorkingScheme->Clone();
    std::strcpy(s.Settings.Location, " 123 ");
    s.Status.StudyStart = DEVICE_DATE_DATA{0, 53, 5, 22, 8, 2017};
    rs.Add(At(2017, 8, 22, 6, 0), {5, 3, 0, 0});
    rs.Add(At(2017, 8, 22, 6, 20), {2, 1, 0, 0});
    rs.EndRun(14);
  }
};

constexpr int32_t kLanes12 = 3;

class Wsdot : public exporttest::ExportRunTest {
 protected:
  void SetUp() override {
    ExportRunTest::SetUp();
    range_ = test::Range(At(2017, 8, 22, 5, 46), At(2017, 8, 22, 7, 0), 15);
    range_.ExportType = kExportWsdot;
  }
  int Run(DeviceData& study) { return RunExport(study, &files_, nullptr, env_); }

  WsdotStudy ws_;
};

TEST_F(Wsdot, AxleVolumeSpeedAndClassFilesByteForByte) {
  Entry(2, kLanes12);
  Entry(8, 1);
  Entry(4, 2);
  files_.AddFile("site.vol", 1, 0);
  files_.AddFile("site-1.spd", 8, 1);
  files_.AddFile("site-2.cls", 4, 2);
  ASSERT_EQ(Run(*ws_.rs.study), kRunExportOk) << Failures();
  // The range began 7 minutes before the study: the files begin at the first quarter hour after its
  // start, while the user's range stays as chosen.
  EXPECT_EQ(range_.Start, At(2017, 8, 22, 5, 46));
  // Axle counts halved: 10 and 6 axles, then 4 and 2; 06:30 has data (none counted); 06:45 lies past the
  // end of the data and is no interval of the file.
  EXPECT_EQ(File("site.vol"),
            "  0001 2306 0000 2208 1700 1502 1401 \r\n"
            "0005 0003 0002 0001 0000 0000 0000 0000 0000 0000 0000 0000\r\n");
  EXPECT_EQ(File("site-1.spd"),
            "  0001 2306 0000 2208 1700 1501 2405 \r\n"
            "0005 0005 0000 0000 0000\r\n"
            "0002 0002 0000 0000 0000\r\n"
            "0000 0000 0000 0000 0000\r\n");
  EXPECT_EQ(File("site-2.cls"),
            "  0001 2306 0000 2208 1700 1501 4404 \r\n"
            "0003 0000 0003 0000\r\n"
            "0001 0000 0001 0000\r\n"
            "0000 0000 0000 0000\r\n");
}

TEST_F(Wsdot, VolumeEntryCountsAxlePairsTooAndLinesHoldTwelveValues) {
  // A volume entry without an axle volume entry: the run builds the volume model with the axle flag,
  // so it counts axles here as well, and the file holds them halved.
  Entry(1, kLanes12);
  range_.Interval = 5;
  range_.Start = At(2017, 8, 22, 6, 0);
  files_.AddFile("site.vol", 1, 0);
  ASSERT_EQ(Run(*ws_.rs.study), kRunExportOk) << Failures();
  // 06:00 .. 06:30 at 5 minutes: 7 rows of 2 lanes = 14 values: a full line and a line of 2 filled up.
  EXPECT_EQ(File("site.vol"),
            "  0001 2306 0000 2208 1700 0502 1401 \r\n"
            "0005 0003 0000 0000 0000 0000 0000 0000 0002 0001 0000 0000\r\n"
            "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\r\n");
}

TEST_F(Wsdot, SiteCodesAndFieldsAtTheirLimits) {
  Entry(8, 1);
  Entry(4, 1);
  // Location longer than six characters: its first six.
  std::strcpy(ws_.rs.study->Settings.Location, "Main Street North");
  // A count of 12345 is written 9999 (the cut form would read 1234) and reported.
  ws_.rs.study->MinuteBins.Oldest()->AddLaneSpeedBin(0, 1, 12340);
  files_.AddFile("a.spd", 8, 1);
  files_.AddFile("a.spd3", 8, 3);  // lane 3 has no speed table
  ASSERT_EQ(Run(*ws_.rs.study), kRunExportFailed);
  const std::string speed = File("a.spd");
  EXPECT_EQ(speed.substr(0, 39), "  Main  S06 0000 2208 1700 1501 2405 \r\n");
  EXPECT_EQ(speed.substr(39, 26), "9999 9999 0000 0000 0000\r\n");
  ASSERT_EQ(exports_.Warnings().size(), 1u);
  EXPECT_NE(exports_.Warnings()[0].find("2 counts above 9999"), std::string::npos) << exports_.Warnings()[0];
  EXPECT_NE(Failures().find("no speed table of lane 3"), std::string::npos) << Failures();
  EXPECT_FALSE(std::filesystem::exists(folder_.File("a.spd3")));

  // An empty location gives 000000; a scheme of 15 classes writes classes 1 to 13 under a total of all
  // 15; more speed bins than two digits hold are written as 99 and reported.
  test::RecordStudy fifteen({"North"}, 15, 4);
  DeviceData& s = *fifteen.study;
  s.LoadedScheme = s.WorkingScheme->Clone();
  s.Status.StudyStart = DEVICE_DATE_DATA{0, 0, 6, 22, 8, 2017};
  fifteen.Add(At(2017, 8, 22, 6, 0), {1, 0, 0, 0}).AddLaneClass(0, 14, 2);
  s.SpeedBinSettings.NumBins = 120;
  FilenameSelection files;
  files.SetFolder(folder_.path.string());
  files.AddFile("b.cls", 4, 1);
  files.AddFile("b.spd", 8, 1);
  range_.Start = At(2017, 8, 22, 6, 0);
  range_.Stop = At(2017, 8, 22, 6, 15);
  ASSERT_EQ(RunExport(s, &files, nullptr, env_), kRunExportOk) << Failures();
  EXPECT_EQ(
      File("b.cls"), "  0000 0006 0000 2208 1700 1501 4414 \r\n0003 0001" + [] {
        std::string rest;
        for (int i = 0; i < 12; ++i) rest += " 0000";
        return rest;
      }() + "\r\n");
  EXPECT_EQ(File("b.spd").substr(0, 39), "  0000 0006 0000 2208 1700 1501 2499 \r\n");
  EXPECT_EQ(File("b.spd").size(), 39u + 4 + 120 * 5 + 2);
  ASSERT_EQ(exports_.Warnings().size(), 1u);
  EXPECT_NE(exports_.Warnings()[0].find("121 was written as 99"), std::string::npos)
      << exports_.Warnings()[0];
}

}  // namespace
}  // namespace lwb
