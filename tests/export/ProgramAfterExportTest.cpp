// The program after an export: arguments split before the placeholders are replaced, values inserted
// once and literally, the program started directly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ExportFixtures.h"
#include "export/Exports.h"
#include "export/ProgramAfterExport.h"
#include "export/RunExport.h"
#include "platform/Process.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using exporttest::ReadFile;
using exporttest::TempFolder;

// Each case is a parameter text and the argv it must split into. Blanks and tabs separate words,
// and any run of them counts once. Double or single quotes group words and are dropped. A
// backslash escapes the next character. Empty quotes still give an empty argument, and an unclosed
// quote takes the rest of the text. Shell characters such as ';' and '$(' stay ordinary characters
// inside words.
TEST(ProgramAfterExport, SplittingTheParameterText) {
  struct {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      {"\"two words\" one", {"two words", "one"}},
      {"--out=\"/tmp/my file\"", {"--out=/tmp/my file"}},
      {"'single quoted \"x\"'", {"single quoted \"x\""}},
      {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
      {"a\\ b", {"a b"}},
      {"\"\" x ''", {"", "x", ""}},
      {"\"unclosed rest", {"unclosed rest"}},
      {"%F;rm -rf $(x)", {"%F;rm", "-rf", "$(x)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

// Placeholders in upper and lower case map to the same values: F File, P Folder, S Serial, I
// UnitId, L Location, C Comments. A '%' before anything else stays as it is, so "%%F" keeps the
// first '%' and replaces the "%F" after it.
TEST(ProgramAfterExport, PlaceholdersAreReplacedOnceInEitherCase) {
  ProgramPlaceholders v;
  v.Comments = "c";
  v.File = "/out/%P file %F.csv";  // a value holding placeholders is not scanned again
  v.UnitId = "UNIT";
  v.Location = "loc";
  v.Folder = "/out";
  v.Serial = "123";
  struct {
    const char* argument;
    const char* result;
  } cases[] = {
      {"%F", "/out/%P file %F.csv"},   {"%f|%p|%s|%i|%l|%c", "/out/%P file %F.csv|/out|123|UNIT|loc|c"},
      {"%C%I%L%S", "cUNITloc123"},     {"100% %x %% %", "100% %x %% %"},
      {"%%F", "%/out/%P file %F.csv"}, {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplacePlaceholders(c.argument, v), c.result) << c.argument;
}

// A script that records its argv, one argument per line with NUL after each, into a new file of the
// folder named by its environment, and marks the file complete by renaming it.
struct RecordingScript {
  // The script lives in its own temporary folder, and it writes its records next to itself, so
  // only this script's runs show up in Records.
  TempFolder folder;
  std::string path;
  RecordingScript() {
    path = folder.File("record.sh");
    // Each run writes "argv.<pid>.tmp" and then renames it to ".rec". Records only reads ".rec"
    // files, so it never sees a record that is half written. The pid keeps the files of separate
    // runs apart.
    exporttest::WriteFile(path,
                          "#!/bin/sh\n"
                          "out=\"$(dirname \"$0\")/argv.$$\"\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                          "mv \"$out.tmp\" \"$out.rec\"\n");
    // The execute bits are needed because the program is started directly, not through a shell.
    chmod(path.c_str(), 0755);
  }
  // Waits for n records (the program runs on its own) and returns them.
  std::vector<std::vector<std::string>> Records(size_t n) {
    std::vector<std::vector<std::string>> records;
    // Polls up to 3000 times at 10 ms, about 30 seconds. If fewer than n records appear, it
    // returns what it found and the caller's comparison fails.
    for (int i = 0; i < 3000; ++i) {
      records.clear();
      for (const auto& e : std::filesystem::directory_iterator(folder.path)) {
        if (e.path().extension() != ".rec") continue;
        std::vector<std::string> args;
        const std::string text = ReadFile(e.path().string());
        // Each argument ends in a NUL, so "a\0\0b\0" splits into {"a", "", "b"}.
        size_t pos = 0;
        while (pos < text.size()) {
          const size_t nul = text.find('\0', pos);
          args.push_back(text.substr(pos, nul - pos));
          pos = nul + 1;
        }
        records.push_back(args);
      }
      if (records.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Runs may finish and be listed in any order, so the records are sorted before they are
    // compared.
    std::sort(records.begin(), records.end());
    return records;
  }
};

// Each value is put into its own argument once: "%L" becomes the whole Location, "-s%S" becomes
// "-s0001", and the quoted "%C and more" stays one argument. Location's "$(touch ...)" would
// create /tmp/lwb-pwned if a shell read it, so the file must not exist afterwards.
TEST(ProgramAfterExport, ValuesArriveAsOneLiteralArgumentEach) {
  RecordingScript script;
  ProgramPlaceholders v;
  v.Location = "Main St; \"north\" $(touch /tmp/lwb-pwned) `id` caf\u00E9";
  v.Comments = "it's %F";
  v.File = "/data/my export/file %S.csv";
  v.Serial = "0001";
  ASSERT_EQ(RunProgramAfterExport(script.path, "--loc %L \"%C and more\" %F -s%S", v, nullptr), 0);
  const auto records = script.Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"--loc", v.Location, "it's %F and more",
                                                  "/data/my export/file %S.csv", "-s0001"}));
  EXPECT_FALSE(std::filesystem::exists("/tmp/lwb-pwned"));
}

// StartProgram must return nonzero for a missing path, a file without execute bits, a missing
// interpreter, a name not found on the search path, and an empty name.
TEST(ProgramAfterExport, AProgramThatCannotStartIsReported) {
  TempFolder folder;
  const std::string notExecutable = folder.File("plain.txt");
  exporttest::WriteFile(notExecutable, "#!/bin/sh\n");
  chmod(notExecutable.c_str(), 0644);
  const std::string badInterpreter = folder.File("bad.sh");
  exporttest::WriteFile(badInterpreter, "#!/no/such/interpreter\n");
  chmod(badInterpreter.c_str(), 0755);
  // Root may execute files without an execute bit set for it only when some execute bit is set, so the
  // plain file fails for every user.
  for (const std::string& program : {folder.File("missing"), notExecutable, badInterpreter,
                                     std::string("no-such-program-lwb"), std::string()}) {
    EXPECT_NE(platform::StartProgram(program, {"x"}), 0) << program;
  }
  int status = -1;
  // RunProgram returns 0 when the program ran and reports its exit status separately, so "exit 3"
  // gives 0 and status 3.
  EXPECT_EQ(platform::RunProgram("sh", {"-c", "exit 3"}, &status), 0);
  EXPECT_EQ(status, 3);
}

// With RunProgramAfterEachFile the script runs once per written file, and %F is that file's full
// path. A space in the path stays inside the one argument. Without it the script runs once for the
// whole run.
TEST(ProgramAfterExport, ARunStartsTheScriptOncePerWrittenFileOrOncePerRun) {
  exporttest::ProcessedStudy study(0.5, 100);
  std::strcpy(study.study.Settings.Location, "Elm; $(x) \"q\"");
  RecordingScript script;
  TempFolder out;
  RangeSelection range = exporttest::WholeRange(study);
  range.ExportType = kExportCsv;
  FilenameSelection files;
  files.SetFolder(out.path.string());
  files.AddFile("a b.csv", reportbit::kGaps, 0);
  files.AddFile("c.csv", reportbit::kGaps, 0);
  ExportSettings settings;
  settings.RunProgramAfterExport = true;
  settings.RunProgramAfterEachFile = true;
  settings.ProgramToRun = script.path;
  settings.ProgramParameters = "%F %L";
  Exports exports;
  ExportEnvironment env;
  env.ExportRange = &range;
  env.Settings = &settings;
  env.Dispatcher = &exports;
  ASSERT_EQ(RunExport(study.study, &files, nullptr, env), kRunExportOk);
  // Both records share the folder prefix, so after sorting "a b.csv" comes before "c.csv".
  EXPECT_EQ(script.Records(2),
            (std::vector<std::vector<std::string>>{{out.File("a b.csv"), "Elm; $(x) \"q\""},
                                                   {out.File("c.csv"), "Elm; $(x) \"q\""}}));

  // A second script with its own folder, so the two records of the first run are not counted
  // again.
  RecordingScript once;
  settings.ProgramToRun = once.path;
  settings.RunProgramAfterEachFile = false;
  ASSERT_EQ(RunExport(study.study, &files, nullptr, env), kRunExportOk);
  // Run once per export, %F is empty and %L still carries the location literally.
  EXPECT_EQ(once.Records(1), (std::vector<std::vector<std::string>>{{"", "Elm; $(x) \"q\""}}));

  settings.ProgramToRun = out.File("missing-program");
  // When the program cannot start, the run reports kRunExportProgramFailed, but the exported files
  // are kept.
  EXPECT_EQ(RunExport(study.study, &files, nullptr, env), kRunExportProgramFailed);
  EXPECT_TRUE(std::filesystem::exists(out.File("c.csv")));  // the files stay
}

}  // namespace
}  // namespace lwb
