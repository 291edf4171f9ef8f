// The PRN exports on hand-made one-minute records, so every count is known: whole files compared byte
// for byte with records written out by hand (standard, ConnDOT, FDOT, HDOT, INDOT), the direction codes,
// split by day, the fields at their limits, and file sets that fail half way.
#include <gtest/gtest.h>

#include <cstring>

#include "../reports/WeeklyFixtures.h"
#include "ExportFixtures.h"
#include "ExportRunFixture.h"
#include "export/Exports.h"
#include "export/PrnExport.h"
#include "reports/CustomReportsForm.h"
#include "study/ExportFields.h"

namespace lwb {
namespace {

using exporttest::ReadFile;
using exporttest::TempFolder;
using test::At;
using test::RecordStudy;

// A record written out by hand: the 88 columns (blanks added up to 88) and CR LF.
std::string R(const std::string& columns) {
  EXPECT_LE(columns.size(), 88u) << columns;
  return columns + std::string(88 - std::min<size_t>(columns.size(), 88), ' ') + "\r\n";
}

// Two lanes, North and West; 3 classes, 4 speed bins (mph 5-14, 15-19, 20-24, 25-29). Lane 1's vehicles
// are class 1 in bin 1, lane 2's class 2 in bin 2. Data from Tuesday 22 August 2017 23:10 to 23 August
// 00:35.
struct PrnStudy {
  RecordStudy rs{{"North", "West"}, 3, 4};
  PrnStudy() {
    DeviceData& s = *rs.study;
    s.LoadedScheme = s.WorkingScheme->Clone();
    std::strcpy(s.UsedSchemeName, "Three");
    std::strcpy(s.Settings.Location, "Elm Road");
    rs.Add(At(2017, 8, 22, 23, 10), {3, 1, 0, 0});
    rs.Add(At(2017, 8, 22, 23, 40), {2, 0, 0, 0});
    rs.Add(At(2017, 8, 23, 0, 5), {0, 4, 0, 0});
    rs.EndRun(30);
  }
};

class Prn : public exporttest::ExportRunTest {
 protected:
  void SetUp() override {
    ExportRunTest::SetUp();
    range_ = test::Range(At(2017, 8, 22, 23, 0), At(2017, 8, 23, 1, 0), 30);
    range_.FilenameFormat.FormatString = "%DIRNAME%%DIRCODE%_%TYPETEXT%_%YYYY%%MM%%DD%.prn";
    range_.FilenameFormat.TypeText = {"V", "C", "S", "A"};
    range_.FilenameFormat.DirText = {"pos", "neg"};
    texts_.StationNumber = "123";
    texts_.IdNumber = "ID7";
    texts_.City = "Springfield";
    texts_.County = "Greene";
    texts_.Location = "Main St at 5th";
  }
  int Export(int32_t exportType, DeviceData& study) {
    return exports_.ExportData(exportType, &files_, &study, &range_, &texts_, nullptr, &custom_);
  }

  PrnStudy ps_;
};

TEST_F(Prn, StandardVolumeOfTwoDirectionsByteForByte) {
  Entry(1, 0);  // no flags: lane 1 and, as the layout has two lanes, lane 2
  ASSERT_EQ(Export(kExportPrn, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"N0_V_20170822.prn"});
  const std::string expected =
      R("000000000123 000000000ID7 01 2300 082217 0100 082317 0030 02 2 100    14   200") +
      R("0000 0000 0000 0000 0000 0000 0000 0000 0000 03000000 'Volume (LWB)") +
      R("'Springfield         'Greene              'Main St at 5th") + R("01 01        0001") +
      R("01 02        0001 0002") + R("00 00") + R("01 01 0 2330 0003") +
      R("01 02 3 2330 0001") +                           // 23:00-23:30
      R("01 01 0 2400 0002") + R("01 02 3 2400 0000") +  // the day's last interval ends at 2400
      R("01 01 0 0030 0000") + R("01 02 3 0030 0004") + R("01 01 0 0100 0000") +
      R("01 02 3 0100 0000");  // covered by the last record's run
  EXPECT_EQ(File("N0_V_20170822.prn"), expected);
  EXPECT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("N0_V_20170822.prn")});
}

