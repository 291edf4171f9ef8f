/*
 * Tests the range selection record: copy and self-assignment, Reset back to a default-constructed
 * state, and loading from report or export settings, where each loader must write only its own
 * fields. Filled gives every field a non-default value, so ExpectSame catches any field that a
 * step misses. It also checks FilenameSelection, a folder plus a 1-based list of files, for index
 * bounds and for refusing names that would leave the folder. A last test checks that the filename
 * template cleans values the same way CleanFileName does.
 */
#include <gtest/gtest.h>

#include "study/KmxHelperFunctions.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

// Every field differs from its reset value, including EntryType[255], the last slot of the
// 256-entry arrays, so comparing against a fresh record catches a reset that stops short.
RangeSelection Filled() {
  RangeSelection r;
  r.Valid = 1;
  r.Start.EncodeDateTime(2017, 8, 22, 0, 0, 0);
  r.Stop.EncodeDateTime(2017, 8, 29, 0, 0, 0);
  r.SelectByDays = 1;
  r.NumDays = 7;
  r.Interval = 15;
  r.NumEntries = 2;
  r.EntryType[0] = 4;
  r.EntryLanes[0] = 3;
  r.EntryType[255] = 8;
  r.ExportType = 2;
  r.TimestampFormat = 1;
  r.SplitByDay = 1;
  r.FilenameFormat.FormatString = "%STATION%.prn";
  r.WeekStart = 2;
  r.RunProgram = 1;
  r.RunForEachFile = 1;
  r.Program = "prog";
  r.ProgramParameters = "%F";
  r.ShowAADT = 1;
  r.AADTFactor = 0.95f;
  r.ShowComments = 1;
  r.HideFilePath = 1;
  r.Reserved1 = {1, 2};
  r.ADTMethod = 2;
  r.Reserved2 = 3;
  r.ReservedText = {"a", "b", "c", "d"};
  return r;
}

// Compares field by field so that a failure names the field. The filename template is compared
// only through FormatString; other template parts are checked separately where they matter.
void ExpectSame(const RangeSelection& a, const RangeSelection& b) {
  EXPECT_EQ(a.Valid, b.Valid);
  EXPECT_EQ(a.Start, b.Start);
  EXPECT_EQ(a.Stop, b.Stop);
  EXPECT_EQ(a.SelectByDays, b.SelectByDays);
  EXPECT_EQ(a.NumDays, b.NumDays);
  EXPECT_EQ(a.Interval, b.Interval);
  EXPECT_EQ(a.NumEntries, b.NumEntries);
  EXPECT_EQ(a.EntryType, b.EntryType);
  EXPECT_EQ(a.EntryLanes, b.EntryLanes);
  EXPECT_EQ(a.ExportType, b.ExportType);
  EXPECT_EQ(a.TimestampFormat, b.TimestampFormat);
  EXPECT_EQ(a.SplitByDay, b.SplitByDay);
  EXPECT_EQ(a.FilenameFormat.FormatString, b.FilenameFormat.FormatString);
  EXPECT_EQ(a.WeekStart, b.WeekStart);
  EXPECT_EQ(a.RunProgram, b.RunProgram);
  EXPECT_EQ(a.RunForEachFile, b.RunForEachFile);
  EXPECT_EQ(a.Program, b.Program);
  EXPECT_EQ(a.ProgramParameters, b.ProgramParameters);
  EXPECT_EQ(a.ShowAADT, b.ShowAADT);
  EXPECT_EQ(a.AADTFactor, b.AADTFactor);
  EXPECT_EQ(a.ShowComments, b.ShowComments);
  EXPECT_EQ(a.HideFilePath, b.HideFilePath);
  EXPECT_EQ(a.Reserved1, b.Reserved1);
  EXPECT_EQ(a.ADTMethod, b.ADTMethod);
  EXPECT_EQ(a.Reserved2, b.Reserved2);
  EXPECT_EQ(a.ReservedText, b.ReservedText);
}

