// Rows, names and the checks of the save-multiple-files dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/DialogFixtures.h"
#include "dialogs/SaveMultipleFilesModel.h"
#include "study/RangeSelection.h"

namespace lwb::savefiles {
namespace {

KMDateTime At1405() {
  KMDateTime t;
  t.EncodeDateTime(2017, 8, 22, 14, 5, 30);
  return t;
}

// A study record with lane names and the given texts; nothing processed.
std::unique_ptr<DeviceData> NamedStudy(const char* lane1, const char* lane2, const char* location = "") {
  auto s = std::make_unique<DeviceData>();
  s->Layout.LaneCount = 2;
  s->Layout.Lanes[0].SetName(lane1);
  s->Layout.Lanes[1].SetName(lane2);
  // The "%s" form copies the location into the fixed-size field, cut to fit and always terminated,
  // so the empty default leaves no location text.
  std::snprintf(s->Settings.Location, sizeof s->Settings.Location, "%s", location);
  return s;
}

// Two entries. The type 1 entry becomes the single Volume row asserted below. The type 4 entry
// becomes the class rows, one per lane plus a Total row.
RangeSelection CsvRange() {
  RangeSelection r;
  r.NumEntries = 2;
  r.EntryType[0] = 1;
  r.EntryLanes[0] = 3;
  r.EntryType[1] = 4;
  r.EntryLanes[1] = static_cast<int32_t>(0x80000003u);
  return r;
}

// The names start empty and the previous base is blank, so every name is generated from the rows,
// the lane names, the format and the base.
std::vector<std::string> Names(const FileList& list, bool csv, const std::string& base) {
  std::vector<std::string> names;
  std::string previous;
  RebuildNames(names, list.Rows, list.LaneNames, csv, base, previous);
  return names;
}

TEST(SaveMultipleFiles, RowsAndNamesOfACsvAndAWsdotRun) {
  const auto study = NamedStudy("Northbound", "Southbound");
  // The base names come from the time alone, because this study has no location.
  const FileList list = FillFilenameRows(*study, CsvRange(), At1405());
  ASSERT_EQ(list.BaseNames, std::vector<std::string>{"2017-08-22_1405"});
  std::vector<std::string> types;
  // Each row is joined as text and lane, so the whole list is checked in one comparison.
  for (const FileRow& r : list.Rows) types.push_back(r.TypeText + "/" + std::to_string(r.FileLane));
  EXPECT_EQ(types, (std::vector<std::string>{"Volume/0", "Classes, Northbound/1", "Classes, Southbound/2",
                                             "Classes, Total/5"}));
  EXPECT_EQ(Names(list, true, list.BaseNames[0]),
            (std::vector<std::string>{"2017-08-22_1405-VOL", "2017-08-22_1405-Northbound-CLS",
                                      "2017-08-22_1405-Southbound-CLS", "2017-08-22_1405-Total-CLS"}));
  // Without CSV, the volume file takes the bare base, and the lane rows use the short forms NB and
  // SB instead of the lane name and a type suffix.
  EXPECT_EQ(Names(list, false, list.BaseNames[0]),
            (std::vector<std::string>{"2017-08-22_1405", "2017-08-22_1405-NB", "2017-08-22_1405-SB",
                                      "2017-08-22_1405-Total"}));

  const auto odd = NamedStudy("North bound", "N/S", "Main St");
  const FileList oddList = FillFilenameRows(*odd, CsvRange(), At1405());
  // A non-empty location is offered as a second base, after the time-based one.
  EXPECT_EQ(oddList.BaseNames, (std::vector<std::string>{"2017-08-22_1405", "Main St"}));
  const std::vector<std::string> wsdot = Names(oddList, false, "B");
  // A lane name with a space has no short form here and is kept whole.
  EXPECT_EQ(wsdot[1], "B-North bound");
  EXPECT_EQ(wsdot[2], "B-N-S");  // a lane name never puts a folder into a name
}

TEST(SaveMultipleFiles, ChangingTheBaseKeepsTheUsersEdits) {
  std::vector<FileRow> rows = {{"Volume", 1, 0}, {"Volume", 1, 0}, {"Volume", 1, 0}};
  const std::array<std::string, 5> lanes = {"a", "b", "c", "d", "Total"};
  std::vector<std::string> names = {"", "", ""};
  std::string previous;
  ASSERT_TRUE(RebuildNames(names, rows, lanes, true, "A", previous));
  names[1] = "A-x";
  names[2] = "y";
  // The base " B " is trimmed to "B". A name still as generated is made again, which gives
  // "B-VOL". A name that starts with the old base keeps its tail, so "A-x" becomes "B-x". A name
  // without the old base gets the new one put in front with no dash, so "y" becomes "By".
  ASSERT_TRUE(RebuildNames(names, rows, lanes, true, " B ", previous));
  EXPECT_EQ(names, (std::vector<std::string>{"B-VOL", "B-x", "By"}));
  // A blank base makes the call return false and empties every name.
  EXPECT_FALSE(RebuildNames(names, rows, lanes, true, "  ", previous));
  EXPECT_EQ(names, (std::vector<std::string>{"", "", ""}));
  ASSERT_TRUE(RebuildNames(names, rows, lanes, true, "a/b", previous));
  EXPECT_EQ(names[0], "a-b-VOL");  // the base is cleaned too
}

TEST(SaveMultipleFiles, TypedNames) {
  // Outer spaces are trimmed, one trailing ".csv" is dropped, and slashes become dashes. A name
  // left empty gives no value.
  EXPECT_EQ(CleanTypedName(" Data.csv "), "Data");
  EXPECT_EQ(CleanTypedName("a.csv.csv"), "a.csv");
  EXPECT_EQ(CleanTypedName("x/y"), "x-y");
  EXPECT_FALSE(CleanTypedName("   ").has_value());
  EXPECT_FALSE(CleanTypedName(".csv").has_value());
}

TEST(SaveMultipleFiles, SaveChecksTheFolderAndRefusesCollidingNames) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  // Spaces around the folder are still accepted, and the folder handed back is the trimmed one.
  SaveCheck c = CheckSave(" " + folder + " ", {"a", "b"});
  EXPECT_TRUE(c.Accepted) << c.Message;
  EXPECT_EQ(c.Folder, folder);