TEST_F(Prn, ConnDotClassesOfOneDirectionAndFdotVolumeOnOneRow) {
  Entry(4, 2);  // lane 2 only
  range_.Stop = At(2017, 8, 23, 0, 30);
  ASSERT_EQ(Export(kExportConnDot, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(File("W4_C_20170822.prn"),
            R("000000000123 000000000ID7 01 2300 082217 0030 082317 0030 02 1 100    9    200") +
                R("0000 0000 0000 0000 0000 0000 0000 0000 0000 40000000 'Three (LWB)") +
                R("'Springfield         'Greene              'Main St at 5th") +
                R("02 03        0001 0002 0003") + R("01 01        0001") + R("00 00") +
                R("01 01 4 2330 0000 0001 0000") + R("01 01 4 2400 0000 0000 0000") +
                R("01 01 4 0030 0000 0004 0000"));

  // FDOT: both volumes on one row, unused direction slots "X", and the count patched as intervals x 2.
  range_.NumEntries = 0;
  Entry(1, 3);
  ASSERT_EQ(Export(kExportFdot, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(File("N0_V_20170822.prn"),
            R("000000000123 000000000ID7 01 2300 082217 0030 082317 0030 02 2 100    6    200") +
                R("0000 0000 0000 0000 0000 0000 0000 0000 0000 03XXXXXX 'Volume (LWB)") +
                R("'Springfield         'Greene              'Main St at 5th") + R("01 02        0001 0002") +
                R("00 00") + R("00 00") + R("01 01 0 2330 0003 0001") + R("01 01 0 2400 0002 0000") +
                R("01 01 0 0030 0000 0004"));
}

TEST_F(Prn, HdotSpeedsSplitByDayOneFilePerDirection) {
  Entry(8, 3);
  range_.SplitByDay = 1;
  texts_.DirectionText = {"West", "North"};  // the primary direction is West
  ASSERT_EQ(Export(kExportHdot, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"NF_S_20170822.prn", "NF_S_20170823.prn",
                                                       "WE_S_20170822.prn", "WE_S_20170823.prn"}));
  const std::string head = R("0000 0000 0000 0000 0000 0000 0000 0000 0000 %0000000 'Three (LWB)") +
                           R("'Springfield         'Greene              'Main St at 5th") +
                           R("03 04        0014 0019 0024 0029") + R("01 01        0001") + R("00 00");
  auto withCode = [&](char code) {
    std::string h = head;
    h[45] = code;
    return h;
  };
  // The first day: 23:00 to 24:00, each file its own direction on row 01.
  EXPECT_EQ(File("NF_S_20170822.prn"),
            R("000000000123 000000000ID7 01 2300 082217 2400 082217 0030 02 1 100    8    200") +
                withCode('F') + R("01 01 F 2330 0003 0000 0000 0000") +
                R("01 01 F 2400 0002 0000 0000 0000"));
  EXPECT_EQ(File("WE_S_20170823.prn"),
            R("000000000123 000000000ID7 01 0000 082317 0100 082317 0030 02 1 100    8    200") +
                withCode('E') + R("01 01 E 0030 0000 0004 0000 0000") +
                R("01 01 E 0100 0000 0000 0000 0000"));
  EXPECT_EQ(exports_.WrittenFiles().size(), 4u);
}

TEST_F(Prn, IndotExchangesStationAndIdAndCountsRightAligned) {
  Entry(4, 0);
  texts_.DirectionText = {"POS", "NEG"};
  ASSERT_EQ(Export(kExportIndot, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"N1_C_20170822.prn", "W3_C_20170822.prn"}));
  EXPECT_EQ(File("N1_C_20170822.prn"),
            R("000000000ID7 000000000123 01 2300 082217 0100 082317 0030 02 1 100       10200") +
                R("0000 0000 0000 0000 0000 0000 0000 0000 0000 10000000 'Three (LWB)") +
                R("'Springfield         'Greene              'Main St at 5th") +
                R("02 03        0001 0002 0003") + R("00 00") + R("00 00") +
                R("00 00 0 2330 0003 0000 0000") + R("00 00 0 2400 0002 0000 0000") +
                R("00 00 0 0030 0000 0000 0000") + R("00 00 0 0100 0000 0000 0000"));
  const std::string west = File("W3_C_20170822.prn");
  ASSERT_EQ(west.size(), 10u * 90);
  EXPECT_EQ(west.substr(0, 26), "000000000ID7 000000000123 ");
  EXPECT_EQ(west[90 + 45], '3');
  EXPECT_EQ(west.substr(8 * 90, 88), R("00 00 0 0030 0000 0004 0000").substr(0, 88));
}

TEST_F(Prn, AllInOneRecordsPerDirectionAndSpeedBin) {
  Entry(64, 1);
  range_.Stop = At(2017, 8, 22, 23, 30);
  ASSERT_EQ(Export(kExportPrn, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(File("N0_A_20170822.prn"),
            R("000000000123 000000000ID7 01 2300 082217 2330 082217 0030 02 1 100    10   200") +
                R("0000 0000 0000 0000 0000 0000 0000 0000 0000 00000000 'Three (LWB)") +
                R("'Springfield         'Greene              'Main St at 5th") +
                R("02 03        0001 0002 0003") + R("03 04        0014 0019 0024 0029") +
                R("01 01        0001") + R("01 01 0 2330 0003 0000 0000") + R("01 02 0 2330 0000 0000 0000") +
                R("01 03 0 2330 0000 0000 0000") + R("01 04 0 2330 0000 0000 0000"));
}

TEST_F(Prn, DirectionCodesAndNamesOfTheTemplate) {
  struct Case {
    const char* lane;
    int32_t type;
    char code;
  } cases[] = {{"Eastbound", kExportPrn, '1'},  {"Eastbound", kExportConnDot, '2'},
               {"Southbound", kExportPrn, '2'}, {"Southbound", kExportConnDot, '3'},
               {"Up", kExportPrn, 'X'},         {"Up", kExportConnDot, 'X'},
               {"Westbound", kExportFdot, '3'}};
  Entry(1, 1);
  range_.FilenameFormat.FormatString = "%AUTOINC%.prn";
  for (const Case& c : cases) {
    std::strcpy(ps_.rs.study->Layout.Lanes[0].Name, c.lane);
    ASSERT_EQ(Export(c.type, *ps_.rs.study), Exports::kOk) << Failures();
    ASSERT_EQ(exports_.WrittenFiles().size(), 1u);
    const std::string text = ReadFile(exports_.WrittenFiles()[0]);
    EXPECT_EQ(text[90 + 45], c.code) << c.lane << " " << c.type;
    EXPECT_EQ(text[6 * 90 + 6], c.code) << c.lane << " " << c.type;
  }
  // The running number stepped on for every file.
  EXPECT_EQ(folder_.Names().size(), std::size(cases));
  EXPECT_EQ(folder_.Names().back(), "007.prn");
}

TEST_F(Prn, FieldsAtTheirLimits) {
  // A 14-character station keeps its first 12; texts longer than their fields are cut, control
  // characters become blanks; a count of 12345 becomes 9999 and is reported.
  texts_.StationNumber = "ABCDEFGHIJKLMN";
  texts_.City = "A very long city name indeed";
  texts_.Location = std::string("Line\r\nbreak ") + std::string(60, 'x');
  test::RecordStudy big({"North", "West"}, 3, 4);
  big.study->LoadedScheme = big.study->WorkingScheme->Clone();
  big.Add(At(2017, 8, 22, 6, 0), {12345, 10000, 0, 0});
  big.EndRun(59);
  range_ = test::Range(At(2017, 8, 22, 6, 0), At(2017, 8, 22, 7, 0), 60);
  range_.FilenameFormat.FormatString = "big.prn";
  Entry(1, 3);
  ASSERT_EQ(Export(kExportPrn, *big.study), Exports::kOk) << Failures();
  const std::string text = File("big.prn");
  ASSERT_EQ(text.size(), 8u * 90);
  EXPECT_EQ(text.substr(0, 13), "ABCDEFGHIJKL ");
  EXPECT_EQ(text.substr(53, 4), "0060");
  EXPECT_EQ(text.substr(2 * 90, 90),
            R("'A very long city nam'Greene              'Line  break " + std::string(33, 'x')));
  EXPECT_EQ(text.substr(6 * 90, 90), R("01 01 0 0700 9999"));
  EXPECT_EQ(text.substr(7 * 90, 90), R("01 02 3 0700 9999"));
  ASSERT_EQ(exports_.Warnings().size(), 1u);
  EXPECT_NE(exports_.Warnings()[0].find("2 counts above 9999"), std::string::npos) << exports_.Warnings()[0];
  // Every record of every file is 90 bytes ending in CR LF.
  for (size_t r = 0; r < text.size(); r += 90) EXPECT_EQ(text.substr(r + 88, 2), "\r\n");

  // A file of more than 99999 records cannot count them in its five columns: refused, nothing of it
  // remains.
  test::RecordStudy longStudy({"North", "West"}, 3, 4);
  longStudy.study->LoadedScheme = longStudy.study->WorkingScheme->Clone();
  longStudy.Add(At(2017, 8, 1, 0, 0), {1, 1, 0, 0});
  longStudy.EndRun(50000);
  range_ = test::Range(At(2017, 8, 1, 0, 0), At(2017, 10, 1, 0, 0), 1);
  range_.FilenameFormat.FormatString = "long.prn";
  Entry(1, 3);
  EXPECT_EQ(Export(kExportPrn, *longStudy.study), Exports::kFailed);
  EXPECT_NE(Failures().find("at most 99999"), std::string::npos) << Failures();
  EXPECT_FALSE(std::filesystem::exists(folder_.File("long.prn")));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"big.prn"});

  // More than 15 classes do not fit a record: refused with a message, nothing written.
  test::RecordStudy many({"North"}, 16, 4);
  many.study->LoadedScheme = many.study->WorkingScheme->Clone();
  many.Add(At(2017, 8, 22, 6, 0), {1, 0, 0, 0});
  range_ = test::Range(At(2017, 8, 22, 6, 0), At(2017, 8, 22, 7, 0), 60);
  range_.FilenameFormat.FormatString = "many.prn";
  Entry(4, 1);
  EXPECT_EQ(Export(kExportPrn, *many.study), Exports::kFailed);
  EXPECT_NE(Failures().find("16 classes"), std::string::npos) << Failures();
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"big.prn"});
}

