// The export dispatcher and the export run: type codes, the written-files list, files that cannot be
// written, names that collide, the PDF path and the program after the export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ExportFixtures.h"
#include "export/ExportFile.h"
#include "export/Exports.h"
#include "export/RunExport.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using exporttest::ProcessedStudy;
using exporttest::ReadFile;
using exporttest::TempFolder;

class Dispatcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = new ProcessedStudy(1.0, 200); }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    range_ = exporttest::WholeRange(*shared_);
    files_.SetFolder(folder_.path.string());
  }

  static ProcessedStudy* shared_;
  TempFolder folder_;
  RangeSelection range_;
  FilenameSelection files_;
  ExportFields texts_;
  Exports exports_;
};
ProcessedStudy* Dispatcher::shared_ = nullptr;

TEST_F(Dispatcher, EveryFileOfTheListIsWrittenAndListedInOrder) {
  files_.AddFile("hits.csv", reportbit::kHoseHitList, 0);
  files_.AddFile("gaps.csv", reportbit::kGaps, 0);
  files_.AddFile("vehicles.csv", reportbit::kVehicleList, 0);
  ASSERT_EQ(exports_.ExportData(kExportCsv, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
            Exports::kOk);
  EXPECT_EQ(exports_.WrittenFiles(),
            (std::vector<std::string>{folder_.File("hits.csv"), folder_.File("gaps.csv"),
                                      folder_.File("vehicles.csv")}));
  EXPECT_TRUE(exports_.Failures().empty());
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"gaps.csv", "hits.csv", "vehicles.csv"}));

  // The next run starts a fresh list.
  FilenameSelection one;
  one.SetFolder(folder_.path.string());
  one.AddFile("gaps2.csv", reportbit::kGaps, 0);
  ASSERT_EQ(exports_.ExportData(kExportCsv, &one, &shared_->study, &range_, &texts_, nullptr, nullptr), 0);
  EXPECT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("gaps2.csv")});
}

TEST_F(Dispatcher, TypeCodes) {
  files_.AddFile("a.csv", reportbit::kGaps, 0);
  struct {
    int32_t type;
    int result;
  } cases[] = {
      {42, Exports::kUnknownType},   {kExportPdf, Exports::kUnknownType}, {-1, Exports::kUnknownType},
      {kExportNysdot, Exports::kOk}, {kExportReserved, Exports::kOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exports_.ExportData(c.type, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
              c.result)
        << c.type;
    EXPECT_TRUE(exports_.WrittenFiles().empty());
  }
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(Dispatcher, AMissingFolderFailsForEveryFile) {
  const std::filesystem::path locked = folder_.path / "gone";
  std::filesystem::create_directory(locked);
  FilenameSelection files;
  files.SetFolder(locked.string());
  files.AddFile("a.csv", reportbit::kVehicleList, 0);
  files.AddFile("b.csv", reportbit::kGaps, 0);
  files.AddFile("c.csv", reportbit::kHoseHitList, 0);
  std::filesystem::remove(locked);
  EXPECT_EQ(exports_.ExportData(kExportCsv, &files, &shared_->study, &range_, &texts_, nullptr, nullptr),
            Exports::kFailed);
  EXPECT_TRUE(exports_.WrittenFiles().empty());
  EXPECT_EQ(exports_.Failures().size(), 3u);
  EXPECT_NE(exports_.Failures()[0].find("a.csv"), std::string::npos) << exports_.Failures()[0];
}

TEST_F(Dispatcher, AFolderWithoutWriteAccessFailsAndLeavesNothing) {
  files_.AddFile("a.csv", reportbit::kVehicleList, 0);
  files_.AddFile("b.csv", reportbit::kGaps, 0);
  chmod(folder_.path.c_str(), 0555);
  // Root writes anywhere, so the export runs in a child process that gives up root first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    const int result =
        exports_.ExportData(kExportCsv, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr);
    _exit(result == Exports::kFailed && exports_.Failures().size() == 2 && exports_.WrittenFiles().empty()
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(folder_.path.c_str(), 0700);
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(Dispatcher, AWriteThatFailsHalfWayLeavesNoFileAndKeepsTheOldOne) {
  // The finished file cannot take its name (a folder has it), so the rename fails after the writing.
  std::filesystem::create_directory(folder_.path / "taken.csv");
  files_.AddFile("taken.csv", reportbit::kVehicleList, 0);
  exporttest::WriteFile(folder_.File("old.csv"), "previous export");
  files_.AddFile("old.csv", reportbit::kVehicleList, 0);
  ASSERT_EQ(exports_.ExportData(kExportCsv, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
            Exports::kFailed);
  EXPECT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("old.csv")});
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"old.csv", "taken.csv"}));  // no temporary file left
  EXPECT_NE(ReadFile(folder_.File("old.csv")), "previous export");

  // A count known only at the end is written into the header afterwards.
  {
    std::string error;
    auto file = ExportFile::Create(folder_.File("patched.txt"), &error);
    ASSERT_TRUE(file) << error;
    file->Write("count=????\r\n");
    file->Write(std::string(100000, 'y'));
    file->Overwrite(6, "0042");
    EXPECT_EQ(file->Size(), 100012u);
    file->Overwrite(100010, "abc");  // past the end: the file fails
    EXPECT_TRUE(file->Failed());
    EXPECT_FALSE(file->Commit(&error));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("patched.txt")));
    file = ExportFile::Create(folder_.File("patched.txt"), &error);
    file->Write("count=????\r\n");
    file->Overwrite(6, "0042");
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(ReadFile(folder_.File("patched.txt")), "count=0042\r\n");
    std::filesystem::remove(folder_.File("patched.txt"));
  }

  // A file dropped before it is finished leaves neither itself nor its temporary file.
  {
    std::string error;
    auto file = ExportFile::Create(folder_.File("dropped.csv"), &error);
    ASSERT_TRUE(file) << error;
    file->Write(std::string(200000, 'x'));
  }
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"old.csv", "taken.csv"}));
}