  c = CheckSave(folder + "/no-such-folder-here", {"a"});
  EXPECT_FALSE(c.Accepted);
  EXPECT_NE(c.Message.find("does not exist"), std::string::npos);
  EXPECT_FALSE(CheckSave("", {"a"}).Accepted);

  // "a/b" is cleaned to "a-b" and so collides with the typed "a-b". Each repeated name is listed
  // once.
  c = CheckSave(folder, {"same", "other", "same", "a/b", "a-b"});
  EXPECT_FALSE(c.Accepted);
  EXPECT_EQ(c.Message,
            "These file names are given to more than one file:\nsame\na-b\n"
            "Change the names so that every file has its own.");
}

// WSDOT files take their extension from the data type, so equal names of different types are
// different files; CSV files all end in ".csv".
TEST(SaveMultipleFiles, NamesCollideOnlyWhenTheirFilesDo) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const auto study = NamedStudy("Northbound", "Southbound");
  RangeSelection range;
  range.NumEntries = 3;
  range.EntryType[0] = 1;
  range.EntryLanes[0] = 3;
  range.EntryType[1] = 4;
  range.EntryLanes[1] = 1;
  range.EntryType[2] = 8;
  range.EntryLanes[2] = 1;
  const FileList list = FillFilenameRows(*study, range, At1405());
  const std::vector<std::string> wsdot = Names(list, false, "B");
  ASSERT_EQ(wsdot, (std::vector<std::string>{"B", "B-NB", "B-NB"}));
  // Given the rows and the format, names are compared together with their extensions. So the two
  // "B-NB" names, one a class file and one a speed file, do not collide.
  SaveCheck c = CheckSave(folder, wsdot, list.Rows, false);
  EXPECT_TRUE(c.Accepted) << c.Message;  // B.vol, B-NB.cls and B-NB.spd

  c = CheckSave(folder, {"B-NB", "B-NB", "B"}, list.Rows, true);  // all .csv
  EXPECT_FALSE(c.Accepted);
  EXPECT_NE(c.Message.find("B-NB\n"), std::string::npos) << c.Message;

  const std::vector<FileRow> twoClass = {{"Classes, Northbound", 4, 1}, {"Classes, Southbound", 4, 2}};
  // Both rows are class rows and end in .cls, so the equal names collide.
  EXPECT_FALSE(CheckSave(folder, {"X", "X"}, twoClass, false).Accepted);

  struct Ext {
    int32_t type;
    const char* wsdot;
  } exts[] = {{1, "vol"},  {2, "axl"},  {4, "cls"},   {8, "spd"},  {16, "tsv"},
              {32, "tsh"}, {64, "all"}, {128, "gap"}, {256, "wk"}, {512, "spe"}};
  // Every listed type has its own extension in the WSDOT format, and every one gives "csv" in the
  // CSV format.
  for (const Ext& e : exts) {
    EXPECT_EQ(FileExtension(e.type, false), e.wsdot) << e.type;
    EXPECT_EQ(FileExtension(e.type, true), "csv") << e.type;
  }
}

}  // namespace
}  // namespace lwb::savefiles
