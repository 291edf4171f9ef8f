/*
 * Tests saving preferences under one root key and loading them back, each test inside its own
 * ScopedConfigHome. EveryValueChanged builds a record whose stored members are moved away from the
 * values a load from a missing root gives. StoredDifferences names the groups that differ, so a
 * round trip passes only when it returns an empty string. The round trip is checked in a forked
 * child that resets its default store, and again in this process after Reopen. Other tests seed
 * kRoot through WriteRoot with older, odd or wrongly typed values and check what the load makes of
 * them; one checks which members assignment leaves untouched.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/ScopedConfigHome.h"
#include "platform/Registry.h"
#include "study/Preferences.h"

namespace lwb {
namespace {

using platform::Registry;

// Every case reads and writes below this one key; EmptyOrMissingRootGivesDefaults relies on it
// being absent until WriteRoot creates it.
const std::string kRoot = "\\SOFTWARE\\LarkspurWorkbook";

// Opens kRoot with creation allowed, lets f write into it, then closes it before the test loads.
// ASSERT_TRUE returns from this helper only, so a failed open skips f while the calling test
// carries on.
void WriteRoot(const std::function<void(Registry&)>& f) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kRoot, true));
  f(reg);
  reg.CloseKey();
}

// Runs `check` in a child process that reads the settings file afresh; true when it returned true.
bool InFreshProcess(const std::function<bool()>& check) {
  // fork gives the child a copy of this process's memory, so anything check captured by reference,
  // such as the saved record, is still readable there.
  const pid_t pid = fork();
  if (pid == 0) {
    // Runs in the child only, so the parent's store is untouched when the child exits.
    platform::RegistryStore::ResetDefault();
    bool ok = false;
    // An exception, such as a RegistryError from a load, leaves ok false and so counts as failure
    // instead of escaping inside the child.
    try {
      ok = check();
    } catch (...) {
    }
    // _exit skips atexit handlers and static destructors, so the child does not run gtest's
    // teardown or write a report; only the exit code carries the result.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waits for this child only; a child ended by a signal fails WIFEXITED and so gives false.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Compares only the first n bins, the ones NumBins marks as in use, so bins past the count may
// differ freely.
bool SameBins(const std::array<BinInfo, kMaxBins>& a, const std::array<BinInfo, kMaxBins>& b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i].Name != b[i].Name || a[i].UseRangeAsName != b[i].UseRangeAsName || a[i].Min != b[i].Min ||
        a[i].Max != b[i].Max)
      return false;
  return true;
}

// Every stored member, compared; the names of those that differ are returned.
std::string StoredDifferences(const PreferencesData& a, const PreferencesData& b) {
  // Each failing check appends its name and a space. Two differences give, for example, "DataDir
  // ExportDir " with a trailing space, and an empty result means every compared member matches.
  std::string d;
  auto check = [&](bool same, const char* name) {
    if (!same) d += std::string(name) + " ";
  };
  check(a.SetupDefaults.Metric == b.SetupDefaults.Metric, "Metric");
  const auto &ea = a.ExportOptions, &eb = b.ExportOptions;
  check(ea.Interval == eb.Interval && ea.NumExports == eb.NumExports && ea.ExportType == eb.ExportType &&
            ea.TimestampFormat == eb.TimestampFormat && ea.PRNSplitByDay == eb.PRNSplitByDay &&
            ea.PRNFileFormat == eb.PRNFileFormat && ea.CustomText == eb.CustomText &&
            ea.NumAxleSpacings == eb.NumAxleSpacings &&
            ea.RunProgramAfterExport == eb.RunProgramAfterExport &&
            ea.RunProgramAfterEachFile == eb.RunProgramAfterEachFile && ea.ProgramToRun == eb.ProgramToRun &&
            ea.ProgramParameters == eb.ProgramParameters &&
            ea.CustomFilenameFormat.FormatString == eb.CustomFilenameFormat.FormatString,
        "ExportOptions");
  // Uses a's count for both records; when the counts differ ExportOptions has already failed. Each
  // bad entry appends "ExportList" again, so two bad entries add it twice.
  for (int i = 0; i < ea.NumExports; ++i)
    check(ea.ExportSelection[i] == eb.ExportSelection[i] && ea.LaneSelection[i] == eb.LaneSelection[i],
          "ExportList");
  const auto &ra = a.ReportOptions, &rb = b.ReportOptions;
  check(ra.Interval == rb.Interval && ra.NumReports == rb.NumReports && ra.WeekStart == rb.WeekStart,
        "ReportOptions");
  for (int i = 0; i < ra.NumReports; ++i)
    check(ra.ReportSelection[i] == rb.ReportSelection[i] && ra.LaneSelection[i] == rb.LaneSelection[i],
          "ReportList");
  // Compared with the type's own ==, so that operator decides which processing members count.
  check(a.ProcessingDefaults == b.ProcessingDefaults, "ProcessingDefaults");
  // && stops before SameBins when the counts differ; otherwise both unit arrays are walked up to
  // a's count.
  check(a.SpeedBinSet.NumBins == b.SpeedBinSet.NumBins &&
            SameBins(a.SpeedBinSet.MPHBins, b.SpeedBinSet.MPHBins, a.SpeedBinSet.NumBins) &&
            SameBins(a.SpeedBinSet.KPHBins, b.SpeedBinSet.KPHBins, a.SpeedBinSet.NumBins),
        "SpeedBinSet");
  check(a.GapBinSet.NumBins == b.GapBinSet.NumBins &&
            SameBins(a.GapBinSet.Bins, b.GapBinSet.Bins, a.GapBinSet.NumBins),
        "GapBinSet");
  // Every meter is compared whether or not it is shown, and each differing meter appends
  // "QualityMeters" again.
  for (int m = 0; m < MeterSettings::kMeters; ++m) {
    const auto &ma = a.QualityMeters.Meters[m], &mb = b.QualityMeters.Meters[m];
    check(ma.Show == mb.Show && ma.Percent == mb.Percent && ma.FontColor == mb.FontColor &&
              ma.Color == mb.Color && ma.Text == mb.Text,
          "QualityMeters");
  }
  check(a.DataDir == b.DataDir, "DataDir");
  check(a.ExportDir == b.ExportDir, "ExportDir");
  check(a.CompanyName == b.CompanyName, "CompanyName");
  check(a.AutoUpdate == b.AutoUpdate, "AutoUpdate");
  check(a.AutoDownloadUpdate == b.AutoDownloadUpdate, "AutoDownloadUpdate");
  check(a.LimitedReleaseFirmwareUpdates == b.LimitedReleaseFirmwareUpdates, "LimitedRelease");
  check(a.BelkinAdapter == b.BelkinAdapter, "BelkinAdapter");
  check(a.LiveDataList == b.LiveDataList, "LiveDataList");
  check(a.AssocLWB == b.AssocLWB, "AssocLWB");
  check(a.AllowMultiStudy == b.AllowMultiStudy, "AllowMultiStudy");
  check(a.DayFirstDates == b.DayFirstDates, "DayFirstDates");
  check(a.MetricLengths == b.MetricLengths, "MetricLengths");
  check(a.SchemeName == b.SchemeName, "SchemeName");
  check(a.SchemeID == b.SchemeID, "SchemeID");
  check(a.AutoUpdateConfirmed == b.AutoUpdateConfirmed, "AutoUpdateConfirmed");
  check(a.DefaultUnitPassword == b.DefaultUnitPassword, "DefaultUnitPassword");
  check(a.UseOldSetup == b.UseOldSetup, "UseOldSetup");
  check(a.HoseSpacingCM == b.HoseSpacingCM, "HoseSpacingCM");
  check(a.DwellCalcSpacing == b.DwellCalcSpacing, "DwellCalcSpacing");
  check(a.TwoChannelLayoutType == b.TwoChannelLayoutType && a.TwoChannelNumLanes == b.TwoChannelNumLanes &&
            a.TwoChannelNumHoses == b.TwoChannelNumHoses && a.TwoChannelHasMedian == b.TwoChannelHasMedian,
        "TwoChannel");
  check(
      a.FourChannelLayoutType == b.FourChannelLayoutType && a.FourChannelNumLanes == b.FourChannelNumLanes &&
          a.FourChannelNumHoses == b.FourChannelNumHoses && a.FourChannelHasMedian == b.FourChannelHasMedian,
      "FourChannel");
  return d;
}

// Moves stored members away from their loaded values, so a round trip that drops or defaults one
// of them shows up in StoredDifferences.
PreferencesData EveryValueChanged() {
  PreferencesData p;
  p.LoadFromRegistry("\\SOFTWARE\\NoSuchRoot");  // defaults everywhere
  p.SetupDefaults.Metric = 1;
  p.ExportOptions.Interval = 15;
  // Two exports, so the list comparison covers entries 0 and 1; LaneSelection[1] keeps its loaded
  // value.
  p.ExportOptions.NumExports = 2;
  p.ExportOptions.ExportSelection[0] = 4;
  p.ExportOptions.LaneSelection[0] = 3;
  p.ExportOptions.ExportSelection[1] = 32;
  p.ExportOptions.ExportType = 3;
  p.ExportOptions.TimestampFormat = 1;
  p.ExportOptions.PRNSplitByDay = true;
  p.ExportOptions.PRNFileFormat = 16;
  p.ExportOptions.CustomText = "Site";
  p.ExportOptions.NumAxleSpacings = 5;
  p.ExportOptions.RunProgramAfterExport = true;
  p.ExportOptions.RunProgramAfterEachFile = true;
  p.ExportOptions.ProgramToRun = "/opt/x";
  p.ExportOptions.ProgramParameters = "%F";
  p.ExportOptions.CustomFilenameFormat.FormatString = "%IDNUM%_%AUTOINC%.prn";
  p.ReportOptions.Interval = 15;  // kept equal to the export interval
  p.ReportOptions.NumReports = 1;
  p.ReportOptions.ReportSelection[0] = 256;
  p.ReportOptions.WeekStart = 2;
  p.ProcessingDefaults.DwellA = p.ProcessingDefaults.DwellB = 0.072;
  // Day d gets 2.0 + 0.25·d, giving 2.0, 2.25 … 3.5. Each value is exact in binary floating point,
  // so the comparison through == is reliable.
  for (int d = 0; d < 7; ++d) p.ProcessingDefaults.AxleFactors[d] = 2.0f + 0.25f * static_cast<float>(d);
  // Three speed bins in use, so bins 0 to 2 of each unit are compared, which covers the changed
  // MPH bin 2 and KPH bin 1.
  p.SpeedBinSet.NumBins = 3;
  p.SpeedBinSet.MPHBins[2].Name = "Fast";
  p.SpeedBinSet.MPHBins[2].UseRangeAsName = false;
  p.SpeedBinSet.KPHBins[1].Max = 77;
  p.GapBinSet.NumBins = 2;
  p.GapBinSet.Bins[1].Min = 3;
  p.QualityMeters.Meters[1].Show = false;
  p.QualityMeters.Meters[0].Text[5] = "Superb";
  p.DataDir = "/home/tech/data";
  p.ExportDir = "/home/tech/exports";
  p.CompanyName = "County Roads";
  p.AutoUpdate = true;
  p.AutoDownloadUpdate = true;
  p.LimitedReleaseFirmwareUpdates = true;
  p.BelkinAdapter = false;
  p.LiveDataList = true;
  p.AssocLWB = false;
  p.AllowMultiStudy = true;
  p.DayFirstDates = p.MetricLengths = 1;
  p.SchemeName = "Scheme \xE9";
  p.SchemeID = 1234;
  p.AutoUpdateConfirmed = true;
  p.DefaultUnitPassword = "aZ09!x-Q";
  p.UseOldSetup = true;
  p.HoseSpacingCM = 250;
  p.DwellCalcSpacing = 300;
  p.TwoChannelLayoutType = 5;
  p.TwoChannelNumLanes = 2;
  p.TwoChannelNumHoses = 1;
  p.TwoChannelHasMedian = true;
  p.FourChannelLayoutType = 7;
  p.FourChannelNumLanes = 4;
  p.FourChannelNumHoses = 4;
  p.FourChannelHasMedian = true;
  return p;
}

TEST(Preferences, RoundTripThroughAFreshProcess) {
  // home lives for the whole test, so the forked child and the Reopen below both use the same
  // config home.
  testing::ScopedConfigHome home;
  const PreferencesData saved = EveryValueChanged();
  EXPECT_EQ(saved.SaveToRegistry(kRoot), 0);
  // The child reports only through its exit code, because gtest expectations failing in a separate
  // process would not reach this one.
  EXPECT_TRUE(InFreshProcess([&] {
    PreferencesData loaded;
    loaded.LoadFromRegistry(kRoot);
    return StoredDifferences(saved, loaded).empty();
  }));
  // A load in this process after Reopen must give the same record without a fork.
  testing::ScopedConfigHome::Reopen();
  PreferencesData loaded;
  loaded.LoadFromRegistry(kRoot);
  EXPECT_EQ(StoredDifferences(saved, loaded), "");

  // The password is kept only in its scrambled form; "WebUpdateLogging" is never written.
  Registry reg;
  // A read-only open, so inspecting the raw values cannot create or change anything under kRoot.
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRoot));
  const std::string stored = reg.ReadString("DefaultUnitPassword");
  EXPECT_NE(stored, saved.DefaultUnitPassword);
  // The stored form must differ from the password yet keep its length and its '!' character.
  EXPECT_EQ(stored.size(), saved.DefaultUnitPassword.size());
  EXPECT_NE(stored.find("!"), std::string::npos);
  EXPECT_FALSE(reg.ValueExists("WebUpdateLogging"));
  EXPECT_EQ(reg.ReadString("SchemeName"), "Scheme \xC3\xA9");
}

TEST(Preferences, EmptyOrMissingRootGivesDefaults) {
  // One run with an empty kRoot created by WriteRoot and one with no kRoot, each in a fresh
  // ScopedConfigHome so the two runs share no stored data.
  for (bool keyExists : {true, false}) {
    testing::ScopedConfigHome home;
    if (keyExists) WriteRoot([](Registry&) {});
    PreferencesData p;
    // These non-default values show what a load overwrites: all of them are reset in both runs,
    // except that DataDir is cleared only when the key exists.
    p.DataDir = "/kept";
    p.SetupDefaults.Metric = 1;
    p.DayFirstDates = p.MetricLengths = 1;
    p.ProcessingDefaults.PostedSpeed = 80;
    p.LoadFromRegistry(kRoot);
    SCOPED_TRACE(keyExists ? "empty root key" : "no root key");
    EXPECT_EQ(p.SchemeName, "FHWA");
    EXPECT_FALSE(p.UseOldSetup);
    EXPECT_EQ(p.HoseSpacingCM, 91u);
    EXPECT_EQ(p.DwellCalcSpacing, 122u);
    EXPECT_EQ(p.ProcessingDefaults.DwellA, 0.055);
    EXPECT_EQ(p.ProcessingDefaults.DwellB, 0.055);
    EXPECT_EQ(p.ProcessingDefaults.PostedSpeed, 0);
    for (float f : p.ProcessingDefaults.AxleFactors) EXPECT_EQ(f, 2.0f);
    EXPECT_TRUE(p.BelkinAdapter);
    EXPECT_TRUE(p.AssocLWB);
    EXPECT_FALSE(p.AutoUpdate);
    EXPECT_EQ(p.TwoChannelLayoutType, 2);
    EXPECT_EQ(p.FourChannelNumHoses, 2);
    // The derived flags follow the metric flag even on a first run without any stored preferences.
    EXPECT_EQ(p.SetupDefaults.Metric, 0);
    EXPECT_EQ(p.DayFirstDates, 0);
    EXPECT_EQ(p.MetricLengths, 0);
    // With no root key the load leaves DataDir as it was; with an empty key the folder comes back
    // empty.
    EXPECT_EQ(p.DataDir, keyExists ? "" : "/kept");
    EXPECT_EQ(p.ExportOptions.Interval, 60);
    EXPECT_EQ(p.ReportOptions.Interval, 60);
    EXPECT_EQ(p.SpeedBinSet.NumBins, 15);
    EXPECT_EQ(p.GapBinSet.NumBins, 14);
    EXPECT_EQ(p.QualityMeters.Meters[0].Text[5], "Excellent");
  }
}

TEST(Preferences, OlderAndOddStoredValues) {
  // Used for a Dwell value that a load must not keep.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case seeds kRoot through fill, loads into a fresh PreferencesData and checks holds; what
  // labels the case in the failure message.
  struct Case {
    const char* what;
    std::function<void(Registry&)> fill;
    std::function<bool(const PreferencesData&)> holds;
  };
  const Case cases[] = {
      {"inches from an older version",
       [](Registry& r) {
         // The expected 91 equals 36 × 2.54 = 91.44 truncated, and it is also the default spacing.
         r.WriteInteger("HoseSpacing", 36);
         r.WriteInteger("Measure", 0);
       },
       [](const PreferencesData& p) { return p.HoseSpacingCM == 91; }},
      {"older metric spacing of 0",
       [](Registry& r) {
         // An older metric spacing of 0 is not kept and the default 91 is expected, unlike a
         // HoseSpacingCM of 0 below, which stays.
         r.WriteInteger("HoseSpacing", 0);
         r.WriteInteger("Measure", 1);
       },
       [](const PreferencesData& p) { return p.HoseSpacingCM == 91; }},
      {"older metric spacing",
       [](Registry& r) {
         r.WriteInteger("HoseSpacing", 150);
         r.WriteInteger("Measure", 1);
       },
       [](const PreferencesData& p) { return p.HoseSpacingCM == 150; }},
      {"centimetres win and 0 stays",
       [](Registry& r) {
         r.WriteInteger("HoseSpacing", 36);
         // When HoseSpacingCM is present it is used and HoseSpacing is ignored, even at 0.
         r.WriteInteger("HoseSpacingCM", 0);
       },
       [](const PreferencesData& p) { return p.HoseSpacingCM == 0; }},
      {"older dwell name", [](Registry& r) { r.WriteFloat("DwellA", 0.06); },
       [](const PreferencesData& p) {
         // A value stored only under DwellA fills both DwellA and DwellB.
         return p.ProcessingDefaults.DwellA == 0.06 && p.ProcessingDefaults.DwellB == 0.06;
       }},
      {"negative dwell",
       [](Registry& r) {
         // Dwell takes priority over DwellA: a negative Dwell resets both to the default 0.055
         // instead of falling back to DwellA's 0.06.
         r.WriteFloat("Dwell", -1.0);
         r.WriteFloat("DwellA", 0.06);
       },
       [](const PreferencesData& p) {
         return p.ProcessingDefaults.DwellA == 0.055 && p.ProcessingDefaults.DwellB == 0.055;
       }},
      {"dwell not a number", [nan](Registry& r) { r.WriteFloat("Dwell", nan); },
       [](const PreferencesData& p) { return p.ProcessingDefaults.DwellA == 0.055; }},
      {"axle factor 0 on Wednesday",
       [](Registry& r) {
         // A zero for day 3 becomes the default 2.0 while day 4's 3.5 is kept, so zero is replaced
         // per day.
         r.WriteFloat("AxleFactor3", 0.0);
         r.WriteFloat("AxleFactor4", 3.5);
       },
       [](const PreferencesData& p) {
         return p.ProcessingDefaults.AxleFactors[3] == 2.0f && p.ProcessingDefaults.AxleFactors[4] == 3.5f;
       }},
      {"data folder with a trailing separator",
       [](Registry& r) {
         // The trailing separator is dropped from "/data/", but a lone "/" stays as it is.
         r.WriteString("DataDir", "/data/");
         r.WriteString("ExportDir", "/");
       },
       [](const PreferencesData& p) { return p.DataDir == "/data" && p.ExportDir == "/"; }},
      {"data folder without the old-setup flag", [](Registry& r) { r.WriteString("DataDir", "/d"); },
       [](const PreferencesData& p) { return p.UseOldSetup; }},
      {"scheme ID without a name", [](Registry& r) { r.WriteInteger("SchemeID", 1500); },
       [](const PreferencesData& p) { return p.SchemeName.empty() && p.SchemeID == 1500; }},
      {"Measure 5 means metric", [](Registry& r) { r.WriteInteger("Measure", 5); },
       [](const PreferencesData& p) {
         // Measure 5 is read as metric, and the date and length flags follow it.
         return p.SetupDefaults.Metric == 1 && p.DayFirstDates == 1 && p.MetricLengths == 1;
       }},
      {"dwell-aid spacing 0", [](Registry& r) { r.WriteInteger("DwellCalcSpacing", 0); },
       [](const PreferencesData& p) { return p.DwellCalcSpacing == 122; }},
      {"report interval follows the export interval",
       [](Registry& r) {
         // The sub-keys are written through a second Registry while r still has kRoot open.
         // Reporting gets 5 and Exporting gets 30, and the load makes the report interval follow
         // the export one.
         Registry sub;
         sub.OpenKey(kRoot + "\\Reporting", true);
         sub.WriteInteger("Interval", 5);
         sub.OpenKey(kRoot + "\\Exporting", true);
         sub.WriteInteger("Interval", 30);
         sub.CloseKey();
         r.WriteInteger("Measure", 0);
       },
       [](const PreferencesData& p) {
         return p.ReportOptions.Interval == 30 && p.ExportOptions.Interval == 30;
       }},
  };
  for (const auto& c : cases) {
    // Each case gets its own config home, so values from earlier cases never leak in.
    testing::ScopedConfigHome home;
    WriteRoot(c.fill);
    PreferencesData p;
    p.LoadFromRegistry(kRoot);
    EXPECT_TRUE(c.holds(p)) << c.what;
  }
}

TEST(Preferences, WrongValueTypeReachesTheCaller) {
  testing::ScopedConfigHome home;
  WriteRoot([](Registry& r) {
    // Dwell is written as an integer where a float is read, so the load throws on it.
    r.WriteString("CompanyName", "Read first");
    r.WriteInteger("Dwell", 55);
  });
  PreferencesData p;
  EXPECT_THROW(p.LoadFromRegistry(kRoot), platform::RegistryError);
  // Values loaded before the failing one stay in p after the exception.
  EXPECT_EQ(p.CompanyName, "Read first");
}

TEST(Preferences, LoadPassingWrongTypesGivesThoseValuesTheirDefaults) {
  testing::ScopedConfigHome home;
  WriteRoot([](Registry& r) {
    r.WriteString("CompanyName", "Kept");
    r.WriteInteger("Dwell", 55);          // a number where a float belongs
    r.WriteString("AxleFactor3", "2.5");  // a text where a float belongs
    r.WriteFloat("AxleFactor4", 3.0);
  });
  PreferencesData p;
  std::vector<std::string> passed;
  // Instead of throwing, the load hands each wrongly typed value's name to the callback and goes
  // on, and those members keep their defaults; the first argument is ignored here.
  LoadPreferencesPassingWrongTypes(
      p, kRoot, [&](const std::string&, const std::string& name) { passed.push_back(name); });
  // Exactly these two names, in this order; AxleFactor4, a real float, is not passed.
  EXPECT_EQ(passed, (std::vector<std::string>{"Dwell", "AxleFactor3"}));
  EXPECT_EQ(p.CompanyName, "Kept");
  EXPECT_DOUBLE_EQ(p.ProcessingDefaults.DwellA, 0.055);
  EXPECT_FLOAT_EQ(p.ProcessingDefaults.AxleFactors[3], 2.0f);
  EXPECT_FLOAT_EQ(p.ProcessingDefaults.AxleFactors[4], 3.0f);
  // The values passed over are visible again (and still of the wrong type) afterwards.
  PreferencesData again;
  EXPECT_THROW(again.LoadFromRegistry(kRoot), platform::RegistryError);
}

TEST(Preferences, AssignKeepsFoldersCompanyAndHoseSpacing) {
  testing::ScopedConfigHome home;
  const PreferencesData source = EveryValueChanged();
  PreferencesData target;
  target.LoadFromRegistry(kRoot);
  target.DataDir = "/mine";
  target.ExportDir = "/mine/out";
  target.CompanyName = "Mine";
  target.HoseSpacingCM = 120;
  target.ExportOptions.RunProgramAfterEachFile = false;
  // Assignment copies from source but leaves DataDir, ExportDir, CompanyName, HoseSpacingCM and
  // RunProgramAfterEachFile as target had them, so StoredDifferences names exactly those groups.
  target = source;
  EXPECT_EQ(StoredDifferences(source, target), "ExportOptions DataDir ExportDir CompanyName HoseSpacingCM ");
  EXPECT_EQ(target.DataDir, "/mine");
  EXPECT_EQ(target.HoseSpacingCM, 120u);
  EXPECT_FALSE(target.ExportOptions.RunProgramAfterEachFile);
  // Copying those five members across by hand leaves no stored difference, so assignment copied
  // everything else that is compared.
  target.ExportOptions.RunProgramAfterEachFile = true;
  target.DataDir = source.DataDir;
  target.ExportDir = source.ExportDir;
  target.CompanyName = source.CompanyName;
  target.HoseSpacingCM = source.HoseSpacingCM;
  EXPECT_EQ(StoredDifferences(source, target), "");
  // Unlike the kept members, WebUpdateLogging is copied by assignment: false in target becomes
  // true from withLogging.
  target.WebUpdateLogging = false;
  PreferencesData withLogging = source;
  withLogging.WebUpdateLogging = true;
  target = withLogging;
  EXPECT_TRUE(target.WebUpdateLogging);
}

}  // namespace
}  // namespace lwb
