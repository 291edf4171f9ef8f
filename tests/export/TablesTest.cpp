// The CSV interval tables (volume, axle volume, class, speed, All-In-One) of a processed two-lane study,
// written through the export run and compared with the report models built for the same range and
// interval: every cell of the file is the model's cell.
#include <gtest/gtest.h>

#include <cstring>

#include "ExportFixtures.h"
#include "ExportRunFixture.h"
#include "export/CsvText.h"
#include "export/Exports.h"
#include "export/RunExport.h"
#include "platform/Process.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using exporttest::CrLfLines;
using exporttest::ProcessedStudy;
using exporttest::ReadFile;
using exporttest::TempFolder;

// Bits 0 and 1 together with bit 31. It is used as the lane mask of every entry here.
constexpr int32_t kAllLanes = 0x3 | static_cast<int32_t>(0x80000000u);

// Builds the date in D/M/Y order when metric and M/D/Y otherwise, then the start as H:M. With
// withEnd and an interval above 1 it adds the last minute of the interval: a 15-minute interval
// starting at 09:15 gives "09:15 - 09:29".
std::string Label(const KMDateTime& start, int32_t interval, bool metric, bool withEnd) {
  std::string text =
      (metric ? start.FormatDateDMY("/") : start.FormatDateMDY("/")) + " " + start.FormatTimeHM(":");
  if (withEnd && interval != 1) {
    KMDateTime end = start;
    end.AddMinutes(static_cast<uint64_t>(interval - 1));
    text += " - " + end.FormatTimeHM(":");
  }
  return text;
}

// The data rows of one sub-column of a daily model, read straight from its pages (not through the
// datasets): label, every column's cell (the row total in a "Total" column of the class and speed
// models); rows without data are left out, as the continuous exports leave them out.
std::vector<std::string> ModelRows(const ReportData& model, int sub, bool metric) {
  std::vector<std::string> rows;
  for (const PAGE_LLIST* page = model.FirstPage; page; page = page->Next) {
    for (const REPORT_BINNED_LLIST* row = page->Rows; row; row = row->Next) {
      // Rows with a nonzero StatsCode are skipped as well, so only interval rows are compared.
      if (row->NoData || row->StatsCode != 0) continue;
      std::string line = Label(row->Start, model.Interval, metric, true);
      for (const COLUMN_LLIST* c = page->Columns; c; c = c->Next)
        line += "," + std::to_string(c->IsTotal ? row->Totals[sub] : row->Count(sub, c->Index - 1));
      rows.push_back(line);
    }
  }
  return rows;
}

class Tables : public exporttest::SharedStudyExportTest<600> {
 protected:
  void SetUp() override {
    SharedStudyExportTest::SetUp();
    study_ = &shared_->study;
    // This value appears in the speed header as "Posted Speed:","90".
    study_->Processing.PostedSpeed = 90;
    // The whole study at 15-minute intervals, with one entry for each of the five table types, all
    // on kAllLanes.
    range_ = exporttest::WholeRange(*shared_, 15);
    range_.ExportType = kExportCsv;
    for (int32_t type : {reportbit::kVolume, reportbit::kAxleVolume, reportbit::kClass, reportbit::kSpeed,
                         reportbit::kAllInOne}) {
      range_.EntryType[range_.NumEntries] = type;
      range_.EntryLanes[range_.NumEntries++] = kAllLanes;
    }
  }

  // Runs the export of the file list and returns the lines of one file.
  std::vector<std::string> Lines(const std::string& name) { return CrLfLines(File(name)); }
  void RunOk() {
    // On failure the first failure message is printed.
    ASSERT_EQ(RunExport(*study_, &files_, nullptr, env_), kRunExportOk)
        << (exports_.Failures().empty() ? "" : exports_.Failures()[0]);
  }
  // A daily reports form prepared as the export prepares it.
  void Prepare(TAutomaticCounterReportsForm& form, bool axles) {
    // Continuous must be 1 here, because the continuous export leaves out empty rows and the
    // reference model has to match it.
    form.Continuous = 1;
    form.Interval = range_.Interval;
    form.AxleVolume = axles ? 1 : 0;
    form.PrepareReportData(study_, &range_);
  }

  DeviceData* study_ = nullptr;
};