TEST_F(Prn, UnsupportedTypesAndARangeWithoutData) {
  Entry(2, 0);
  Entry(16, 0);
  EXPECT_EQ(Export(kExportPrn, *ps_.rs.study), Exports::kOk);
  EXPECT_EQ(exports_.Warnings().size(), 2u);
  EXPECT_TRUE(folder_.Names().empty());

  range_.NumEntries = 0;
  Entry(1, 0);
  range_.Start = At(2017, 9, 1);
  range_.Stop = At(2017, 9, 2);
  EXPECT_EQ(Export(kExportPrn, *ps_.rs.study), Exports::kOk);
  EXPECT_EQ(exports_.Warnings().size(), 1u);
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(Prn, ASetThatFailsHalfWayLeavesNoFileOfIt) {
  Entry(1, 3);
  // Both directions' files would take one name: neither is written.
  range_.FilenameFormat.FormatString = "station_%YYYY%%MM%%DD%.prn";
  EXPECT_EQ(Export(kExportHdot, *ps_.rs.study), Exports::kFailed);
  EXPECT_NE(Failures().find("direction tag"), std::string::npos) << Failures();
  EXPECT_TRUE(folder_.Names().empty());
  EXPECT_TRUE(exports_.WrittenFiles().empty());

  // The second direction's file cannot be created (its name is too long): the first, already begun,
  // is dropped with its temporary file; the sets of the days before stay complete.
  range_.FilenameFormat.FormatString = "%DIRTEXT%_%DD%.prn";
  range_.FilenameFormat.DirText = {"pos", std::string(300, 'n')};
  range_.SplitByDay = 1;
  EXPECT_EQ(Export(kExportIndot, *ps_.rs.study), Exports::kFailed);
  EXPECT_NE(Failures().find("were not written"), std::string::npos) << Failures();
  EXPECT_TRUE(folder_.Names().empty());

  // An %AUTOINC% template numbers the files of one set apart, although neither exists yet.
  range_.FilenameFormat.FormatString = "hdot%AUTOINC%.prn";
  range_.SplitByDay = 0;
  ASSERT_EQ(Export(kExportHdot, *ps_.rs.study), Exports::kOk) << Failures();
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"hdot001.prn", "hdot002.prn"}));
}

}  // namespace
}  // namespace lwb
