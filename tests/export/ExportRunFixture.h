// The fixture the export tests share: a temporary folder for the files, the range, file list, texts,
// settings, dispatcher and report forms of one export, and the run environment wired to them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ExportFixtures.h"
#include "export/Exports.h"
#include "export/RunExport.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

namespace lwb::exporttest {

class ExportRunTest : public ::testing::Test {
 protected:
  // The file list writes into the folder; the run environment points at this test's range, settings,
  // dispatcher and forms. A suite's own SetUp calls this first, then sets up the range.
  void SetUp() override {
    files_.SetFolder(folder_.path.string());
    env_.ExportRange = &range_;
    env_.Settings = &settings_;
    env_.Dispatcher = &exports_;
    env_.DailyReports = &daily_;
    env_.CustomReports = &custom_;
  }
  // Adds a report entry of the type for the lanes to the range.
  void Entry(int32_t type, int32_t lanes) {
    range_.EntryType[static_cast<size_t>(range_.NumEntries)] = type;
    range_.EntryLanes[static_cast<size_t>(range_.NumEntries++)] = lanes;
  }
  // The contents of a file in the folder.
  std::string File(const std::string& name) const { return ReadFile(folder_.File(name)); }
  // Every failure the dispatcher reported, a line each.
  std::string Failures() const {
    std::string all;
    for (const auto& f : exports_.Failures()) all += f + "\n";
    return all;
  }

  TempFolder folder_;
  RangeSelection range_;
  FilenameSelection files_;
  ExportFields texts_;
  ExportSettings settings_;
  Exports exports_;
  TAutomaticCounterReportsForm daily_;
  CustomReportsForm custom_;
  ExportEnvironment env_;
};

// An export suite over one processed two-day study of the daily volume, built once for the suite.
template <int DailyVolume>
class SharedStudyExportTest : public ExportRunTest {
 protected:
  static void SetUpTestSuite() { shared_ = new ProcessedStudy(2.0, DailyVolume); }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  static inline ProcessedStudy* shared_ = nullptr;
};

}  // namespace lwb::exporttest
