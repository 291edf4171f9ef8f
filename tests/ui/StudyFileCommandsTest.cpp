// Opening and saving studies through the main window's file commands, with a scripted window (scheme
// prompt, captions, status, recent files, overview), recorded file dialogs and recorded message boxes.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "fixtures/SynthStudies.h"
#include "fixtures/TempHome.h"
#include "platform/BinaryIO.h"
#include "platform/UiServices.h"
#include "study/DataFile.h"
#include "synth/Synth.h"
#include "ui/StudyFileCommands.h"
#include "ui/UiTestFixtures.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageResult;

// Records every call the commands make on the window. Recent files are added at the front, so
// front() is the newest; status lines read "panel:text"; each scheme prompt is answered with 0.
class ScriptedWindow : public StudyFileWindow {
 public:
  int AskSchemeChoice(const SchemePromptTexts& t) override {
    prompts.push_back(t.Caption);
    return 0;
  }
  void CloseTimestampViews() override { ++viewsClosed; }
  void SetDataDetailCaption(const std::string& c) override { caption = c; }
  void AddRecentFile(const std::string& p) override { recent.insert(recent.begin(), p); }
  void SetStatusText(int panel, const std::string& t) override { status.push_back(std::to_string(panel) + ":" + t); }
  int ShowDataOverview(DeviceData& s) override {
    shown.push_back(&s);
    return 0;
  }
  void HideDataOverview() override { ++overviewsHidden; }
  void ReloadRangeDialogOptions() override { ++rangeReloads; }
  void CloseSchemeListUsers() override { ++schemeUsersClosed; }

  std::vector<std::string> prompts, status, recent;
  std::vector<DeviceData*> shown;
  std::string caption;
  int viewsClosed = 0, rangeReloads = 0, schemeUsersClosed = 0, overviewsHidden = 0;
};

// An application object with its folders in a temporary home, a scripted window, recorded dialogs and
// recorded boxes.
class FileCommandsTest : public ::testing::Test {
 protected:
  // Each test works in its own temporary home. Startup must succeed before any command runs.
  void SetUp() override {
    work_ = home_.Root() / "work";
    fs::create_directories(work_);
    base_.SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    ASSERT_EQ(base_.Startup("1.2.3.4", false, {"larkspur-workbook"}), kStartupOk);
  }
  std::string Work(const std::string& name) const { return (work_ / name).string(); }
  // A small synthesized study saved as a data file.
  std::string MakeStudyFile(const std::string& name, double days = 0.5) {
    // A synthesized two-lane study in tick-record format lasting the given number of days.
    const synth::Scenario scenario = synth::TwoLaneScenario(synth::Format::TickRecord, days, 400, 3);
    DeviceData s;
    testing::FillFromScenario(scenario, s);
    std::strcpy(s.Settings.Location, name.c_str());
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_EQ(s.SaveToFile(Work(name)), 0);
    return Work(name);
  }
  // The open and save dialogs shown, in order (the chosen paths come from dialogs_.paths, "" a cancel).
  std::vector<FileChoice> FileDialogs() const {
    std::vector<FileChoice> shown;
    for (const auto& r : dialogs_.requests) shown.push_back(r.file);
    return shown;
  }
  // The captions of all message boxes recorded so far, in order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const auto& m : ui_.messages) c.push_back(m.caption);
    return c;
  }

  testing::TempHome home_;
  fs::path work_;
  platform::RecordingUiServices ui_;
  // Members are built in declaration order, so ui_ exists before base_ takes its address, and all
  // four before commands_ binds to them.
  LWBBase base_{&ui_};
  ScriptedWindow window_;
  RecordingDesktopDialogs dialogs_;
  StudyFileCommands commands_{base_, ui_, dialogs_, window_};
};

