// Decoding a month of four-channel counter memory, beside a plain pass over the same bytes.
// items_per_second is hits per second in every case, so the ratio shows how close decoding runs to
// the speed of merely reading the memory.
#include <benchmark/benchmark.h>

#include <map>
#include <numeric>

#include "study/MemoryDecoding.h"
#include "synth/Synth.h"

namespace {

using lwb::synth::Format;

const lwb::synth::CounterImage& Month(Format format) {
  static std::map<Format, lwb::synth::CounterImage> images;
  auto it = images.find(format);
  if (it == images.end()) {
    // About 3.5 million hits: 31 days, two lanes of 12000 vehicles a day each. Packed memory holds two
    // channels, the others four.
    lwb::synth::Scenario s = format == Format::Packed ? lwb::synth::TwoLaneScenario(format, 31, 12000, 42)
                                                      : lwb::synth::FourHoseScenario(format, 31, 12000, 42);
    it = images.emplace(format, lwb::synth::Synthesize(s)).first;
  }
  return it->second;
}

lwb::MemoryFormat ToDecoder(Format f) {
  switch (f) {
    case Format::TickRecord:
      return lwb::MemoryFormat::TickRecord;
    case Format::FixedRecord:
      return lwb::MemoryFormat::FixedRecord;
    case Format::Packed:
      return lwb::MemoryFormat::Packed;
  }
  return lwb::MemoryFormat::None;
}

void Report(benchmark::State& state, const lwb::synth::CounterImage& image) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * image.Hits.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.Memory.size()));
  state.counters["hits"] = static_cast<double>(image.Hits.size());
}

// Reads every byte once and does nothing else.
void PlainPass(benchmark::State& state, Format format) {
  const auto& image = Month(format);
  for (auto _ : state) {
    uint64_t sum = std::accumulate(image.Memory.begin(), image.Memory.end(), uint64_t{0});
    benchmark::DoNotOptimize(sum);
  }
  Report(state, image);
}

// The memory pass alone: records, damage and backward counts, day chunks.
void MemoryPass(benchmark::State& state, Format format) {
  const auto& image = Month(format);
  for (auto _ : state) {
    lwb::ChunkList chunks;
    int32_t damaged = 0, backwards = 0;
    benchmark::DoNotOptimize(lwb::DecodeMemoryPass(ToDecoder(format), image.HighRes, image.Memory.data(),
                                                   static_cast<int32_t>(image.Memory.size()),
                                                   image.StudyStart, chunks, &damaged, &backwards, nullptr));
  }
  Report(state, image);
}

// Both passes, as processing runs them: each finished day decoded into its hit list.
void FullDecode(benchmark::State& state, Format format) {
  const auto& image = Month(format);
  lwb::HitList hits;
  for (auto _ : state) {
    lwb::ChunkList chunks;
    int32_t damaged = 0, backwards = 0;
    size_t decoded = 0;
    lwb::DecodeMemoryPass(
        ToDecoder(format), image.HighRes, image.Memory.data(), static_cast<int32_t>(image.Memory.size()),
        image.StudyStart, chunks, &damaged, &backwards, [&](lwb::MEMORY_CHUNK_LLIST& c) {
          lwb::DecodeChunkPass(ToDecoder(format), image.HighRes, c.Start, c.Length, c.StartCounter, hits);
          decoded += hits.Size();
        });
    if (decoded != image.Hits.size()) state.SkipWithError("decoded hit count differs");
  }
  Report(state, image);
}

}  // namespace

BENCHMARK_CAPTURE(PlainPass, TickRecord, Format::TickRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryPass, TickRecord, Format::TickRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullDecode, TickRecord, Format::TickRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainPass, FixedRecord, Format::FixedRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryPass, FixedRecord, Format::FixedRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullDecode, FixedRecord, Format::FixedRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainPass, Packed, Format::Packed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryPass, Packed, Format::Packed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullDecode, Packed, Format::Packed)->Unit(benchmark::kMillisecond);
