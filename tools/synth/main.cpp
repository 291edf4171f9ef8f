// lwb-synth: writes a counter memory image (and its header and status block) for a traffic scenario.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/BinaryIO.h"
#include "synth/Synth.h"

namespace {

const char kUsage[] =
    "usage: lwb-synth [options] [SCENARIO_FILE]\n"
    "  --two-lane DAYS VOLUME   two lanes of opposite traffic over hoses A and B\n"
    "  --four-hose DAYS VOLUME  two lanes, hoses A->B and D->C\n"
    "  --format tick|fixed|packed\n"
    "  --seed N\n"
    "  --memory FILE            write the memory image\n"
    "  --header FILE            write the 60-byte header record\n"
    "  --status FILE            write the 70-byte status record\n"
    "  --hits FILE              write the placed hits as CSV (offset,channel,ticks,seconds)\n"
    "Prints a summary of what a decoder must find.\n";

// Opens with truncation and reports the stream state after writing, so a file that cannot be
// opened also returns false, because the failed open makes the write fail too.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lwb::synth;
  std::string file, memoryPath, headerPath, statusPath, hitsPath, format;
  long long seed = -1;
  // 0 means no built-in scenario, 2 means two-lane and 4 means four-hose; a later flag replaces an
  // earlier one, along with its days and volume.
  int builtin = 0;
  double days = 0, volume = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the following argument and advances i past it, so a value is never parsed as an
    // option; a missing value exits with code 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--two-lane" || a == "--four-hose") {
      builtin = a == "--two-lane" ? 2 : 4;
      // atof yields 0 for non-numeric text instead of reporting an error.
      days = std::atof(next().c_str());
      volume = std::atof(next().c_str());
    } else if (a == "--format")
      format = next();
    else if (a == "--seed")
      seed = std::atoll(next().c_str());
    else if (a == "--memory")
      memoryPath = next();
    else if (a == "--header")
      headerPath = next();
    else if (a == "--status")
      statusPath = next();
    else if (a == "--hits")
      hitsPath = next();
    else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else
      file = a;
  }
  try {
    // An empty --format selects the tick format; any unrecognised name throws and exits with code
    // 1.
    Format f = Format::TickRecord;
    if (format == "fixed")
      f = Format::FixedRecord;
    else if (format == "packed")
      f = Format::Packed;
    else if (!format.empty() && format != "tick")
      throw SynthError("format must be tick, fixed or packed");
    Scenario s;
    // A scenario file wins over --two-lane and --four-hose, and its own memory format is replaced
    // only when --format was given explicitly.
    if (!file.empty()) {
      s = LoadScenario(file);
      if (!format.empty()) s.MemoryFormat = f;
    } else if (builtin == 2) {
      s = TwoLaneScenario(f, days, volume, 1);
    } else if (builtin == 4) {
      s = FourHoseScenario(f, days, volume, 1);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
    // Applied after the scenario is chosen, so --seed overrides both file and built-in seeds.
    if (seed >= 0) s.Seed = static_cast<uint64_t>(seed);
    const CounterImage image = Synthesize(s);
    if (!memoryPath.empty() && !WriteBytes(memoryPath, image.Memory))
      throw SynthError("cannot write " + memoryPath);
    if (!headerPath.empty()) {
      lwb::platform::ByteWriter w;
      image.Header.Write(w);
      if (!WriteBytes(headerPath, w.data())) throw SynthError("cannot write " + headerPath);
    }
    if (!statusPath.empty()) {
      lwb::platform::ByteWriter w;
      image.Status.Write(w);
      if (!WriteBytes(statusPath, w.data())) throw SynthError("cannot write " + statusPath);
    }
    if (!hitsPath.empty()) {
      std::ofstream out(hitsPath);
      // The classic locale keeps a '.' decimal point and no digit grouping, so the CSV parses the
      // same everywhere.
      out.imbue(std::locale::classic());
      out << "offset,channel,ticks,seconds\n";
      out.precision(10);
      // Channel indexes become letters, so 0 prints as A and 3 as D.
      for (const PlacedHit& h : image.Hits)
        out << h.Offset << ',' << static_cast<char>('A' + h.Channel) << ',' << h.Ticks << ',' << h.Seconds
            << '\n';
      // Stream errors are sticky, so one check after the loop catches a failed open or any failed
      // row.
      if (!out) throw SynthError("cannot write " + hitsPath);
    }
    std::printf("unit %s firmware %s, %.0f ticks/s\n", image.ModelId.c_str(), image.Firmware.c_str(),
                image.TicksPerSecond);
    std::printf("%zu bytes, %zu hits, %zu day chunks, %d damaged, %d backwards\n", image.Memory.size(),
                image.Hits.size(), image.Chunks.size(), image.Damaged, image.Backwards);
  } catch (const SynthError& e) {
    std::fprintf(stderr, "lwb-synth: %s\n", e.what());
    return 1;
  }
  return 0;
}
