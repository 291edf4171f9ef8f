// The study's data generation: everything that clears, refills or frees its day lists, day chunks or
// raw memory raises it, and nothing lowers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "study/DeviceData.h"
#include "synth/Synth.h"

using namespace lwb;

// Runs one synthesized two-lane study through a fixed list of named steps and compares
// DataGeneration before and after each. The order matters: ProcessDay uses a chunk that
// ProcessData left, and LoadFromFile reads the file that the earlier save wrote, after Clear has
// emptied the study. The entry with a null step is the save, which runs in the loop itself so that
// its result can be asserted, and it must leave the generation unchanged.
TEST(DeviceDataGeneration, RaisedByEveryChangeOfTheDayListsChunksOrMemory) {
  synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, 1.2, 300, 2);
  const synth::CounterImage image = synth::Synthesize(s);
  DeviceData study;
  synth::FillStudy(image, study);
  synth::BuildLayout(s, study.Layout);
  // The process id in the name keeps concurrent runs from sharing one temporary file, which is
  // removed at the end.
  const std::string file = (std::filesystem::temp_directory_path() / ("lwb-generation-" + std::to_string(::getpid()) + ".lwb")).string();

  const std::pair<const char*, std::function<void()>> steps[] = {
      {"ProcessData", [&] { ASSERT_EQ(study.ProcessData(false, nullptr), 0); }},
      {"ProcessDay",
       [&] {
         // ProcessData has just filled the chunk list, so its oldest chunk supplies the day start,
         // counter, length and start pointer for ProcessDay.
         const MEMORY_CHUNK_LLIST* c = study.NewestChunk.Oldest();
         ASSERT_TRUE(c);
         study.ProcessDay(nullptr, true, true, c->DayStart, c->StartCounter, c->Length, c->Start);
       }},
      {"SaveToFile leaves it", nullptr},
      {"SetScheme", [&] { study.SetScheme(nullptr, "none"); }},
      {"FreeProcessedData", [&] { study.FreeProcessedData(); }},
      {"TakeDownload",
       [&] {
         // A second study filled from the same image still replaces the memory, and that counts as
         // a change even though the bytes are equal.
         DeviceData download;
         synth::FillStudy(image, download);
         study.TakeDownload(&download);
       }},
      {"Clear", [&] { study.Clear(); }},
      {"LoadFromFile", [&] { ASSERT_EQ(study.LoadFromFile(file, nullptr), 0); }},
      {"AllocateRawMemory", [&] { ASSERT_TRUE(study.AllocateRawMemory(16)); }},
      {"FreeRawMemory", [&] { study.FreeRawMemory(); }},
  };
  for (const auto& [name, step] : steps) {
    const uint64_t before = study.DataGeneration;
    if (!step) {
      ASSERT_EQ(study.SaveToFile(file), 0);
      EXPECT_EQ(study.DataGeneration, before) << name;
      continue;
    }
    step();
    EXPECT_GT(study.DataGeneration, before) << name;
  }
  std::filesystem::remove(file);
}