TEST(RangeSelection, ResetAssignAndSelfAssign) {
  RangeSelection fresh;
  RangeSelection r = Filled();
  RangeSelection copy;
  copy = r;
  ExpectSame(copy, r);
  const RangeSelection& alias = r;
  // Self-assignment through an alias must leave every field as Filled set it.
  r = alias;
  ExpectSame(r, Filled());

  r.Reset();
  ExpectSame(r, fresh);
  // Reset is not all zeros. Interval returns to 60, and the filename template keeps its tag table
  // while its format string is emptied.
  EXPECT_EQ(r.Interval, 60);
  EXPECT_EQ(r.NumEntries, 0);
  EXPECT_EQ(r.AADTFactor, 0.0f);
  EXPECT_EQ(r.Valid, 0);
  EXPECT_EQ(r.Start.GetValue(), 0u);
  EXPECT_EQ(r.EntryType[255], 0);
  EXPECT_EQ(r.FilenameFormat.FormatString, "");
  EXPECT_EQ(r.FilenameFormat.Tag(CustomFilenameFormat::kStation), "%STATION%");
}

TEST(RangeSelection, SettingFromReportAndExportSettingsTouchesOnlyTheirFields) {
  ReportSettings rep;
  rep.Interval = 5;
  rep.NumReports = 2;
  rep.ReportSelection[0] = 256;
  rep.ReportSelection[200] = 1;
  rep.LaneSelection[1] = 7;
  rep.WeekStart = 4;
  RangeSelection r = Filled();
  // Report settings supply the interval, count, entry types, lanes and week start. Every other
  // field must keep Filled's value.
  r.SetFromReportSettings(rep);
  RangeSelection expected = Filled();
  expected.Interval = 5;
  expected.NumEntries = 2;
  expected.EntryType = rep.ReportSelection;
  expected.EntryLanes = rep.LaneSelection;
  expected.WeekStart = 4;
  ExpectSame(r, expected);

  ExportSettings ex;
  ex.Interval = 20;
  ex.NumExports = 1;
  ex.ExportSelection[0] = 64;
  ex.LaneSelection[0] = 1;
  ex.PRNSplitByDay = false;
  ex.TimestampFormat = 2;
  ex.ExportType = 9;
  ex.PRNFileFormat = 3;
  ex.CustomText = "Main";
  ex.RunProgramAfterExport = false;
  ex.RunProgramAfterEachFile = false;
  ex.ProgramToRun = "other";
  ex.ProgramParameters = "";
  ex.CustomFilenameFormat.FormatString = "custom_%AUTOINC%";
  r = Filled();
  r.FilenameFormat.DirText[0] = "East";
  // With a ready-made pattern (3 here), FormatString is built from CustomText as
  // Main_%AUTOINC%.prn. Parts of the template such as DirText, set just above, are left alone.
  r.SetFromExportSettings(ex);
  expected = Filled();
  expected.Interval = 20;
  expected.NumEntries = 1;
  expected.EntryType = ex.ExportSelection;
  expected.EntryLanes = ex.LaneSelection;
  expected.SplitByDay = 0;
  expected.TimestampFormat = 2;
  expected.ExportType = 9;
  // The template's own FormatString in the settings is not used for this pattern; only CustomText
  // goes into it.
  expected.FilenameFormat.FormatString = "Main_%AUTOINC%.prn";
  expected.RunProgram = 0;
  expected.RunForEachFile = 0;
  expected.Program = "other";
  expected.ProgramParameters = "";
  ExpectSame(r, expected);
  EXPECT_EQ(r.FilenameFormat.DirText[0], "East");  // a ready-made pattern changes only the format

  // Pattern 16 takes the settings' whole template.
  ex.PRNFileFormat = 16;
  ex.CustomFilenameFormat.RemoveLeadingZeros = true;
  // Pattern 16 copies the whole template. The earlier DirText is cleared and RemoveLeadingZeros is
  // taken over along with FormatString.
  r.SetFromExportSettings(ex);
  EXPECT_EQ(r.FilenameFormat.FormatString, "custom_%AUTOINC%");
  EXPECT_TRUE(r.FilenameFormat.RemoveLeadingZeros);
  EXPECT_EQ(r.FilenameFormat.DirText[0], "");

  // A count outside the arrays never becomes the selection's entry count.
  for (const auto& [count, expectedCount] : {std::pair{300, 256}, std::pair{-2, 0}}) {
    ex.NumExports = count;
    rep.NumReports = count;
    r.SetFromExportSettings(ex);
    EXPECT_EQ(r.NumEntries, expectedCount);
    r.SetFromReportSettings(rep);
    EXPECT_EQ(r.NumEntries, expectedCount);
  }
}