TEST_F(Tables, ClassAndSpeedTablesPerLaneAndTotal) {
  files_.AddFile("class1.csv", reportbit::kClass, 1);
  files_.AddFile("axles.csv", reportbit::kAxleVolume, 0);  // the next class file prepares the models again
  files_.AddFile("class2.csv", reportbit::kClass, 2);
  files_.AddFile("classT.csv", reportbit::kClass, 5);
  files_.AddFile("speed1.csv", reportbit::kSpeed, 1);
  files_.AddFile("speedT.csv", reportbit::kSpeed, 5);
  RunOk();
  TAutomaticCounterReportsForm expected;
  Prepare(expected, false);
  ASSERT_NE(expected.ClassData.FirstPage, nullptr);

  std::vector<std::string> classTitles = {"\"Date/Time\""};
  for (int c = 1; c <= 13; ++c) classTitles.push_back("\"Class #" + std::to_string(c) + "\"");
  classTitles.push_back("\"Total\"");
  std::string classTitleLine;
  for (const auto& t : classTitles) classTitleLine += (classTitleLine.empty() ? "" : ",") + t;

  struct {
    const char* file;
    int sub;
    const char* title;
  } classes[] = {{"class1.csv", 0, "Northbound Classes"},
                 {"class2.csv", 1, "Southbound Classes"},
                 {"classT.csv", 4, "Total Classes"}};
  // Direction flags 1, 2 and 5 select model sub-columns 0, 1 and 4; flag 5 is the total.
  for (const auto& c : classes) {
    const std::vector<std::string> lines = Lines(c.file);
    ASSERT_GT(lines.size(), 15u) << c.file;
    const std::vector<std::string> header(lines.begin() + 9, lines.begin() + 15);
    EXPECT_EQ(header,
              (std::vector<std::string>{"\"Export Version:\",\"Class V1.03\"", "\"Scheme:\",\"FHWA\"",
                                        "\"Scheme ID:\",\"1\"", "\"Interval:\",\"15 Min\"",
                                        std::string("\"Title:\",\"") + c.title + "\"", classTitleLine}))
        << c.file;
    const std::vector<std::string> rows(lines.begin() + 15, lines.end());
    EXPECT_EQ(rows, ModelRows(expected.ClassData, c.sub, true)) << c.file;
    EXPECT_EQ(rows.size(), 2u * 96u) << c.file;  // two whole days at 15 minutes
    // The second row starts at 09:15, so the first starts at 09:00. The date is day-first because
    // the labels are metric.
    EXPECT_EQ(rows[1].substr(0, 25), "03/06/2025 09:15 - 09:29,") << c.file;
  }

  std::string speedTitleLine = "\"Date/Time\"";
  for (int b = 0; b < study_->SpeedBinSettings.NumBins; ++b)
    speedTitleLine += ",\"" + study_->SpeedBinSettings.GetBinText(true, b, true) + "\"";
  speedTitleLine += ",\"Total\"";
  // Metric bin titles are in KPH. The first bin covers 5 to 19.
  EXPECT_EQ(speedTitleLine.substr(0, 33), "\"Date/Time\",\"5-19 KPH\",\"20-29 KPH");
  for (const auto& [file, sub, title] :
       {std::tuple{"speed1.csv", 0, "Northbound Speeds"}, std::tuple{"speedT.csv", 4, "Total Speeds"}}) {
    const std::vector<std::string> lines = Lines(file);
    ASSERT_GT(lines.size(), 14u);
    const std::vector<std::string> header(lines.begin() + 9, lines.begin() + 14);
    EXPECT_EQ(header, (std::vector<std::string>{"\"Export Version:\",\"Speed V2.02\"",
                                                "\"Posted Speed:\",\"90\"", "\"Interval:\",\"15 Min\"",
                                                std::string("\"Title:\",\"") + title + "\"", speedTitleLine}))
        << file;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.end()),
              ModelRows(expected.SpeedData, sub, true))
        << file;
  }
}