// A replaced export keeps the mode its owner gave it; a new one gets 0666 less the umask.
TEST_F(Dispatcher, ExportFilesKeepTheModeOfTheFilesTheyReplace) {
  exporttest::WriteFile(folder_.File("private.csv"), "previous export");
  std::filesystem::permissions(folder_.File("private.csv"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write);
  const mode_t oldMask = ::umask(027);
  for (const char* name : {"private.csv", "fresh.csv"}) {
    std::string error;
    auto file = ExportFile::Create(folder_.File(name), &error);
    ASSERT_TRUE(file) << error;
    file->Write("x");
    ASSERT_TRUE(file->Commit(&error)) << error;
  }
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat(folder_.File("private.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder_.File("fresh.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Any name the folder takes can be written: the temporary file beside it must not need a longer name
// than the file system allows.
TEST_F(Dispatcher, ANameAtTheFileSystemsLimitIsWritten) {
  const std::string name = std::string(251, 'n') + ".csv";  // 255 bytes
  files_.AddFile(name, reportbit::kGaps, 0);
  ASSERT_EQ(exports_.ExportData(kExportCsv, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
            Exports::kOk)
      << (exports_.Failures().empty() ? std::string() : exports_.Failures()[0]);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{name});
}

TEST_F(Dispatcher, NamesThatCollideOrCannotBeUsedAreReported) {
  files_.AddFile("same.csv", reportbit::kGaps, 0);
  files_.AddFile("same.csv", reportbit::kVehicleList, 0);
  files_.AddFile("", reportbit::kGaps, 0);  // the template gives an empty name for a value it refused
  files_.AddFile("../escape.csv", reportbit::kGaps, 0);
  files_.AddFile("last.csv", reportbit::kGaps, 0);
  ASSERT_EQ(exports_.ExportData(kExportCsv, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
            Exports::kFailed);
  EXPECT_EQ(exports_.WrittenFiles(),
            (std::vector<std::string>{folder_.File("same.csv"), folder_.File("last.csv")}));
  EXPECT_EQ(exports_.Failures().size(), 3u);
  // The first file of the name stands: a gap file holds the unit header only.
  EXPECT_EQ(exporttest::CrLfLines(ReadFile(folder_.File("same.csv"))).size(), 9u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"last.csv", "same.csv"}));
  EXPECT_FALSE(std::filesystem::exists(folder_.path.parent_path() / "escape.csv"));
}

TEST_F(Dispatcher, WritersWithoutTheReportModelsFailVisibly) {
  for (int32_t type :
       {kExportPrn, kExportConnDot, kExportFdot, kExportHdot, kExportIndot, kExportWsdot, kExportGeocounts}) {
    EXPECT_EQ(exports_.ExportData(type, &files_, &shared_->study, &range_, &texts_, nullptr, nullptr),
              Exports::kFailed)
        << type;
    EXPECT_FALSE(exports_.Failures().empty());
  }
}

// ---- the export run ----

class Run : public Dispatcher {
 protected:
  void SetUp() override {
    Dispatcher::SetUp();
    env_.ExportRange = &range_;
    env_.Settings = &settings_;
    env_.Dispatcher = &exports_;
    env_.StartProgram = [this](const std::string& program, const std::vector<std::string>& args) {
      started_.push_back(program);
      started_.insert(started_.end(), args.begin(), args.end());
      started_.push_back("|");
      return startResult_;
    };
  }

  ExportSettings settings_;
  ExportEnvironment env_;
  std::vector<std::string> started_;
  int startResult_ = 0;
};

TEST_F(Run, PdfGoesToThePrintDriverAtTheFirstFile) {
  range_.ExportType = kExportPdf;
  std::vector<std::string> printed;
  env_.PrintPdf = [&](DeviceData&, const std::string& path, std::string*) {
    printed.push_back(path);
    return 0;
  };
  settings_.RunProgramAfterExport = true;
  settings_.RunProgramAfterEachFile = false;
  settings_.ProgramToRun = "viewer";
  settings_.ProgramParameters = "--open %F";

  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportNoFile);  // no file entry
  EXPECT_TRUE(printed.empty());
  files_.AddFile("report.pdf", reportbit::kVolume, 3);
  files_.AddFile("second.pdf", reportbit::kVolume, 3);
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportOk);
  EXPECT_EQ(printed, std::vector<std::string>{folder_.File("report.pdf")});
  EXPECT_EQ(started_, (std::vector<std::string>{"viewer", "--open", folder_.File("report.pdf"), "|"}));

  // The print driver's failure is the run's result; without a driver the run fails too.
  EXPECT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("report.pdf")});
  env_.PrintPdf = [](DeviceData&, const std::string&, std::string* error) {
    *error = "no page";
    return 7;
  };
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), 7);
  EXPECT_TRUE(exports_.WrittenFiles().empty());
  EXPECT_EQ(exports_.Failures(), std::vector<std::string>{folder_.File("report.pdf") + ": no page"});
  // The print driver of the reports needs both report forms.
  env_.PrintPdf = nullptr;
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportFailed);
}