TEST_F(FileCommandsTest, OpenLoadsProcessesAndShowsTheStudy) {
  const std::string path = MakeStudyFile("north.lwb");
  base_.printRange.Interval = 5;
  dialogs_.paths = {path};
  // An empty path makes the command show the open dialog, which answers from dialogs_.paths.
  commands_.OpenDataFile("");
  ASSERT_EQ(FileDialogs().size(), 1u);
  EXPECT_EQ(FileDialogs()[0].Title, "Select data file to open");
  EXPECT_EQ(base_.currentStudy, &base_.fileStudy);
  // The data folder follows the folder of the file opened.
  EXPECT_EQ(base_.dataFolder, work_.string());
  EXPECT_EQ(window_.caption, "Data Overview - north.lwb");
  EXPECT_EQ(window_.recent, std::vector<std::string>{path});
  // The status panel shows the processing text, then is cleared.
  EXPECT_EQ(window_.status,
            (std::vector<std::string>{"1:Processing data, please wait...", "1:"}));
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_EQ(window_.shown[0], &base_.fileStudy);
  EXPECT_GT(base_.fileStudy.MinuteBins.Size(), 0u);
  EXPECT_GE(base_.fileStudy.SchemeListIndex, 0);  // the default scheme of the preferences
  EXPECT_EQ(window_.rangeReloads, 1);
  EXPECT_EQ(window_.viewsClosed, 1);
  // The wait cursor is off again once the open ends.
  EXPECT_FALSE(ui_.waitCursor);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(FileCommandsTest, FailedOpensKeepThePreviousStudy) {
  const std::string good = MakeStudyFile("good.lwb");
  commands_.OpenDataFile(good);
  ASSERT_EQ(base_.currentStudy, &base_.fileStudy);
  // Kept to show that no failed open below touches the loaded study.
  const size_t bins = base_.fileStudy.MinuteBins.Size();

  std::ofstream(Work("damaged.lwb")) << "not a study";
  std::vector<uint8_t> newer;
  ASSERT_TRUE(platform::ReadWholeFile(good, newer));
  newer[21] = 9;  // format version 9
  ASSERT_TRUE(platform::WriteFileAtomically(Work("newer.lwb"), newer));
  std::ofstream(Work("notes.txt")) << "text";
  std::string random(4096, '\0');
  // Bytes computed from the index alone, so the file is the same on every run.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(Work("random.lwb"), std::ios::binary) << random;
  // Hostile files: a named pipe with no writer, a folder, and a sparse file larger than any study.
  ASSERT_EQ(::mkfifo(Work("pipe.lwb").c_str(), 0600), 0);
  fs::create_directory(Work("folder.lwb"));
  { std::ofstream(Work("huge.lwb")) << "LarkspurWorkbook.Data"; }
  // 3ull << 30 is 3,221,225,472 bytes; the ull keeps the shift in 64 bits, as 3 << 30 overflows an
  // int.
  fs::resize_file(Work("huge.lwb"), 3ull << 30);

  struct Case {
    std::string file;
    std::string caption;
    std::string says;
  } cases[] = {{"missing.lwb", "Error: Could not open data file!", ""},
               {"damaged.lwb", "Error: Could not open data file!", "not a Larkspur Workbook data file"},
               {"random.lwb", "Error: Could not open data file!", "not a Larkspur Workbook data file"},
               {"notes.txt", "Error: Could not open data file!", ""},
               {"pipe.lwb", "Error: Could not open data file!", "not a file that can be read"},
               {"folder.lwb", "Error: Could not open data file!", "not a file that can be read"},
               {"huge.lwb", "Error: Could not open data file!", "larger than any study"},
               {"newer.lwb", "New format!  Upgrade required!", ""}};
  for (const Case& c : cases) {
    ui_.messages.clear();
    commands_.OpenDataFile(Work(c.file));
    // Each failure shows exactly one box; an empty says matches any text, because find("") returns
    // 0.
    EXPECT_EQ(Captions(), std::vector<std::string>{c.caption}) << c.file;
    if (!ui_.messages.empty()) {
      EXPECT_NE(ui_.messages[0].text.find(c.says), std::string::npos) << ui_.messages[0].text;
    }
    // Study, recent list and shown count are all unchanged from the good open.
    EXPECT_EQ(base_.currentStudy, &base_.fileStudy);
    EXPECT_EQ(base_.fileStudy.Title, "good.lwb");
    EXPECT_EQ(base_.fileStudy.MinuteBins.Size(), bins);
    EXPECT_TRUE(base_.fileStudy.RawMemory);
    EXPECT_EQ(window_.recent, std::vector<std::string>{good});
    EXPECT_EQ(window_.shown.size(), 1u);
  }
  // After the loop, messages[0] is the box for newer.lwb, which has no icon.
  EXPECT_EQ(ui_.messages[0].icon, platform::MessageIcon::None);

  // A study downloaded before stays current when the file cannot be read, and when the dialog is
  // cancelled.
  base_.currentStudy = &base_.downloadStudy;
  commands_.OpenDataFile(Work("damaged.lwb"));
  commands_.OpenDataFile("");
  EXPECT_EQ(base_.currentStudy, &base_.downloadStudy);
}

// Memory that cannot be had refuses the file and keeps the study: run in a child whose address space
// is limited to a little more than it uses, against a file that claims (and holds, sparsely) far
// more memory than that.
TEST_F(FileCommandsTest, AnOpenBeyondTheAddressSpaceKeepsTheStudy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
  const std::string good = MakeStudyFile("good.lwb");
  commands_.OpenDataFile(good);
  ASSERT_EQ(base_.fileStudy.Title, "good.lwb");
  std::vector<uint8_t> big;
  ASSERT_TRUE(platform::ReadWholeFile(good, big));
  // The good file's sections with a memory length of 1.9 GB at its end.
  const uint32_t length = 1900u << 20;
  // The memory length is the four bytes right before the raw memory at the file's end, so the file
  // is cut there and the new length is written.
  const size_t lengthAt = big.size() - 4 - static_cast<size_t>(base_.fileStudy.RawMemoryLength);
  big.resize(lengthAt);
  // Low byte first.
  for (int i = 0; i < 4; ++i) big.push_back(static_cast<uint8_t>(length >> (8 * i)));
  ASSERT_TRUE(platform::WriteFileAtomically(Work("big.lwb"), big));
  // The file is grown by the claimed length, so it does hold that much, as zeros.
  fs::resize_file(Work("big.lwb"), big.size() + length);

  // The address-space limit is set only in the forked child, so the test process keeps its own.
  const pid_t child = fork();
  if (child == 0) {
    long usedKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) usedKb = std::stol(line.substr(7));
    // The limit is the size in use plus 400 << 10 kB, which is 409,600 kB, times 1024 for bytes,
    // as both soft and hard limit; 1.9 GB cannot fit in that.
    const rlimit limit{static_cast<rlim_t>(usedKb + (400 << 10)) * 1024, static_cast<rlim_t>(usedKb + (400 << 10)) * 1024};
    // Exit code 2 marks a setup failure, apart from 1, a failed check.
    if (usedKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    ui_.messages.clear();
    commands_.OpenDataFile(Work("big.lwb"));
    const bool refused = Captions() == std::vector<std::string>{"Error: Could not open data file!"} &&
                         ui_.messages[0].text.find("not enough memory") != std::string::npos;
    const bool kept = base_.fileStudy.Title == "good.lwb" && base_.fileStudy.RawMemory;
    // _exit ends the child without running exit handlers or the test framework's teardown; the
    // result travels in the exit code.
    _exit(refused && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // If the child did not exit, a signal ended it, for instance a crash when memory ran out.
  ASSERT_TRUE(WIFEXITED(status)) << "the child died (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// A study saved with no raw memory is titled and listed, but it is not processed, and the overview
// is hidden.
TEST_F(FileCommandsTest, StudyWithoutMemoryIsListedButNotShown) {
  DeviceData empty;
  ASSERT_EQ(empty.SaveToFile(Work("empty.lwb")), 0);
  commands_.OpenDataFile(Work("empty.lwb"));
  EXPECT_EQ(window_.caption, "Data Overview - empty.lwb");
  EXPECT_EQ(window_.recent.size(), 1u);
  EXPECT_EQ(window_.status, std::vector<std::string>{"1:No data to process!"});
  EXPECT_TRUE(window_.shown.empty());
  EXPECT_EQ(window_.overviewsHidden, 1);
}

// SaveDataFileAs returns 0 when saved or cancelled, 1 when an overwrite is declined, -1 when the
// write fails and -10 for a null study.
TEST_F(FileCommandsTest, SaveAsAnswersAndFailures) {
  commands_.OpenDataFile(MakeStudyFile("site.lwb"));
  DeviceData& s = base_.fileStudy;
  s.Modified = 1;
  std::ofstream(Work("taken.lwb")) << "keep me";

  dialogs_.paths = {""};
  EXPECT_EQ(commands_.SaveDataFileAs(&s), 0);  // cancelled
  EXPECT_EQ(FileDialogs().back().Title, "Save Data As...");
  // The filter is written as "description|pattern".
  EXPECT_EQ(FileDialogs().back().Filter, "Larkspur Workbook Data File (*.lwb)|*.lwb");

  ui_.answer = MessageResult::No;
  dialogs_.paths = {Work("taken.lwb")};
  EXPECT_EQ(commands_.SaveDataFileAs(&s), 1);
  EXPECT_EQ(Captions().back(), "Overwrite file?");
  EXPECT_EQ(testing::FileBytes(Work("taken.lwb")), "keep me");

  ui_.answer = MessageResult::Yes;
  dialogs_.paths = {Work("taken.lwb")};
  // Renames fail until this is turned off again, so the atomic write leaves the existing file
  // alone; it must be reset before the later saves.
  platform::FailAtomicRenamesForTesting(true);
  EXPECT_EQ(commands_.SaveDataFileAs(&s), -1);
  platform::FailAtomicRenamesForTesting(false);
  EXPECT_EQ(Captions().back(), "Error: Could not save data!");
  EXPECT_EQ(ui_.messages.back().text, "Error!  Could not save data to file:\n" + Work("taken.lwb"));
  EXPECT_EQ(testing::FileBytes(Work("taken.lwb")), "keep me");
  // A failed save leaves the study marked as modified.
  EXPECT_EQ(s.Modified, 1);

  dialogs_.paths = {Work("new.lwb")};
  EXPECT_EQ(commands_.SaveDataFileAs(&s), 0);
  EXPECT_EQ(s.Modified, 0);
  EXPECT_EQ(window_.recent.front(), Work("new.lwb"));
  EXPECT_EQ(FileDialogs().back().FileName, "taken.lwb");  // the dialog keeps the name last chosen
  EXPECT_EQ(commands_.SaveDataFileAs(nullptr), -10);

  // A name typed without an extension is saved as a data file (the dialog is asked to add it too),
  // asks before it overwrites one of that name, and opens again.
  s.Modified = 1;
  dialogs_.paths = {Work("mainst")};
  EXPECT_EQ(commands_.SaveDataFileAs(&s), 0);
  // The suffix is given without a dot.
  EXPECT_EQ(FileDialogs().back().DefaultSuffix, "lwb");
  EXPECT_FALSE(fs::exists(Work("mainst")));
  EXPECT_EQ(window_.recent.front(), Work("mainst.lwb"));
  ui_.answer = MessageResult::No;
  dialogs_.paths = {Work("mainst")};
  // "mainst" itself does not exist, so the overwrite question comes from the name with ".lwb"
  // added.
  EXPECT_EQ(commands_.SaveDataFileAs(&s), 1);
  EXPECT_EQ(Captions().back(), "Overwrite file?");
  commands_.OpenDataFile(Work("mainst.lwb"));
  EXPECT_EQ(base_.fileStudy.Path, Work("mainst.lwb"));
}

// Yes with a cancelled dialog asks again; Yes with a saved file ends the loop and clears Modified.
// No asks once and leaves the study modified.
TEST_F(FileCommandsTest, UnsavedDataAsksAgainUntilSavedOrNo) {
  commands_.OpenDataFile(MakeStudyFile("site.lwb"));
  DeviceData& s = base_.fileStudy;
  s.Modified = 1;
  ui_.answer = MessageResult::Yes;
  // Each Yes takes the next path: first a cancel, then a save.
  dialogs_.paths = {"", Work("saved.lwb")};  // Yes, cancel; Yes, save
  ui_.messages.clear();
  commands_.PromptSaveUnsavedData(&s);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Unsaved data, save first?", "Unsaved data, save first?"}));
  EXPECT_EQ(s.Modified, 0);

  s.Modified = 1;
  ui_.answer = MessageResult::No;
  ui_.messages.clear();
  commands_.PromptSaveUnsavedData(&s);
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(s.Modified, 1);
}

TEST_F(FileCommandsTest, OldFormatCommand) {
  commands_.OpenDataFile(MakeStudyFile("site.lwb"));
  base_.fileStudy.Modified = 1;
  std::ofstream(Work("notes.txt")) << "mine";
  ui_.answer = MessageResult::Yes;

  // The hose-layout warning always comes first. Cancelling stops there; an existing non-.lwb file
  // is asked about and then refused; a new non-.lwb name is refused unwritten; "older" gains
  // ".lwb".
  struct Case {
    std::string answer;
    std::vector<std::string> captions;
  } cases[] = {
      {"", {"Current hose layout will not be saved"}},
      {Work("notes.txt"), {"Current hose layout will not be saved", "Overwrite file?", "Error"}},
      {Work("other.txt"), {"Current hose layout will not be saved", "Error"}},
      {Work("old.lwb"), {"Current hose layout will not be saved", "Done"}},
      {Work("older"), {"Current hose layout will not be saved", "Done"}},
  };
  for (const Case& c : cases) {
    ui_.messages.clear();
    dialogs_.paths = {c.answer};
    commands_.SaveDataVersion3Click();
    EXPECT_EQ(Captions(), c.captions) << c.answer;
  }
  EXPECT_EQ(FileDialogs().back().Title, "Save as old v1.3.x.x data file");
  EXPECT_EQ(testing::FileBytes(Work("notes.txt")), "mine");
  EXPECT_FALSE(fs::exists(Work("other.txt")));
  EXPECT_TRUE(fs::exists(Work("older.lwb")));
  // Saving in the old format never clears Modified.
  EXPECT_EQ(base_.fileStudy.Modified, 1);
  const std::string old = testing::FileBytes(Work("old.lwb"));
  ASSERT_GT(old.size(), 100u);
  // Byte 21 holds the format version, as in the newer.lwb case above.
  EXPECT_EQ(old[21], 3);
  EXPECT_EQ(testing::Bytes(std::vector<uint8_t>(old.begin(), old.end())).U32(79), 1u);  // the version 1.2.3.4
}

TEST_F(FileCommandsTest, ReapplyingADeletedSchemeLeavesTheStudyUnprocessed) {
  commands_.OpenDataFile(MakeStudyFile("site.lwb"));
  DeviceData& s = base_.fileStudy;
  ClassificationScheme own = testing::MakeScheme(4321, 1.0);
  s.SetScheme(&own, "Gone");  // a scheme the list does not hold; processed lists are dropped
  window_.shown.clear();
  // -1 leaves the study with no list index and no bins, shows nothing, and closes the scheme
  // list's users.
  EXPECT_EQ(commands_.ReapplySchemeAndProcess(), -1);
  EXPECT_EQ(s.SchemeListIndex, -1);
  EXPECT_EQ(s.MinuteBins.Size(), 0u);
  EXPECT_TRUE(window_.shown.empty());
  EXPECT_EQ(window_.schemeUsersClosed, 1);

  // The study's scheme back in the list: re-applied and processed again.
  ASSERT_EQ(ClassificationScheme::SaveToFile(own, base_.schemesFolder + "/Gone.lwq"), 0);
  // The scheme file written after startup is found, and the study is processed and shown again.
  EXPECT_EQ(commands_.ReapplySchemeAndProcess(), 0);
  EXPECT_GE(s.SchemeListIndex, 0);
  EXPECT_EQ(s.SchemeName(), "Gone");
  EXPECT_EQ(window_.shown.size(), 1u);
}

TEST_F(FileCommandsTest, DownloadedStudySavedInBothFormatsAndReopened) {
  testing::Simulator sim({"--days", "1", "--volume", "300"});
  ASSERT_FALSE(sim.Device().empty());
  // The simulator's device is set in the environment only around Startup, so later tests do not
  // see it.
  setenv("LWB_SERIAL_PORTS", sim.Device().c_str(), 1);
  LWBBase unit(&ui_);
  unit.SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
  ASSERT_EQ(unit.Startup("1.2.3.4", false, {"larkspur-workbook"}), kStartupOk);
  unsetenv("LWB_SERIAL_PORTS");
  ASSERT_EQ(unit.Connect(1001), 0);
  ASSERT_EQ(unit.DownloadData(), 0);
  unit.Disconnect();
  DeviceData& download = unit.downloadStudy;
  ASSERT_GT(download.RawMemoryLength, 0);
  // A list scheme is set so that the reopened files have a scheme name to compare.
  download.SetScheme(&unit.schemeList.GetItem(0)->Scheme, unit.schemeList.GetItem(0)->GetName());

  // These commands are bound to unit, not to the fixture's base_.
  StudyFileCommands commands(unit, ui_, dialogs_, window_);
  ui_.answer = MessageResult::Yes;
  // The two saves take these paths in order; Yes answers every box they ask.
  dialogs_.paths = {Work("new.lwb"), Work("old.lwb")};
  ASSERT_EQ(commands.SaveDataFileAs(&download), 0);
  bool cancelled = true;
  // Cancellation is reported through the out parameter, apart from the return code.
  ASSERT_EQ(commands.SaveOldFormatFile(&download, &cancelled), 0);
  EXPECT_FALSE(cancelled);

  window_.shown.clear();
  for (const char* name : {"new.lwb", "old.lwb"}) {
    commands.OpenDataFile(Work(name));
    const DeviceData& opened = unit.fileStudy;
    ASSERT_EQ(unit.currentStudy, &opened) << name;
    ASSERT_EQ(opened.RawMemoryLength, download.RawMemoryLength);
    // The byte compare is run only after the lengths are asserted equal.
    EXPECT_EQ(std::memcmp(opened.RawMemory.get(), download.RawMemory.get(), opened.RawMemoryLength), 0);
    EXPECT_EQ(opened.Processing, download.Processing);
    EXPECT_STREQ(opened.Header.SerialNumber, download.Header.SerialNumber);
    EXPECT_EQ(opened.SchemeName(), download.SchemeName());
  }
  EXPECT_EQ(window_.shown.size(), 2u);  // each processed and shown
}

}  // namespace
}  // namespace lwb
