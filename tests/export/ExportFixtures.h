// Processed synthesized studies for the export tests, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "study/ClassificationScheme.h"
#include "study/DeviceData.h"
#include "study/KMDateTime.h"
#include "study/RangeSelection.h"
#include "synth/Synth.h"

namespace lwb::exporttest {

// The LWB_SOURCE_DIR environment variable, when set, wins over the compiled-in
// LWB_TEST_SOURCE_DIR, so data files such as the FHWA scheme can be found from another source
// tree.
inline std::string SourceDir() {
  const char* env = std::getenv("LWB_SOURCE_DIR");
  return env ? env : LWB_TEST_SOURCE_DIR;
}

// A unique folder under the system temp directory, created on construction and removed with
// everything in it on destruction.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lwb-export-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer; if
    // it fails the constructor throws and no destructor runs.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner rights come back first because a test may leave the folder at 0555, where remove_all
    // could not delete its entries; the error_code keeps the destructor from throwing.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to let tests compare against a fixed
    // sorted list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps CR LF as written; a missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's lines without their CR LF; fails the test when a line ends otherwise.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    // Text that does not end in CR LF fails the test: "a\r\nb" gives {"a"} and a failure for "b".
    // A bare LF inside a line also fails, but that line is still kept.
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(pos);
      break;
    }
    const std::string line = text.substr(pos, end - pos);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// A two-lane study (lanes "Northbound" and "Southbound", one hose pair) of synthesized traffic,
// processed with the shipped FHWA scheme.
struct ProcessedStudy {
  synth::Scenario scenario;
  synth::CounterImage image;
  DeviceData study;

  explicit ProcessedStudy(double days = 2.0, double dailyVolume = 400,
                          synth::Format format = synth::Format::TickRecord, uint64_t seed = 7) {
    // The fixed default seed keeps each study the same from run to run.
    scenario = synth::TwoLaneScenario(format, days, dailyVolume, seed);
    Build();
  }
  explicit ProcessedStudy(const synth::Scenario& s) : scenario(s) { Build(); }

  // Processing runs last because it uses the layout, settings and scheme set before it; any
  // failure throws, so a broken study stops the suite's setup instead of yielding empty exports.
  void Build() {
    image = synth::Synthesize(scenario);
    synth::FillStudy(image, study);
    synth::BuildLayout(scenario, study.Layout);
    std::strcpy(study.Layout.Lanes[0].Name, "Northbound");
    std::strcpy(study.Layout.Lanes[1].Name, "Southbound");
    study.Settings.Metric = 1;
    study.SpeedBinSettings.SetDefaults();
    study.GapBinSettings.SetDefaults();
    study.Processing.DwellA = study.Processing.DwellB = 0.02;
    ClassificationScheme fhwa;
    if (fhwa.LoadFromFile(SourceDir() + "/data/default/FHWA.lwq") != 0)
      throw std::runtime_error("no FHWA scheme");
    study.SetScheme(&fhwa, "FHWA");
    if (study.ProcessData(false) != 0) throw std::runtime_error("processing failed");
  }

  KMDateTime Start() const { return DeviceDateToDateTime(study.Status.StudyStart); }

  // Every vehicle of every day, processed day by day as the exports do.
  std::vector<VEHICLE_DATA> DayVehicles() {
    std::vector<VEHICLE_DATA> out;
    // Chunks are walked oldest to newest, and each day's vehicles are copied out before the next
    // chunk is processed.
    for (MEMORY_CHUNK_LLIST* c = study.NewestChunk.Oldest(); c; c = c->Newer) {
      study.ProcessDay(nullptr, false, true, c->DayStart, c->StartCounter, c->Length, c->Start);
      for (const VEHICLE_DATA* v = study.MergedVehicles.Oldest(); v; v = v->Newer) {
        out.push_back(*v);
        // The copies drop their list links so none points back into the study's list.
        out.back().Older = out.back().Newer = nullptr;
      }
    }
    return out;
  }
  struct Hit {
    double seconds;
    int channel, dataType, amplitude;
  };
  std::vector<Hit> DayHits() {
    std::vector<Hit> out;
    for (MEMORY_CHUNK_LLIST* c = study.NewestChunk.Oldest(); c; c = c->Newer) {
      study.ProcessDay(nullptr, study.Layout.IsVolumeOnly(), true, c->DayStart, c->StartCounter, c->Length,
                       c->Start);
      for (const TIMESTAMP_DATA* h = study.MergedHits.Oldest(); h; h = h->Newer)
        out.push_back({h->Time.Seconds(), h->Channel, h->DataType, h->Amplitude});
    }
    return out;
  }
};

// An export range over the whole study.
inline RangeSelection WholeRange(const ProcessedStudy& s, int32_t interval = 15) {
  RangeSelection r;
  // Stop lies 40 days after the start, well past the one- and two-day studies the tests build; the
  // interval is in minutes (15 gives Geocounts "TD m15").
  r.Start = s.Start();
  r.Stop = s.Start();
  r.Stop.AddDays(40);
  r.Interval = interval;
  return r;
}

}  // namespace lwb::exporttest
