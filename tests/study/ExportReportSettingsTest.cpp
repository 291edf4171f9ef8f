/*
 * Checks ExportSettings and ReportSettings against the registry store, each case inside its own
 * ScopedConfigHome so nothing carries between cases. Values are written through WriteKey, loaded,
 * saved and read back after Reopen. The cases cover conversion of the older single selection mask
 * into type and lane lists, a round trip of every field, limits on counts and intervals, defaults
 * for absent keys, numbered values left from longer saves, exceptions on mistyped values, and
 * assignment and Reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "fixtures/ScopedConfigHome.h"
#include "platform/Registry.h"
#include "study/ExportReportSettings.h"

namespace lwb {
namespace {

using platform::Registry;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

const std::string kExportKey = "\\SOFTWARE\\LarkspurWorkbook\\Exporting";
const std::string kReportKey = "\\SOFTWARE\\LarkspurWorkbook\\Reporting";

// Opens the key for writing, creating it, and passes it to f. A failed open is a fatal failure and
// f is not run.
template <typename F>
void WriteKey(const std::string& key, F&& f) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  f(reg);
  reg.CloseKey();
}

// Only the first NumExports pairs are collected, so comparing lists checks count, order and values
// but nothing past the count.
Entries ExportList(const ExportSettings& s) {
  Entries e;
  for (int i = 0; i < s.NumExports; ++i) e.emplace_back(s.ExportSelection[i], s.LaneSelection[i]);
  return e;
}
Entries ReportList(const ReportSettings& s) {
  Entries e;
  for (int i = 0; i < s.NumReports; ++i) e.emplace_back(s.ReportSelection[i], s.LaneSelection[i]);
  return e;
}

// The top bit of a lane selection marks the total, and the low bits pick lanes, bit 0 for lane 1.
// A value of 0 means all lanes.
constexpr int32_t kTotal = static_cast<int32_t>(0x80000000u);

TEST(ExportReportSettings, OlderSingleMaskConvertsIntoListsAndIsDroppedOnSave) {
  struct Case {
    uint32_t mask;
    Entries expected;
  };
  // In these cases bit 0 gives type 1 and bit 1 gives type 2. Bits 2–4 are lane 1, lane 2 and the
  // total of type 4, bits 5–7 the same for type 8, and bits 8, 9 and 10 each add a type 1 entry.
  // So 0x98, which is bits 3, 4 and 7, gives type 4 for lane 2 with its total and a lone type 8
  // total.
  const Case cases[] = {
      {0x1D, {{1, 0}, {4, 0}}},  // lanes 1, 2 and the total of a type mean all lanes: mask 0
      {0x60, {{8, 3}}},
      {0x300, {{1, 0}, {1, 0}}},
      {0x14, {{4, kTotal | 1}}},
      {0x98, {{4, kTotal | 2}, {8, kTotal}}},  // lane 2 and the total without lane 1, then a lone total
      {0x402, {{2, 0}, {1, 0}}},
      {0xF800, {}},  // bits above 10 mean nothing
  };
  for (const auto& c : cases) {
    testing::ScopedConfigHome home;
    WriteKey(kExportKey, [&](Registry& r) { r.WriteDword("ExportSelection", c.mask); });
    WriteKey(kReportKey, [&](Registry& r) { r.WriteDword("ReportSelection", c.mask); });
    ExportSettings ex;
    ReportSettings rep;
    ex.LoadFromRegistry(kExportKey);
    rep.LoadFromRegistry(kReportKey);
    EXPECT_EQ(ExportList(ex), c.expected) << std::hex << c.mask;
    EXPECT_EQ(ReportList(rep), c.expected) << std::hex << c.mask;

    // Saving writes the lists as numbered values and deletes the old single mask, so the second
    // load sees only the lists.
    ex.SaveToRegistry(kExportKey);
    rep.SaveToRegistry(kReportKey);
    testing::ScopedConfigHome::Reopen();
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kExportKey));
    EXPECT_FALSE(reg.ValueExists("ExportSelection"));
    EXPECT_EQ(reg.ReadInteger("NumExports"), static_cast<int32_t>(c.expected.size()));
    ASSERT_TRUE(reg.OpenKeyReadOnly(kReportKey));
    EXPECT_FALSE(reg.ValueExists("ReportSelection"));
    ExportSettings ex2;
    ReportSettings rep2;
    ex2.LoadFromRegistry(kExportKey);
    rep2.LoadFromRegistry(kReportKey);
    EXPECT_EQ(ExportList(ex2), c.expected);
    EXPECT_EQ(ReportList(rep2), c.expected);
  }
}

// Every field of both types gets a non-default value, and each is compared after a save and a
// Reopen.
TEST(ExportReportSettings, RoundTripOfEveryField) {
  testing::ScopedConfigHome home;
  ExportSettings ex;
  ex.Interval = 15;
  ex.NumExports = 3;
  ex.ExportSelection[0] = 1;
  ex.ExportSelection[1] = 4;
  ex.ExportSelection[2] = 512;
  ex.LaneSelection[0] = 0;
  ex.LaneSelection[1] = kTotal | 5;
  ex.LaneSelection[2] = 8;
  ex.ExportType = 9;
  ex.TimestampFormat = 2;
  ex.PRNSplitByDay = true;
  ex.PRNFileFormat = 16;
  ex.CustomText = "Rue \xE9t\xE9";  // Windows-1252
  ex.NumAxleSpacings = 4;
  ex.RunProgramAfterExport = true;
  ex.RunProgramAfterEachFile = true;
  ex.ProgramToRun = "/usr/bin/true";
  ex.ProgramParameters = "%F %S";
  ex.CustomFilenameFormat.FormatString = "%STATION%_%AUTOINC%.prn";
  ex.CustomFilenameFormat.DirText[1] = "South";
  ex.GeocountsVendorKey = "00000000-1111-2222-3333-444444444444";
  ex.SaveToRegistry(kExportKey);

  ReportSettings rep;
  rep.Interval = 5;
  rep.NumReports = 2;
  rep.ReportSelection[0] = 256;
  rep.ReportSelection[1] = 8;
  rep.LaneSelection[1] = 3;
  rep.WeekStart = 7;
  rep.SaveToRegistry(kReportKey);

  testing::ScopedConfigHome::Reopen();
  ExportSettings ex2;
  ReportSettings rep2;
  ex2.LoadFromRegistry(kExportKey);
  rep2.LoadFromRegistry(kReportKey);
  EXPECT_EQ(ex2.Interval, 15);
  EXPECT_EQ(ExportList(ex2), ExportList(ex));
  EXPECT_EQ(ex2.ExportType, 9);
  EXPECT_EQ(ex2.TimestampFormat, 2);
  EXPECT_TRUE(ex2.PRNSplitByDay);
  EXPECT_EQ(ex2.PRNFileFormat, 16);
  EXPECT_EQ(ex2.CustomText, ex.CustomText);
  EXPECT_EQ(ex2.NumAxleSpacings, 4);
  EXPECT_TRUE(ex2.RunProgramAfterExport);
  EXPECT_TRUE(ex2.RunProgramAfterEachFile);
  EXPECT_EQ(ex2.ProgramToRun, ex.ProgramToRun);
  EXPECT_EQ(ex2.ProgramParameters, ex.ProgramParameters);
  EXPECT_EQ(ex2.CustomFilenameFormat.FormatString, "%STATION%_%AUTOINC%.prn");
  EXPECT_EQ(ex2.CustomFilenameFormat.DirText[1], "South");
  EXPECT_EQ(ex2.GeocountsVendorKey, "00000000-1111-2222-3333-444444444444");
  EXPECT_EQ(rep2.Interval, 5);
  EXPECT_EQ(ReportList(rep2), ReportList(rep));
  EXPECT_EQ(rep2.WeekStart, 7);
  // Texts are kept as readable text in the store, not as raw code-page bytes.
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kExportKey));
  // The 0xE9 bytes (é in Windows-1252) are stored as the UTF-8 pair C3 A9.
  EXPECT_EQ(reg.ReadString("CustomText"), "Rue \xC3\xA9t\xC3\xA9");
}

// Numbered values start at 1. Reading stops at the first missing type, but the stored count is
// kept and the unread entries stay 0, and a missing lane value reads as 0. Counts are held to
// 0–256, and an interval outside the offered set, zero included, becomes 60.
TEST(ExportReportSettings, StoredListsAndValuesOutsideTheirRange) {
  struct Case {
    const char* what;
    std::function<void(Registry&)> fill;
    int32_t count;
    Entries entries;
    int32_t interval;
  };
  const Case cases[] = {
      {"missing third type ends the list, count kept",
       [](Registry& r) {
         r.WriteInteger("NumExports", 3);
         r.WriteInteger("ExportSelection1", 1);
         r.WriteInteger("LaneSelection1", 2);
         r.WriteInteger("ExportSelection2", 8);
         r.WriteInteger("ExportSelection3x", 8);
       },
       3,
       {{1, 2}, {8, 0}, {0, 0}},
       60},
      {"count above 256 is limited",
       [](Registry& r) {
         r.WriteInteger("NumExports", 100000);
         r.WriteInteger("ExportSelection1", 4);
       },
       256,
       {},
       60},
      {"negative count is none", [](Registry& r) { r.WriteInteger("NumExports", -4); }, 0, {}, 60},
      {"interval not offered falls back", [](Registry& r) { r.WriteInteger("Interval", 7); }, 0, {}, 60},
      {"offered interval kept", [](Registry& r) { r.WriteInteger("Interval", 12); }, 0, {}, 12},
      {"zero interval falls back", [](Registry& r) { r.WriteInteger("Interval", 0); }, 0, {}, 60},
  };
  for (const auto& c : cases) {
    testing::ScopedConfigHome home;
    WriteKey(kExportKey, c.fill);
    ExportSettings ex;
    ex.LoadFromRegistry(kExportKey);
    EXPECT_EQ(ex.NumExports, c.count) << c.what;
    EXPECT_EQ(ex.Interval, c.interval) << c.what;
    // The full list is only compared for the small counts; the 256 case checks single slots
    // instead.
    if (c.count <= 3) {
      EXPECT_EQ(ExportList(ex), c.entries) << c.what;
    }
    if (c.count == 256) {
      EXPECT_EQ(ex.ExportSelection[0], 4);
      EXPECT_EQ(ex.ExportSelection[1], 0);
      EXPECT_EQ(ex.ExportSelection[255], 0);
      // Saving writes no more entries than the arrays hold.
      ex.NumExports = 5000;
      ex.SaveToRegistry(kExportKey);
      Registry reg;
      ASSERT_TRUE(reg.OpenKeyReadOnly(kExportKey));
      EXPECT_EQ(reg.ReadInteger("NumExports"), 256);
      EXPECT_TRUE(reg.ValueExists("ExportSelection256"));
      EXPECT_FALSE(reg.ValueExists("ExportSelection257"));
    }
  }
}

TEST(ExportReportSettings, AbsentKeyValuesAndShorterSaves) {
  testing::ScopedConfigHome home;
  // No key at all: the defaults, and the template is still read from its own subkey.
  WriteKey(kExportKey + "\\CustomFilenameFormat",
           [](Registry& r) { r.WriteString("FormatString", "a.prn"); });
  // Loading from an absent key returns the fields set here to their defaults: interval 60, an
  // empty list, 9 axle spacings and RunProgramAfterEachFile off.
  ExportSettings ex;
  ex.Interval = 5;
  ex.NumExports = 1;
  ex.ExportSelection[0] = 8;
  ex.NumAxleSpacings = 1;
  ex.RunProgramAfterEachFile = true;
  ex.LoadFromRegistry("\\SOFTWARE\\Nothing\\Exporting");
  EXPECT_EQ(ex.Interval, 60);
  EXPECT_EQ(ex.NumExports, 0);
  EXPECT_EQ(ex.ExportSelection[0], 0);
  EXPECT_EQ(ex.NumAxleSpacings, 9);
  EXPECT_FALSE(ex.RunProgramAfterEachFile);
  // The Geocounts vendor key: the built-in key until the preferences hold another.
  EXPECT_EQ(ex.GeocountsVendorKey, kDefaultGeocountsVendorKey);
  // The template is read from its subkey even when the parent key holds no values, while the other
  // fields stay at their defaults.
  ex.LoadFromRegistry(kExportKey);  // the key exists only as the template's parent
  EXPECT_EQ(ex.CustomFilenameFormat.FormatString, "a.prn");
  EXPECT_EQ(ex.NumAxleSpacings, 9);

  // "CustomText" is read whether "PRNFileFormat" exists or not.
  WriteKey(kExportKey, [](Registry& r) { r.WriteString("CustomText", "Main"); });
  ex.LoadFromRegistry(kExportKey);
  EXPECT_EQ(ex.CustomText, "Main");
  EXPECT_EQ(ex.PRNFileFormat, 0);

  ReportSettings rep;
  rep.WeekStart = 3;
  rep.LoadFromRegistry("\\SOFTWARE\\Nothing\\Reporting");
  EXPECT_EQ(rep.Interval, 60);
  EXPECT_EQ(rep.WeekStart, 0);
  EXPECT_EQ(rep.NumReports, 0);

  // Saving 2 entries over 5 leaves the numbered values of 3..5 in place; loading reads 2.
  rep.NumReports = 5;
  for (int i = 0; i < 5; ++i) rep.ReportSelection[i] = 1 << i;
  rep.SaveToRegistry(kReportKey);
  rep.NumReports = 2;
  rep.SaveToRegistry(kReportKey);
  testing::ScopedConfigHome::Reopen();
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kReportKey));
    // The fifth value, 1 << 4 = 16, is still stored, but NumReports of 2 keeps it from being
    // loaded.
    EXPECT_EQ(reg.ReadInteger("ReportSelection5"), 16);
  }
  ReportSettings rep2;
  rep2.LoadFromRegistry(kReportKey);
  EXPECT_EQ(ReportList(rep2), (Entries{{1, 0}, {2, 0}}));
}

// A value of the wrong type throws RegistryError out of LoadFromRegistry, and fields read before
// it keep their new values.
TEST(ExportReportSettings, WrongValueTypeReachesTheCaller) {
  testing::ScopedConfigHome home;
  WriteKey(kExportKey, [](Registry& r) {
    r.WriteInteger("Interval", 15);
    r.WriteString("TimestampFormat", "2");
  });
  ExportSettings ex;
  EXPECT_THROW(ex.LoadFromRegistry(kExportKey), platform::RegistryError);
  EXPECT_EQ(ex.Interval, 15);  // what was read before the bad value stays
  WriteKey(kReportKey, [](Registry& r) { r.WriteFloat("WeekStart", 1.0); });
  ReportSettings rep;
  EXPECT_THROW(rep.LoadFromRegistry(kReportKey), platform::RegistryError);
}

TEST(ExportReportSettings, AssignAndReset) {
  ExportSettings a;
  a.Interval = 30;
  a.NumExports = 256;
  a.ExportSelection.fill(4);
  a.LaneSelection.fill(1);
  a.ExportType = 2;
  a.TimestampFormat = 1;
  a.PRNSplitByDay = true;
  a.PRNFileFormat = 5;
  a.CustomText = "T";
  a.NumAxleSpacings = 3;
  a.RunProgramAfterExport = true;
  a.RunProgramAfterEachFile = true;
  a.ProgramToRun = "p";
  a.ProgramParameters = "q";
  a.CustomFilenameFormat.FormatString = "f";
  ExportSettings b;
  // Assignment copies every field except RunProgramAfterEachFile.
  b = a;
  EXPECT_FALSE(b.RunProgramAfterEachFile);  // the target keeps its own
  b.RunProgramAfterEachFile = true;
  EXPECT_EQ(b.Interval, 30);
  EXPECT_EQ(b.NumExports, 256);
  EXPECT_EQ(b.ExportSelection, a.ExportSelection);
  EXPECT_EQ(b.LaneSelection, a.LaneSelection);
  EXPECT_EQ(b.ExportType, 2);
  EXPECT_EQ(b.TimestampFormat, 1);
  EXPECT_TRUE(b.PRNSplitByDay);
  EXPECT_EQ(b.PRNFileFormat, 5);
  EXPECT_EQ(b.CustomText, "T");
  EXPECT_EQ(b.NumAxleSpacings, 3);
  EXPECT_TRUE(b.RunProgramAfterExport);
  EXPECT_EQ(b.ProgramToRun, "p");
  EXPECT_EQ(b.ProgramParameters, "q");
  EXPECT_EQ(b.CustomFilenameFormat.FormatString, "f");

  // Reset clears the whole list, not only its first entry, and leaves the template.
  b.Reset();
  EXPECT_EQ(b.NumExports, 0);
  EXPECT_EQ(b.ExportSelection, (std::array<int32_t, kMaxListEntries>{}));
  EXPECT_EQ(b.LaneSelection, (std::array<int32_t, kMaxListEntries>{}));
  EXPECT_FALSE(b.RunProgramAfterEachFile);
  EXPECT_EQ(b.NumAxleSpacings, 9);
  EXPECT_EQ(b.CustomFilenameFormat.FormatString, "f");

  ReportSettings r;
  r.Interval = 10;
  r.NumReports = 1;
  // Slot 200 lies past NumReports of 1 but is still copied, so assignment copies whole arrays, and
  // Reset zeroes the slot as well.
  r.ReportSelection[200] = 64;
  r.WeekStart = 2;
  ReportSettings r2;
  r2 = r;
  EXPECT_EQ(r2.Interval, 10);
  EXPECT_EQ(r2.NumReports, 1);
  EXPECT_EQ(r2.ReportSelection[200], 64);
  EXPECT_EQ(r2.WeekStart, 2);
  r2.Reset();
  EXPECT_EQ(r2.ReportSelection[200], 0);
}

}  // namespace
}  // namespace lwb