TEST_F(Tables, VolumeAndAxleVolume) {
  files_.AddFile("vol.csv", reportbit::kVolume, 0);
  files_.AddFile("axl.csv", reportbit::kAxleVolume, 0);
  RunOk();
  TAutomaticCounterReportsForm vehicles, axles;
  Prepare(vehicles, false);
  Prepare(axles, true);

  const std::vector<std::string> vol = Lines("vol.csv");
  ASSERT_GT(vol.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(vol.begin() + 9, vol.begin() + 13),
            (std::vector<std::string>{"\"Export Version:\",\"Volume V1.03\"", "\"Interval:\",\"15 Min\"",
                                      "\"Title:\",\"Vehicle Volume\"",
                                      "\"Date/Time\",\"Northbound\",\"Southbound\",\"Total\""}));
  EXPECT_EQ(std::vector<std::string>(vol.begin() + 13, vol.end()), ModelRows(vehicles.VolumeData, 0, true));

  const std::vector<std::string> axl = Lines("axl.csv");
  ASSERT_GT(axl.size(), 13u);
  EXPECT_EQ(axl[9], "\"Export Version:\",\"VolumeAxle V1.03\"");
  EXPECT_EQ(axl[11], "\"Title:\",\"Axle Volume\"");
  const std::vector<std::string> axleRows(axl.begin() + 13, axl.end());
  EXPECT_EQ(axleRows, ModelRows(axles.VolumeData, 0, true));
  EXPECT_NE(axleRows, ModelRows(vehicles.VolumeData, 0, true));
}

TEST_F(Tables, AllInOneWithOneAndTwoDirections) {
  files_.AddFile("all.csv", reportbit::kAllInOne, 0);
  FilenameSelection one;
  RunOk();
  const std::vector<std::string> lines = Lines("all.csv");
  ASSERT_GT(lines.size(), 15u);
  // With both directions the title names both lanes, and every column title carries a " -
  // <direction>" suffix.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.begin() + 14),
            (std::vector<std::string>{"\"Export Version:\",\"All V2.03\"", "\"Scheme:\",\"FHWA\"",
                                      "\"Scheme ID:\",\"1\"", "\"Interval:\",\"15 Min\"",
                                      "\"Title:\",\"All-In-One (Northbound / Southbound)\""}));
  const std::string& titles = lines[14];
  EXPECT_EQ(titles.substr(0, 61), "\"Date/Time\",\"Volume - Northbound\",\"Volume - Southbound\",\"Clas");
  EXPECT_NE(titles.find(",\"Class #13 - Southbound\",\"5-19 KPH  - Northbound\","), std::string::npos)
      << titles;

  // The rows against the weekly model built the same way.
  CustomReportsForm model;
  model.PrepareData(study_, &range_, true, true);
  const AllReportData& m = model.Model;
  const int bins = study_->SpeedBinSettings.NumBins;
  std::vector<std::string> expected;
  // Each expected row is the label, the volume of lane 0 and then lane 1, 13 class counts for each
  // lane, and then every speed bin for each lane.
  for (const IntervalNode* n = m.FirstDataInterval(); n; n = n->Next) {
    std::string line = Label(n->Start, 15, true, false);
    for (int lane : {0, 1})
      line += "," + std::to_string(n->Count(lane, m.BinIndex(BinDefinition::kVolume, 0)));
    for (int lane : {0, 1})
      for (int c = 0; c < 13; ++c)
        line += "," + std::to_string(n->Count(lane, m.BinIndex(BinDefinition::kClass, c)));
    for (int lane : {0, 1})
      for (int b = 0; b < bins; ++b)
        line += "," + std::to_string(n->Count(lane, m.BinIndex(BinDefinition::kSpeed, b)));
    expected.push_back(line);
    // The break comes after the push, so the last data interval is included and any intervals
    // after it are not.
    if (n == m.LastDataInterval()) break;
  }
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.end()), expected);
  EXPECT_EQ(expected.size(), 2u * 96u);

  // Direction flag 1: lane 1 alone, no suffixes, speed titles end in a blank.
  FilenameSelection single;
  single.SetFolder(folder_.path.string());
  single.AddFile("all1.csv", reportbit::kAllInOne, 1);
  // The same range with direction flag 1 gives the same number of lines as the two-direction file.
  ASSERT_EQ(RunExport(*study_, &single, nullptr, env_), kRunExportOk);
  const std::vector<std::string> l1 = Lines("all1.csv");
  EXPECT_EQ(l1[13], "\"Title:\",\"All-In-One (Northbound)\"");
  EXPECT_EQ(l1[14].substr(0, 37), "\"Date/Time\",\"Volume\",\"Class #1\",\"Clas");
  EXPECT_NE(l1[14].find(",\"Class #13\",\"5-19 KPH \","), std::string::npos) << l1[14];
  EXPECT_EQ(l1.size(), lines.size());
  // The first 16 characters are the start label, for example "03/06/2025 09:00". The first row of
  // both files must start at the same time.
  EXPECT_EQ(CrLfLines(l1[15] + "\r\n")[0].substr(0, 16), lines[15].substr(0, 16));
}