TEST(FilenameSelection, FolderFilesAndLookups) {
  struct FolderCase {
    const char* in;
    const char* stored;
  };
  // SetFolder drops a trailing slash but keeps the root "/" as it is; the empty folder stays
  // empty.
  for (const auto& c : {FolderCase{"/data/out/", "/data/out"}, FolderCase{"/", "/"},
                        FolderCase{"/data/out", "/data/out"}, FolderCase{"", ""}}) {
    FilenameSelection s;
    s.SetFolder(c.in);
    EXPECT_EQ(s.GetFolder(), c.stored) << c.in;
  }

  FilenameSelection s;
  s.Clear();
  EXPECT_EQ(s.GetCount(), 0u);
  s.SetFolder("/data/out/");
  s.AddFile("a.csv", 1, 0);
  s.AddFile("b.csv", 4, 2);
  s.AddFile("c.csv", 8, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(s.GetCount(), 3u);
  FilenameNode node;
  node.FileName = "untouched";
  // Files are numbered from 1. Index 0 and index count+1 give kBadIndex and leave the output node
  // unchanged.
  EXPECT_EQ(s.GetNode(0, node), FilenameSelection::kBadIndex);
  EXPECT_EQ(s.GetNode(4, node), FilenameSelection::kBadIndex);
  EXPECT_EQ(node.FileName, "untouched");
  EXPECT_EQ(s.GetNode(3, node), 0);
  EXPECT_EQ(node.FileName, "c.csv");
  EXPECT_EQ(node.DataType, 8);
  std::string path;
  int32_t type = -1, lanes = -1;
  // GetFullPath joins the folder and the name with one slash and also reports the file's type and
  // lanes.
  EXPECT_EQ(s.GetFullPath(2, path, type, lanes), 0);
  EXPECT_EQ(path, "/data/out/b.csv");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(lanes, 2);
  // On a bad index the earlier path stays in the output string.
  EXPECT_EQ(s.GetFullPath(5, path, type, lanes), FilenameSelection::kBadIndex);
  EXPECT_EQ(path, "/data/out/b.csv");

  // An entry whose name would leave the folder never becomes a path.
  for (const char* bad : {"../x.csv", "sub/x.csv", "..", ".", "a\\b", ""}) {
    FilenameSelection u;
    u.SetFolder("/data/out");
    u.AddFile(bad, 1, 0);
    path = "kept";
    EXPECT_EQ(u.GetFullPath(1, path, type, lanes), FilenameSelection::kUnsafeName) << bad;
    EXPECT_EQ(path, "kept");
  }

  s.Clear();
  EXPECT_EQ(s.GetCount(), 0u);
  // Clear empties the folder as well as the file list.
  EXPECT_EQ(s.GetFolder(), "");
  EXPECT_EQ(s.GetNode(1, node), FilenameSelection::kBadIndex);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

// The template cannot call the study's helpers (it sits below them), so it keeps its own copy of the
// file-name cleaning rule; both must clean alike.
TEST(CustomFilenameFormat, CleansValuesAsFileNamesAreCleaned) {
  // The inputs cover padding spaces, reserved characters, trailing dots, tabs and control bytes,
  // non-ASCII bytes, the empty string and a lone dot.
  for (const char* text : {"  my:scheme?  ", "ends.", "two..", "tab\there", "a/b\\c", "<>|\"*", "\xE9t\xE9",
                           "", " \x01 ", "."}) {
    EXPECT_EQ(CustomFilenameFormat::CleanValue(text), CleanFileName(text)) << text;
  }
}

}  // namespace
}  // namespace lwb
