// Traffic synthesizer: turns a scenario (lanes and hoses, vehicles, noise) into every hose hit and into
// the memory image a counter would hold for it, in any of the three memory formats, with a matching
// header and status block, plus what a correct decoder must find in that memory (the hits in memory
// order, the day chunks, the damaged-byte and backward-step counts). See README.md beside this file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/DeviceRecords.h"
#include "study/KMDateTime.h"

namespace lwb {
class DeviceData;
struct LAYOUT_DATA;
}  // namespace lwb

namespace lwb::synth {

enum class Format { TickRecord, FixedRecord, Packed };

// A scenario that cannot be written (bad text, a time the format cannot hold, a channel it lacks).
class SynthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One lane: the channels (0 = A .. 3 = D) of the hoses a vehicle crosses, in the order a vehicle going
// the lane's own way crosses them (one hose: volume counting; two: speed and axle spacings). A channel
// may serve several lanes (a hose laid across them).
struct Lane {
  std::vector<int> Channels;
};

// One vehicle. Time: seconds since the study start at which its first axle reaches the first hose it
// crosses. Direction +1 crosses the lane's hoses in their order, -1 in reverse.
struct Vehicle {
  double Time = 0;
  int Lane = 0;  // index into Scenario::Lanes
  int Direction = 1;
  double SpeedKph = 80;
  std::vector<double> AxleSpacingsCm;  // axle count - 1 spacings, front to back
  std::string Kind;                    // generated traffic: "car", "pickup", "car+trailer", "truck2",
                                       // "truck3", "semi", "truck+trailers"; free text otherwise
};

// Noise the unit adds to what it records.
struct NoiseOptions {
  double MissedHitRate = 0;  // share of hits not recorded
  double DoubleHitRate = 0;  // share of hits recorded twice (the second 5..40 ms later)
  int DamagedBytes = 0;      // damage events spread over the memory (none in the packed format)
  int BackwardSteps = 0;     // clock steps backwards spread over the memory
  double BackwardStepSeconds = 30;
};

// Generated traffic: a daily volume curve per lane with a class mix of cars, pickups, cars with
// trailers, single-unit trucks, semitrailers and trucks with trailers.
struct Traffic {
  double Days = 0;  // length of the generated stretch; 0 generates nothing
  double DailyVolumePerLane = 3000;
  double SpeedKph = 80;  // mean speed; spread about 12 km/h
  // Stretches without traffic: [from, to) in days since the study start.
  std::vector<std::pair<double, double>> Gaps;
};

struct Scenario {
  Format MemoryFormat = Format::TickRecord;
  std::string ModelId;   // empty: the format's usual unit (DL6300, DL6102, SK70)
  std::string Firmware;  // empty: a plausible text for the unit
  std::string SerialNumber = "0001234567";
  std::string UnitId = "SYNTH";
  DEVICE_DATE_DATA StudyStart{0, 0, 9, 3, 6, 2025};  // second, minute, hour, day, month, year
  uint64_t Seed = 1;
  double HoseSpacingCm = 100;
  std::vector<Lane> Lanes;
  std::vector<Vehicle> Vehicles;
  Traffic Generated;
  NoiseOptions Noise;
  double TimeMarkSeconds = 3600;  // time-only records every so often (not in the packed format); 0 none
};

// A hit as the memory holds it.
struct PlacedHit {
  int Channel = 0;
  uint64_t Ticks = 0;     // the counter the record leaves
  double Seconds = 0;     // Ticks / ticks per second
  uint8_t DataType = 0;   // fixed-record format only
  uint8_t Amplitude = 0;  // fixed-record format only
  int32_t Offset = 0;     // record start in the memory
};

// A day chunk a decoder must cut: its memory range, day start and the hits in it.
struct ExpectedChunk {
  KMDateTime DayStart;
  int32_t Offset = 0;
  int32_t Length = 0;
  uint64_t StartTicks = 0;
  size_t FirstHit = 0;  // index into CounterImage::Hits
  size_t HitCount = 0;
};

struct CounterImage {
  Format MemoryFormat = Format::TickRecord;
  bool HighRes = false;
  double TicksPerSecond = 0;
  std::string ModelId;
  std::string Firmware;
  DEVICE_HEADER_DATA Header;
  DEVICE_STATUS_DATA Status;
  KMDateTime StudyStart;
  std::vector<uint8_t> Memory;
  // What a decoder must find.
  std::vector<PlacedHit> Hits;  // memory order
  std::vector<ExpectedChunk> Chunks;
  int32_t Damaged = 0;
  int32_t Backwards = 0;
  int32_t Consumed = 0;  // bytes the memory pass consumes
  // Every vehicle that produced the hits (the scenario's own, then the generated ones).
  std::vector<Vehicle> Vehicles;
};

// Every hose hit of the scenario's vehicles (and of its generated traffic), in time order, before noise
// and before rounding to ticks. Throws SynthError for a vehicle on a lane that does not exist.
struct HoseHit {
  double Seconds;
  int Channel;
};
std::vector<HoseHit> ComputeHits(const Scenario& scenario);
// The same for a given vehicle list.
std::vector<HoseHit> ComputeHits(const Scenario& scenario, const std::vector<Vehicle>& vehicles);
// The scenario's vehicles followed by its generated traffic.
std::vector<Vehicle> AllVehicles(const Scenario& scenario);

// Adds the generated traffic to the scenario's vehicles (seeded: the same scenario gives the same
// vehicles).
std::vector<Vehicle> GenerateTraffic(const Scenario& scenario);

// The whole counter image. Throws SynthError when the format cannot hold the scenario.
CounterImage Synthesize(const Scenario& scenario);

// Scenario text (see README.md). Throws SynthError with the line number on a bad line.
Scenario ParseScenario(std::istream& in);
Scenario LoadScenario(const std::string& path);

// Ready-made scenarios: two lanes of opposite traffic over two hoses (A, B), or four hoses with a
// pair per lane (A->B, D->C); `days` of generated traffic at the given daily volume per lane.
Scenario TwoLaneScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed);
Scenario FourHoseScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed);
// Four hoses laid as the program's preset "4 hoses (equal length), 2 lanes with median": the pair A, B
// on the first road with traffic from B to A, the pair C, D on the second with traffic from C to D.
Scenario MedianFourHoseScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed);

// Puts the image into a study as a download and a data file would: model, firmware, header, status,
// raw memory, decode source and study start.
void FillStudy(const CounterImage& image, DeviceData& study);
// The road layout of the scenario: hose n on channel n, lanes with their first two hoses and spacing.
void BuildLayout(const Scenario& scenario, LAYOUT_DATA& layout);

}  // namespace lwb::synth