// A PDF that was not written is no file for the program after the export: an older PDF of the same
// name survives the failure and must not be handed on as this run's. A run that ends before anything is
// written leaves no list of an earlier run behind.
TEST_F(Run, AFailedPdfStartsNoProgramAndNoEarlierListSurvives) {
  settings_.RunProgramAfterExport = true;
  settings_.RunProgramAfterEachFile = false;
  settings_.ProgramToRun = "upload";
  settings_.ProgramParameters = "%F";
  range_.ExportType = kExportCsv;
  files_.AddFile("one.csv", reportbit::kGaps, 0);
  ASSERT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportOk);
  ASSERT_EQ(exports_.WrittenFiles(), std::vector<std::string>{folder_.File("one.csv")});

  // PDF without a file entry: -10, and the CSV run's list is gone.
  range_.ExportType = kExportPdf;
  FilenameSelection none;
  none.SetFolder(folder_.path.string());
  started_.clear();
  EXPECT_EQ(RunExport(shared_->study, &none, &texts_, env_), kRunExportNoFile);
  EXPECT_TRUE(exports_.WrittenFiles().empty());
  EXPECT_FALSE(exports_.Failures().empty());
  EXPECT_TRUE(started_.empty());

  // The print driver fails: its code is the result and the program is not started on the old file.
  env_.PrintPdf = [](DeviceData&, const std::string&, std::string* error) {
    *error = "no page";
    return 7;
  };
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), 7);
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(exports_.WrittenFiles().empty());
}