TEST_F(Tables, PdfOfTheChosenReportsAtTheFirstFile) {
  // The PDF covers one day at 60 minutes. All chosen reports go into the one file at the first
  // file name.
  range_.ExportType = kExportPdf;
  range_.Stop = range_.Start;
  range_.Stop.AddDays(1);
  range_.Interval = 60;
  files_.AddFile("reports.pdf", reportbit::kVolume, kAllLanes);
  RunOk();
  EXPECT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("reports.pdf")});
  EXPECT_EQ(daily_.Continuous, 0);  // printed reports are not continuous
  int status = -1;
  // pdftotext turns the PDF into text, so the test can check for the report titles. The tool must
  // be installed for this test.
  ASSERT_EQ(platform::RunProgram("pdftotext", {"-layout", folder_.File("reports.pdf"), folder_.File("r.txt")},
                                 &status),
            0);
  ASSERT_EQ(status, 0);
  const std::string text = ReadFile(folder_.File("r.txt"));
  EXPECT_NE(text.find("Northbound"), std::string::npos);
  EXPECT_NE(text.find("Classes"), std::string::npos);
  EXPECT_NE(text.find("Speeds"), std::string::npos);

  // A selection without reports writes no PDF and says so.
  range_.NumEntries = 0;
  // The file is removed first, so the check below shows that the second run wrote nothing.
  std::filesystem::remove(folder_.File("reports.pdf"));
  // With no entries the run returns kPrintNoPages and records exactly one failure.
  EXPECT_EQ(RunExport(*study_, &files_, nullptr, env_), kPrintNoPages);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("reports.pdf")));
  EXPECT_EQ(exports_.Failures().size(), 1u);
}

TEST_F(Tables, AMissingLaneARangeWithoutDataAndAStudyWithoutScheme) {
  // Lane 3 is not in the model: header and titles, no rows, and the file counts as written.
  files_.AddFile("class3.csv", reportbit::kClass, 3);
  RunOk();
  std::vector<std::string> lines = Lines("class3.csv");
  // Fifteen lines are the full class header and titles with no data row.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[13], "\"Title:\",\" Classes\"") << "the name of lane 3, which this layout leaves empty";

  // A range before the study: every table holds its header lines and titles only.
  range_.Start = shared_->Start();
  range_.Start.SubtractDays(10);
  range_.Stop = range_.Start;
  range_.Stop.AddDays(2);
  FilenameSelection empty;
  empty.SetFolder(folder_.path.string());
  empty.AddFile("v.csv", reportbit::kVolume, 0);
  empty.AddFile("c.csv", reportbit::kClass, 1);
  empty.AddFile("s.csv", reportbit::kSpeed, 5);
  empty.AddFile("a.csv", reportbit::kAllInOne, 0);
  ASSERT_EQ(RunExport(*study_, &empty, nullptr, env_), kRunExportOk);
  // These counts equal the line numbers where rows began above: 13 for volume, 15 for class, 14
  // for speed, 15 for All-In-One. So no table has a data row.
  EXPECT_EQ(Lines("v.csv").size(), 13u);
  EXPECT_EQ(Lines("c.csv").size(), 15u);
  EXPECT_EQ(Lines("s.csv").size(), 14u);
  EXPECT_EQ(Lines("a.csv").size(), 15u);

  // No scheme: no class columns.
  ProcessedStudy plain(0.5, 200);
  // The scheme is cleared and the data processed again, and ProcessData must return 0.
  plain.study.SetScheme(nullptr, "");
  ASSERT_EQ(plain.study.ProcessData(false), 0);
  range_ = exporttest::WholeRange(plain, 60);
  range_.NumEntries = 1;
  range_.EntryType[0] = reportbit::kClass;
  range_.EntryLanes[0] = kAllLanes;
  FilenameSelection noScheme;
  noScheme.SetFolder(folder_.path.string());
  noScheme.AddFile("n.csv", reportbit::kClass, 5);
  ASSERT_EQ(RunExport(plain.study, &noScheme, nullptr, env_), kRunExportOk);
  lines = Lines("n.csv");
  ASSERT_GT(lines.size(), 15u);
  EXPECT_EQ(lines[14], "\"Date/Time\",\"Total\"");
  // The first and the last comma are the same one, so each row has exactly two fields: the label
  // and the total.
  EXPECT_EQ(exporttest::CrLfLines(lines[15] + "\r\n")[0].find(','), lines[15].rfind(','));  // label and total
}

}  // namespace
}  // namespace lwb