TEST_F(Run, ProgramOncePerWrittenFileOrOncePerRun) {
  range_.ExportType = kExportCsv;
  files_.AddFile("one.csv", reportbit::kGaps, 0);
  files_.AddFile("two.csv", reportbit::kWeeklyVolume, 0);
  files_.AddFile("", reportbit::kGaps, 0);  // not written, so no program run for it
  settings_.RunProgramAfterExport = true;
  settings_.RunProgramAfterEachFile = true;
  settings_.ProgramToRun = "upload";
  settings_.ProgramParameters = "%f %P %s";
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportFailed);
  const std::string folder = folder_.path.string();
  EXPECT_EQ(started_,
            (std::vector<std::string>{"upload", folder_.File("one.csv"), folder, "0001234567", "|", "upload",
                                      folder_.File("two.csv"), folder, "0001234567", "|"}));

  started_.clear();
  settings_.RunProgramAfterEachFile = false;
  settings_.ProgramParameters = "x%Fy";
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportFailed);
  EXPECT_EQ(started_, (std::vector<std::string>{"upload", "xy", "|"}));

  // A program that cannot start turns the result into 100; every start is still tried.
  started_.clear();
  startResult_ = ENOENT;
  settings_.RunProgramAfterEachFile = true;
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportProgramFailed);
  EXPECT_EQ(std::count(started_.begin(), started_.end(), "|"), 2);

  // An unknown type writes nothing, still runs the program once per run and returns -10.
  started_.clear();
  startResult_ = 0;
  settings_.RunProgramAfterEachFile = false;
  range_.ExportType = 42;
  EXPECT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportNoFile);
  EXPECT_EQ(std::count(started_.begin(), started_.end(), "|"), 1);
}

TEST_F(Run, WsdotRangeShiftLeavesTheUsersRangeAsChosen) {
  range_.ExportType = kExportWsdot;
  range_.Start = shared_->Start();
  range_.Start.SubtractMinutes(7);
  const KMDateTime chosen = range_.Start;
  RunExport(shared_->study, &files_, &texts_, env_);
  EXPECT_EQ(range_.Start, chosen);
  // The run itself starts on the first quarter hour at or after the study start (09:00 sharp).
  ASSERT_NE(exports_.Run().Range, nullptr);
  EXPECT_EQ(exports_.Run().Range->Start, shared_->Start());
  // Other types keep the range as chosen.
  range_.Start = chosen;
  range_.ExportType = kExportCsv;
  RunExport(shared_->study, &files_, &texts_, env_);
  EXPECT_EQ(exports_.Run().Range->Start, chosen);
}

TEST_F(Run, AnEventListEntryLeavesTheStudyProcessedAsAWhole) {
  range_.ExportType = kExportCsv;
  range_.NumEntries = 1;
  range_.EntryType[0] = reportbit::kVehicleList;
  files_.AddFile("v.csv", reportbit::kVehicleList, 0);
  const size_t wholeRunVehicles = shared_->study.MergedVehicles.Size();
  ASSERT_EQ(RunExport(shared_->study, &files_, &texts_, env_), kRunExportOk);
  EXPECT_EQ(shared_->study.MergedVehicles.Size(), wholeRunVehicles);
  EXPECT_FALSE(shared_->study.MinuteBins.Empty());
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(ExportsOwner, TheApplicationObjectKeepsTheDispatcher) {
  LWBBase base;
  auto exports = std::make_unique<Exports>();
  Exports* raw = exports.get();
  base.SetExports(std::move(exports));
  EXPECT_EQ(dynamic_cast<Exports*>(base.Exports()), raw);
}

}  // namespace
}  // namespace lwb
