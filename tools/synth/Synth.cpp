/*
 * Turns a scenario into a counter memory image, together with what a correct decoder must find in
 * it. ParseScenario and LoadScenario read the scenario text. GenerateTraffic and AllVehicles
 * produce the vehicles, and ComputeHits turns them into time-ordered hose hits. Synthesize adds
 * noise, rounds the hits to ticks, adds time marks, backward clock steps and damage, then feeds
 * the events in final memory order to a Writer. The Writer encodes each record relative to the
 * counter the previous one left and fills the expected hits, day chunks and counts, so Finish must
 * come after the last Write. FillStudy and BuildLayout load the image and the scenario's layout
 * into study structures.
 */
#include "synth/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "study/DeviceData.h"
#include "study/RoadLayout.h"

namespace lwb::synth {

namespace {

// 4 × 365 × 86400 seconds; Account throws SynthError for any record later than this.
constexpr double kMaxStudySeconds = 126144000.0;  // four years: later times are damage

// Share of a day's traffic in each clock hour (two rush-hour peaks).
constexpr double kHourWeights[24] = {0.8, 0.5, 0.4, 0.4, 0.7, 1.6, 3.8, 6.5, 7.0, 5.6, 5.0, 5.3,
                                     5.6, 5.6, 5.9, 6.6, 7.4, 7.6, 6.2, 4.6, 3.6, 2.9, 2.1, 1.4};

// Shares are consumed in table order by the cumulative pick in GenerateTraffic and add up to 1.00.
// A class with k spacing ranges makes a vehicle of k + 1 axles.
struct VehicleClass {
  const char* Kind;
  double Share;
  // Axle spacings as ranges in cm.
  std::vector<std::pair<double, double>> Spacings;
};

// Built once on the first call, as a function-local static.
const std::vector<VehicleClass>& ClassMix() {
  static const std::vector<VehicleClass> mix = {
      {"car", 0.68, {{240, 290}}},                                        // car
      {"pickup", 0.17, {{310, 370}}},                                     // pickup
      {"car+trailer", 0.03, {{250, 290}, {280, 340}, {90, 110}}},         // car with a two-axle trailer
      {"truck2", 0.05, {{400, 650}}},                                     // two-axle truck
      {"truck3", 0.02, {{450, 600}, {125, 140}}},                         // three-axle truck
      {"semi", 0.04, {{330, 420}, {125, 135}, {900, 1250}, {120, 130}}},  // semitrailer
      {"truck+trailers",
       0.01,
       {{330, 420}, {125, 135}, {650, 750}, {250, 300}, {650, 750}}},  // truck with trailers
  };
  return mix;
}

// Builds a fresh distribution per call, drawing from [lo, hi).
double Uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// For example, 09:00:00 gives 32400.
double SecondsOfDay(const DEVICE_DATE_DATA& d) {
  return d.Hour * 3600.0 + d.Minute * 60.0 + d.Second;
}

struct UnitInfo {
  std::string ModelId;
  std::string Firmware;
  int32_t Model = 0;
  int32_t Family = 0;
  bool HighRes = false;
  double Rate = 0;
  int Channels = 2;
};

// Resolves the model id (a per-format default when empty) and reads its model and family numbers
// through a probe DeviceData. Rejects a unit whose family and model do not write the requested
// format, then picks the tick rate.
UnitInfo Unit(const Scenario& s) {
  UnitInfo u;
  u.ModelId = s.ModelId;
  if (u.ModelId.empty()) {
    u.ModelId = s.MemoryFormat == Format::TickRecord    ? "DL6300"
                : s.MemoryFormat == Format::FixedRecord ? "DL6102"
                                                        : "SK70";
  }
  DeviceData probe;
  probe.SetModelFromId(u.ModelId.c_str());
  u.Model = probe.Header.ModelNumber;
  u.Family = probe.Header.DeviceFamily;
  u.Firmware = s.Firmware.empty() ? (u.Family == 3 ? "SK70 C5" : "V2.05") : s.Firmware;
  // Families 4 and 5 write tick records for models 2 to 5 and fixed records for model 8; family 3
  // writes the packed format.
  const bool tick = (u.Family == 5 || u.Family == 4) && u.Model >= 2 && u.Model <= 5;
  const bool fixed = (u.Family == 5 || u.Family == 4) && u.Model == 8;
  const bool packed = u.Family == 3;
  const bool matches = (s.MemoryFormat == Format::TickRecord && tick) ||
                       (s.MemoryFormat == Format::FixedRecord && fixed) ||
                       (s.MemoryFormat == Format::Packed && packed);
  if (!matches) throw SynthError("unit \"" + u.ModelId + "\" does not write this memory format");
  // A processing run gives models 2 and 4 the slow tick-record clock, every other unit the fast one.
  switch (s.MemoryFormat) {
    case Format::TickRecord:
      // Models 2 and 4 count 4096 ticks per second, with HighRes false; every other tick-record
      // unit counts 32768.
      u.HighRes = !(u.Model == 2 || u.Model == 4);
      u.Rate = u.HighRes ? 32768.0 : 4096.0;
      break;
    case Format::FixedRecord:
      u.HighRes = true;
      u.Rate = 32768.0;
      break;
    case Format::Packed:
      u.HighRes = true;
      u.Rate = 1200.0;
      break;
  }
  // Model 5 reports four channels; every other model reports two.
  u.Channels = u.Model == 5 ? 4 : 2;
  return u;
}

// One record of the memory image before it is written.
struct Event {
  // kIdleStatus carries no time of its own, because Write gives it the current counter. kDamage
  // bypasses the counter and all accounting.
  enum Kind { kHit, kTimeMark, kIdleStatus, kDamage } kind = kHit;
  uint64_t ticks = 0;
  // Non-hit events keep -1, so at equal ticks the sort in Synthesize puts time marks ahead of hits
  // on channel 0 and up.
  int channel = -1;
  uint8_t dataType = 0;
  uint8_t amplitude = 0;
};

// Holds references to the unit, the image and the random generator, so all three must outlive it.
// counter_ is the value the decoder will hold after the last record, and the tick and packed
// encodings only write what differs from it.
class Writer {
 public:
  Writer(const UnitInfo& unit, Format format, KMDateTime start, CounterImage& out, std::mt19937_64& rng)
      : unit_(unit), format_(format), start_(start), out_(out), rng_(rng) {}

  void Write(const Event& e) {
    // Offset of this record's first byte; it becomes the hit's Offset or the cut point of a new
    // chunk.
    const int32_t at = static_cast<int32_t>(mem().size());
    if (e.kind == Event::kDamage) {
      WriteDamage();
      return;
    }
    uint64_t target = e.kind == Event::kIdleStatus ? counter_ : e.ticks;
    switch (format_) {
      case Format::TickRecord:
        // The low header nibble is channel + 1 for a hit and 0 for a time-only record.
        WriteTick(target, e.kind == Event::kHit ? e.channel + 1 : 0);
        break;
      case Format::FixedRecord:
        WriteFixed(e, target);
        break;
      case Format::Packed:
        WritePacked(target, e.channel);
        break;
    }
    counter_ = target;
    Account(at, target, e);
  }

  void Finish() {
    const int32_t end = static_cast<int32_t>(mem().size());
    // Skipped when the last chunk holds no bytes, so no empty trailing chunk is recorded.
    if (end > chunkStart_) CloseChunk(end);
    out_.Consumed = end;
  }

 private:
  std::vector<uint8_t>& mem() { return out_.Memory; }

  // Header high nibble n + 8 (9 to 0xE), followed by the n low bytes of the target, where n is the
  // smallest count whose higher bytes match counter_. Example: counter_ 0x012345 and target
  // 0x012400 differ above byte 1 but not above byte 2, so n = 2 and the bytes written are
  // 0xA0|nibble, 0x00, 0x24.
  void WriteTick(uint64_t target, int nibble) {
    int n = 1;
    while (n < 6 && (target >> (8 * n)) != (counter_ >> (8 * n))) ++n;
    // Six counter bytes need header nibble 0xE, which IsTickHeader accepts only on high-resolution
    // units.
    if (n == 6 && !unit_.HighRes) throw SynthError("a time beyond the tick-record counter of this unit");
    mem().push_back(static_cast<uint8_t>(((n + 8) << 4) | nibble));
    for (int i = 0; i < n; ++i) mem().push_back(static_cast<uint8_t>(target >> (8 * i)));
  }

  // Hits and time marks take 8 bytes: two type bytes, then the 48-bit counter little-endian. The
  // idle status takes 16 bytes and leaves the counter unchanged.
  void WriteFixed(const Event& e, uint64_t target) {
    auto put48 = [&](uint64_t v) {
      for (int i = 0; i < 6; ++i) mem().push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    if (e.kind == Event::kHit) {
      mem().push_back(static_cast<uint8_t>(e.channel));
      // Bit 7 marks data type 2; the amplitude keeps 6 bits, which is enough for Synthesize's
      // range of 10 to 63.
      mem().push_back(static_cast<uint8_t>((e.dataType == 2 ? 0x80 : 0) | (e.amplitude & 0x3F)));
      put48(target);
    } else if (e.kind == Event::kTimeMark) {
      mem().push_back(0x80);  // status carrying the whole counter
      mem().push_back(0x10);
      put48(target);
    } else {
      mem().push_back(0x82);  // 16-byte status without a counter
      mem().push_back(0x20);
      for (int i = 0; i < 14; ++i) mem().push_back(static_cast<uint8_t>(rng_()));
    }
  }

  // Grows the length in 7-bit steps (14, 21, 28, then capped at 32) until the higher bits match
  // counter_. Each byte's 0x80 bit says another byte follows. Example: counter_ 0x1000, target
  // 0x5000 on channel 0 gives bits 21 and the bytes 0x90, 0x00, 0x01.
  void WritePacked(uint64_t target, int channel) {
    int bits = 14;
    while (bits < 32 && (target >> bits) != (counter_ >> bits)) bits += 7;
    if (bits > 32) bits = 32;
    // Only bit 0 of the channel fits; Synthesize allows channels 0 and 1 in this format.
    const uint8_t ch = static_cast<uint8_t>((channel & 1) << 6);
    mem().push_back(static_cast<uint8_t>((bits > 14 ? 0x80 : 0) | ch | ((target >> 8) & 0x3F)));
    mem().push_back(static_cast<uint8_t>(target));
    if (bits > 14) mem().push_back(static_cast<uint8_t>((bits > 21 ? 0x80 : 0) | ((target >> 14) & 0x7F)));
    if (bits > 21) mem().push_back(static_cast<uint8_t>((bits > 28 ? 0x80 : 0) | ((target >> 21) & 0x7F)));
    if (bits > 28) mem().push_back(static_cast<uint8_t>((target >> 28) & 0x0F));
  }

  // A damaged stretch the decoder must count and step over; the counter stays as it was.
  void WriteDamage() {
    if (format_ == Format::TickRecord) {
      // A third of the time this writes one whole out-of-range record. Otherwise it writes 1 to 3
      // non-header bytes, counted byte by byte.
      if (rng_() % 3 == 0) {
        // A record whose time lies beyond four years; its counter bytes are no headers either.
        if (unit_.HighRes) {
          // Six counter bytes with the top one 0x10 read as at least 2^44 ticks, about 5.4e8 s at
          // 32768 per second, which is past kMaxStudySeconds.
          const uint8_t r[] = {0xE1, 0, 0, 0, 0, 0, 0x10};
          mem().insert(mem().end(), std::begin(r), std::end(r));
          out_.Damaged += 7;
        } else {
          // Five counter bytes with the top one 0x80 read as at least 2^39 ticks: 134217728 s at
          // 4096 per second, which is past kMaxStudySeconds.
          const uint8_t r[] = {0xD2, 0, 0, 0, 0, 0x80};
          mem().insert(mem().end(), std::begin(r), std::end(r));
          out_.Damaged += 6;
        }
        return;
      }
      const int n = 1 + static_cast<int>(rng_() % 3);
      for (int i = 0; i < n; ++i) {
        uint8_t b;
        do {
          b = static_cast<uint8_t>(rng_());
        } while (IsTickHeader(b));
        mem().push_back(b);
      }
      out_.Damaged += n;
    } else if (format_ == Format::FixedRecord) {
      if (rng_() % 2) {
        // Channel bytes 4 to 127 name neither a channel (0 to 3) nor a status (0x80 and up).
        mem().push_back(static_cast<uint8_t>(4 + rng_() % 124));  // no such channel
        for (int i = 0; i < 7; ++i) mem().push_back(static_cast<uint8_t>(rng_()));
      } else {
        // A real channel, but the counter's top byte 0x80 puts the time at 2^47 ticks, that is
        // 2^32 s at 32768 per second.
        mem().push_back(static_cast<uint8_t>(rng_() % 4));  // beyond four years
        mem().push_back(0);
        for (int i = 0; i < 5; ++i) mem().push_back(static_cast<uint8_t>(rng_()));
        mem().push_back(0x80);
      }
      // Counts one per 8-byte record here, not one per byte.
      out_.Damaged += 1;
    }
  }

  bool IsTickHeader(uint8_t b) const {
    const int high = b >> 4;
    // Exactly the header nibbles WriteTick can produce for this unit.
    return (high >= 9 && high <= 0xD) || (high == 0xE && unit_.HighRes);
  }

  // What a decoder must make of the record just written: backward steps, midnight cuts, the hit.
  void Account(int32_t at, uint64_t ticks, const Event& e) {
    const double time = static_cast<double>(ticks) / unit_.Rate;
    if (time > kMaxStudySeconds) throw SynthError("a time beyond four years after the study start");
    // Counts every record earlier than the one before it, so this is the number of backward steps
    // a decoder can observe, not Noise.BackwardSteps.
    if (previous_ > time) ++out_.Backwards;
    const KMDateTime when = start_.AddSeconds(time);
    if (!haveGood_) {
      haveGood_ = true;
      dayStart_ = start_;
      nextMidnight_ = when.StartOfDay().AddDays(1);
    }
    if (when >= nextMidnight_) {
      CloseChunk(at);
      chunkStart_ = at;
      chunkTicks_ = ticks;
      dayStart_ = nextMidnight_;
      // Taken from this record's own day, so days without records yield no empty chunks.
      nextMidnight_ = when.StartOfDay().AddDays(1);
    }
    previous_ = time;
    if (e.kind == Event::kHit) {
      PlacedHit h;
      h.Channel = e.channel;
      h.Ticks = ticks;
      h.Seconds = time;
      h.Offset = at;
      if (format_ == Format::FixedRecord) {
        h.DataType = e.dataType;
        h.Amplitude = e.amplitude;
      }
      out_.Hits.push_back(h);
    }
  }

  // Covers [chunkStart_, end) and every hit accounted since the previous close.
  void CloseChunk(int32_t end) {
    ExpectedChunk c;
    c.DayStart = dayStart_;
    c.Offset = chunkStart_;
    c.Length = end - chunkStart_;
    // Counter left by the chunk's first record; 0 for the first chunk.
    c.StartTicks = chunkTicks_;
    c.FirstHit = chunkFirstHit_;
    c.HitCount = out_.Hits.size() - chunkFirstHit_;
    out_.Chunks.push_back(c);
    chunkFirstHit_ = out_.Hits.size();
  }

  const UnitInfo& unit_;
  Format format_;
  KMDateTime start_;
  CounterImage& out_;
  std::mt19937_64& rng_;
  // Counter the last written record leaves, which is the decoder's reference for the next delta.
  uint64_t counter_ = 0;
  // Seconds of the last accounted record, used to detect backward steps.
  double previous_ = 0;
  // Stays false until the first accounted record sets up the chunk state.
  bool haveGood_ = false;
  KMDateTime dayStart_;
  KMDateTime nextMidnight_;
  int32_t chunkStart_ = 0;
  uint64_t chunkTicks_ = 0;
  size_t chunkFirstHit_ = 0;
};

// Input holding only whitespace returns an empty string.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Accepts a single letter in either case: A to D become 0 to 3.
int ChannelFromText(const std::string& t) {
  if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'D') return t[0] - 'A';
  if (t.size() == 1 && t[0] >= 'a' && t[0] <= 'd') return t[0] - 'a';
  throw SynthError("channel must be A, B, C or D: " + t);
}

}  // namespace

// Per lane and per clock hour, draws a Poisson number of vehicles at uniform times, drops those
// inside gaps, and draws a speed and a class for each. Each lane's vehicles are then sorted and
// pushed later to keep headway. The output is grouped by lane and time-sorted within each lane.
// One generator serves all lanes in turn, so the same scenario gives the same vehicles.
std::vector<Vehicle> GenerateTraffic(const Scenario& s) {
  std::vector<Vehicle> out;
  const Traffic& t = s.Generated;
  if (t.Days <= 0 || s.Lanes.empty()) return out;
  // Mixes the seed differently from Synthesize, which seeds its own generator.
  std::mt19937_64 rng(s.Seed * 0x9E3779B97F4A7C15ULL + 17);
  double weightSum = 0;
  for (double w : kHourWeights) weightSum += w;
  const double end = t.Days * 86400.0;
  const double startOfDay = SecondsOfDay(s.StudyStart);
  const auto& mix = ClassMix();
  std::normal_distribution<double> speed(t.SpeedKph, 12.0);
  for (int lane = 0; lane < static_cast<int>(s.Lanes.size()); ++lane) {
    std::vector<Vehicle> laneVehicles;
    // Hour slots aligned to the clock so the volume curve follows the time of day.
    for (double slot = -std::fmod(startOfDay, 3600.0); slot < end; slot += 3600.0) {
      // The extra second keeps a slot starting on the hour from rounding into the previous hour.
      const int hour = static_cast<int>(std::fmod(startOfDay + slot + 1, 86400.0) / 3600.0) % 24;
      const double from = std::max(slot, 0.0);
      const double to = std::min(slot + 3600.0, end);
      if (to <= from) continue;
      // Hour weights sum to 97.1. Example: 3000 vehicles per day in hour 9 (weight 5.6) for 40
      // minutes gives 3000 × 5.6 / 97.1 × 2/3 ≈ 115.3.
      const double mean = t.DailyVolumePerLane * kHourWeights[hour] / weightSum * (to - from) / 3600.0;
      const int n = std::poisson_distribution<int>(mean)(rng);
      for (int i = 0; i < n; ++i) {
        Vehicle v;
        v.Time = Uniform(rng, from, to);
        bool inGap = false;
        for (const auto& g : t.Gaps) inGap |= v.Time >= g.first * 86400.0 && v.Time < g.second * 86400.0;
        if (inGap) continue;
        v.Lane = lane;
        v.Direction = 1;
        v.SpeedKph = std::clamp(speed(rng), 15.0, 150.0);
        // Cumulative pick. Example: 0.80 passes car (0.68), leaves 0.12 below pickup's 0.17, and
        // picks pickup. The last class is the fallback if rounding leaves pick past every share.
        double pick = Uniform(rng, 0, 1);
        const VehicleClass* cls = &mix.back();
        for (const auto& c : mix) {
          if (pick < c.Share) {
            cls = &c;
            break;
          }
          pick -= c.Share;
        }
        v.Kind = cls->Kind;
        for (const auto& r : cls->Spacings) v.AxleSpacingsCm.push_back(Uniform(rng, r.first, r.second));
        laneVehicles.push_back(std::move(v));
      }
    }
    std::sort(laneVehicles.begin(), laneVehicles.end(),
              [](const Vehicle& a, const Vehicle& b) { return a.Time < b.Time; });
    // Keep a gap of at least a second between one vehicle's last axle and the next one's first.
    double free = -1e18;
    for (Vehicle& v : laneVehicles) {
      double length = 0;
      for (double d : v.AxleSpacingsCm) length += d;
      length += s.HoseSpacingCm;
      if (v.Time < free) v.Time = free;
      // Dividing km/h by 0.036 gives cm/s. Example: a 260 cm car at 80 km/h over 100 cm hose
      // spacing occupies 360/2222 ≈ 0.16 s, so the next vehicle starts 1.16 s later at the
      // earliest.
      free = v.Time + length / (v.SpeedKph / 0.036) + 1.0;
    }
    // Vehicles pushed past the end of the stretch are dropped.
    for (Vehicle& v : laneVehicles)
      if (v.Time < end) out.push_back(std::move(v));
  }
  return out;
}

std::vector<Vehicle> AllVehicles(const Scenario& s) {
  std::vector<Vehicle> vehicles = s.Vehicles;
  std::vector<Vehicle> generated = GenerateTraffic(s);
  vehicles.insert(vehicles.end(), std::make_move_iterator(generated.begin()),
                  std::make_move_iterator(generated.end()));
  return vehicles;
}

std::vector<HoseHit> ComputeHits(const Scenario& s) {
  return ComputeHits(s, AllVehicles(s));
}

// Each of the spacings + 1 axles crosses each of the lane's hoses at Time + (axle offset + j ×
// spacing) / speed. Example: 80 km/h, a 260 cm spacing and hoses A, B 100 cm apart give A at t, B
// at t + 0.045, A at t + 0.117 and B at t + 0.162.
std::vector<HoseHit> ComputeHits(const Scenario& s, const std::vector<Vehicle>& vehicles) {
  std::vector<HoseHit> hits;
  for (const Vehicle& v : vehicles) {
    if (v.Lane < 0 || v.Lane >= static_cast<int>(s.Lanes.size()))
      throw SynthError("a vehicle on lane " + std::to_string(v.Lane + 1) + ", which does not exist");
    // Written as a negation so that a NaN speed is also rejected.
    if (!(v.SpeedKph > 0)) throw SynthError("a vehicle without speed");
    std::vector<int> order = s.Lanes[v.Lane].Channels;
    if (v.Direction < 0) std::reverse(order.begin(), order.end());
    const double cmPerSecond = v.SpeedKph / 0.036;
    double axle = 0;
    for (size_t k = 0; k <= v.AxleSpacingsCm.size(); ++k) {
      if (k > 0) axle += v.AxleSpacingsCm[k - 1];
      for (size_t j = 0; j < order.size(); ++j)
        hits.push_back({v.Time + (axle + static_cast<double>(j) * s.HoseSpacingCm) / cmPerSecond, order[j]});
    }
  }
  // Equal times go by channel; the stable sort keeps vehicle order beyond that.
  std::stable_sort(hits.begin(), hits.end(), [](const HoseHit& a, const HoseHit& b) {
    return a.Seconds < b.Seconds || (a.Seconds == b.Seconds && a.Channel < b.Channel);
  });
  return hits;
}

CounterImage Synthesize(const Scenario& s) {
  const UnitInfo unit = Unit(s);
  CounterImage image;
  image.MemoryFormat = s.MemoryFormat;
  image.HighRes = unit.HighRes;
  image.TicksPerSecond = unit.Rate;
  image.ModelId = unit.ModelId;
  image.Firmware = unit.Firmware;
  image.StudyStart = KMDateTime().EncodeDateTime(s.StudyStart.Year, s.StudyStart.Month, s.StudyStart.Day,
                                                 s.StudyStart.Hour, s.StudyStart.Minute, s.StudyStart.Second);
  // The packed format records channels 0 and 1 only.
  const int maxChannel = s.MemoryFormat == Format::Packed ? 1 : 3;
  for (const Lane& lane : s.Lanes)
    for (int c : lane.Channels)
      if (c < 0 || c > maxChannel) throw SynthError("a hose on a channel this memory format lacks");

  std::mt19937_64 rng(s.Seed ^ 0x5DEECE66DULL);
  // Hose hits as recorded: some missed, some doubled, rounded to ticks.
  image.Vehicles = AllVehicles(s);
  std::vector<HoseHit> hits = ComputeHits(s, image.Vehicles);
  std::vector<Event> events;
  events.reserve(hits.size() + hits.size() / 50 + 16);
  std::uniform_real_distribution<double> unit01(0, 1);
  for (const HoseHit& h : hits) {
    // Hits before the study start are not recorded.
    if (h.Seconds < 0) continue;
    if (s.Noise.MissedHitRate > 0 && unit01(rng) < s.Noise.MissedHitRate) continue;
    // A doubled hit's copy lands 5 to 40 ms after the original.
    const int copies = (s.Noise.DoubleHitRate > 0 && unit01(rng) < s.Noise.DoubleHitRate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      Event e;
      e.kind = Event::kHit;
      e.channel = h.Channel;
      const double when = h.Seconds + (i ? Uniform(rng, 0.005, 0.040) : 0.0);
      // Rounded to whole ticks. Example: 1.5 s at 4096 per second gives tick 6144.
      e.ticks = static_cast<uint64_t>(std::llround(when * unit.Rate));
      e.amplitude = static_cast<uint8_t>(10 + rng() % 54);
      e.dataType = (rng() % 100 == 0) ? 2 : 0;
      events.push_back(e);
    }
  }
  // Time-only records at regular times.
  if (s.TimeMarkSeconds > 0 && s.MemoryFormat != Format::Packed && !events.empty()) {
    uint64_t last = 0;
    for (const Event& e : events) last = std::max(last, e.ticks);
    const uint64_t step = static_cast<uint64_t>(std::llround(s.TimeMarkSeconds * unit.Rate));
    int n = 0;
    for (uint64_t t = step; t < last && step > 0; t += step) {
      Event e;
      e.kind =
          (s.MemoryFormat == Format::FixedRecord && (++n % 5 == 0)) ? Event::kIdleStatus : Event::kTimeMark;
      e.ticks = t;
      events.push_back(e);
    }
  }
  // Merges the time marks into hit order; channel -1 puts a mark ahead of a hit at the same tick.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.ticks < b.ticks || (a.ticks == b.ticks && a.channel < b.channel);
  });
  // Clock steps backwards: from a chosen record on, the unit records everything a little earlier.
  if (s.Noise.BackwardSteps > 0 && events.size() > 2) {
    std::vector<size_t> at;
    // Positions run from 1 to size - 1, so the first record never moves; a repeated position adds
    // one more step.
    for (int i = 0; i < s.Noise.BackwardSteps; ++i) at.push_back(1 + rng() % (events.size() - 1));
    std::sort(at.begin(), at.end());
    const uint64_t step = static_cast<uint64_t>(std::llround(s.Noise.BackwardStepSeconds * unit.Rate));
    uint64_t offset = 0;
    size_t next = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      while (next < at.size() && at[next] == i) {
        // A step is taken only where the record's ticks stay at or above the new offset, so no
        // tick goes below zero.
        if (events[i].ticks >= offset + step) offset += step;
        ++next;
      }
      events[i].ticks -= offset;
    }
  }
  // Damage between records (never after the last one).
  if (s.Noise.DamagedBytes > 0 && s.MemoryFormat != Format::Packed && events.size() > 1) {
    std::vector<size_t> at;
    // Damage goes in before a chosen record, never first or last. Descending order keeps earlier
    // insertions from shifting the later positions.
    for (int i = 0; i < s.Noise.DamagedBytes; ++i) at.push_back(1 + rng() % (events.size() - 1));
    std::sort(at.begin(), at.end(), std::greater<>());
    for (size_t i : at) {
      Event d;
      d.kind = Event::kDamage;
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(i), d);
    }
  }
  // 0xFFFFFFFF ticks at 1200 per second is about 3579139 s, roughly 41.4 days.
  if (s.MemoryFormat == Format::Packed)
    for (const Event& e : events)
      if (e.ticks > 0xFFFFFFFFULL) throw SynthError("the packed format holds at most 41 days");

  // The writer draws status and damage bytes from the same generator, continuing after the noise
  // draws.
  Writer writer(unit, s.MemoryFormat, image.StudyStart, image, rng);
  for (const Event& e : events) writer.Write(e);
  writer.Finish();

  // Header and status block.
  DeviceData probe;
  probe.SetModelFromId(unit.ModelId.c_str());
  probe.SetFirmwareVersion(unit.Firmware.c_str());
  image.Header = probe.Header;
  // At most size - 1 characters are copied, so the final byte of each field is left as the probe
  // header set it.
  std::strncpy(image.Header.SerialNumber, s.SerialNumber.c_str(), sizeof image.Header.SerialNumber - 1);
  std::strncpy(image.Header.UnitId, s.UnitId.c_str(), sizeof image.Header.UnitId - 1);
  DEVICE_STATUS_DATA& st = image.Status;
  st.ChannelCount = static_cast<uint8_t>(unit.Channels);
  st.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
  st.FlashPageSize = 512;
  st.FlashPageCount = 32768;
  const size_t bytes = image.Memory.size();
  // Example: 1300 bytes give 2 full pages and 276 partial bytes.
  st.FlashPagesUsed = static_cast<uint16_t>(std::min<size_t>(bytes / 512, 0xFFFF));
  st.FlashPartialBytes = static_cast<uint16_t>(bytes % 512);
  const double lastSeconds = image.Hits.empty() ? 0 : image.Hits.back().Seconds;
  // The unit clock reads one minute after the last hit in memory order, or one minute after the
  // start when there are no hits.
  const KMDateTime clock = image.StudyStart.AddSeconds(lastSeconds + 60);
  uint16_t y;
  uint8_t mo, d, h, mi, se;
  clock.DecodeDateTime(&y, &mo, &d, &h, &mi, &se);
  st.ClockValid = 1;
  st.Clock = {se, mi, h, d, mo, y};
  st.StudyStartValid = 1;
  st.StudyStart = s.StudyStart;
  st.ReadTime = clock.ToDateTime();
  return image;
}

// Lane 1 crosses A then B and lane 2 crosses B then A; only the tick format pins the model id.
Scenario TwoLaneScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed) {
  Scenario s;
  s.MemoryFormat = format;
  if (format == Format::TickRecord) s.ModelId = "DL6100";
  s.Seed = seed;
  s.Lanes = {Lane{{0, 1}}, Lane{{1, 0}}};
  s.Generated.Days = days;
  s.Generated.DailyVolumePerLane = dailyVolumePerLane;
  return s;
}

Scenario FourHoseScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed) {
  Scenario s;
  s.MemoryFormat = format;
  s.Seed = seed;
  s.Lanes = {Lane{{0, 1}}, Lane{{3, 2}}};
  s.Generated.Days = days;
  s.Generated.DailyVolumePerLane = dailyVolumePerLane;
  return s;
}

Scenario MedianFourHoseScenario(Format format, double days, double dailyVolumePerLane, uint64_t seed) {
  Scenario s = FourHoseScenario(format, days, dailyVolumePerLane, seed);
  s.Lanes = {Lane{{1, 0}}, Lane{{2, 3}}};
  return s;
}

// The header is copied after SetModelFromId and SetFirmwareVersion, so the image's header, serial
// and unit id included, is what remains. The decode source points at the study's own copy of the
// memory.
void FillStudy(const CounterImage& image, DeviceData& study) {
  study.Clear();
  study.SetModelFromId(image.ModelId.c_str());
  study.SetFirmwareVersion(image.Firmware.c_str());
  study.Header = image.Header;
  study.Status = image.Status;
  uint8_t* memory = study.AllocateRawMemory(static_cast<int32_t>(image.Memory.size()));
  // The copy is skipped when allocation yields null or the image is empty.
  if (memory && !image.Memory.empty()) std::memcpy(memory, image.Memory.data(), image.Memory.size());
  study.DecodeSource = study.RawMemory.get();
  study.DecodeSourceLength = study.RawMemoryLength;
  study.StudyStart = DeviceDateToDateTime(image.Status.StudyStart);
  study.HighRes = image.HighRes ? 1 : 0;
}

// Hose n takes channel n (map 1, 2, 3, 4). Four hoses are used once any lane uses channel C or D.
// Each hose records the lowest and highest 1-based lane that uses it. Example: lanes {B, A} and
// {C, D} give hose count 4, lane 1 with primary hose 2 and second hose 1.
void BuildLayout(const Scenario& s, LAYOUT_DATA& layout) {
  if (s.Lanes.size() > 4) throw SynthError("a layout holds at most four lanes");
  layout.Reset();
  int maxChannel = 1;
  for (const Lane& lane : s.Lanes)
    for (int c : lane.Channels) maxChannel = std::max(maxChannel, c);
  layout.HoseCount = maxChannel >= 2 ? 4 : 2;
  layout.LaneCount = static_cast<int32_t>(s.Lanes.size());
  layout.SetChannelMap(1, 2, 3, 4);
  for (size_t i = 0; i < s.Lanes.size(); ++i) {
    const Lane& lane = s.Lanes[i];
    LANE_DATA& l = layout.Lanes[i];
    l.Enabled = 1;
    std::snprintf(l.Name, sizeof l.Name, "Lane %d", static_cast<int>(i + 1));
    // A one-hose lane gets a primary hose but no second hose.
    if (!lane.Channels.empty()) l.PrimaryHose = lane.Channels[0] + 1;
    if (lane.Channels.size() > 1) l.SecondHose = lane.Channels[1] + 1;
    l.SetHoseSpacing(true, static_cast<uint32_t>(std::lround(s.HoseSpacingCm)));
    for (int c : lane.Channels) {
      HOSE_DATA& h = layout.Hoses[c];
      const int32_t n = static_cast<int32_t>(i + 1);
      if (!h.Enabled) {
        h.Enabled = 1;
        h.FirstLane = h.LastLane = n;
      } else {
        h.FirstLane = std::min(h.FirstLane, n);
        h.LastLane = std::max(h.LastLane, n);
      }
    }
  }
}

// One keyword per line, and '#' starts a comment. Scalar keys overwrite earlier values, while
// lane, vehicle and gap lines append. Errors carry a "line N: " prefix.
Scenario ParseScenario(std::istream& in) {
  Scenario s;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    throw SynthError("line " + std::to_string(number) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    // The classic locale makes numbers read with '.' decimals whatever the global locale is.
    words.imbue(std::locale::classic());
    std::string key;
    words >> key;
    try {
      if (key == "format") {
        std::string f;
        words >> f;
        if (f == "tick")
          s.MemoryFormat = Format::TickRecord;
        else if (f == "fixed")
          s.MemoryFormat = Format::FixedRecord;
        else if (f == "packed")
          s.MemoryFormat = Format::Packed;
        else
          fail("format must be tick, fixed or packed");
      } else if (key == "model") {
        // Takes the rest of the line, so the model id may contain spaces.
        std::getline(words, s.ModelId);
        s.ModelId = Trim(s.ModelId);
      } else if (key == "firmware") {
        std::getline(words, s.Firmware);
        s.Firmware = Trim(s.Firmware);
      } else if (key == "serial") {
        words >> s.SerialNumber;
      } else if (key == "unit") {
        std::getline(words, s.UnitId);
        s.UnitId = Trim(s.UnitId);
      } else if (key == "start") {
        std::string date, time;
        words >> date >> time;
        int y, mo, d, h = 0, mi = 0, se = 0;
        if (std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) != 3)
          fail("start needs YYYY-MM-DD [HH:MM:SS]");
        // The time is optional and seconds may be left out; missing parts stay 0.
        if (!time.empty() && std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &se) < 2) fail("bad start time");
        // Day 31 passes for every month; only the broad ranges are checked here.
        if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
            mi > 59 || se < 0 || se > 59)
          fail("start date out of range");
        s.StudyStart = {static_cast<uint8_t>(se), static_cast<uint8_t>(mi), static_cast<uint8_t>(h),
                        static_cast<uint8_t>(d),  static_cast<uint8_t>(mo), static_cast<uint16_t>(y)};
      } else if (key == "seed") {
        if (!(words >> s.Seed)) fail("seed needs a number");
      } else if (key == "spacing") {
        if (!(words >> s.HoseSpacingCm) || s.HoseSpacingCm <= 0) fail("spacing needs centimetres");
      } else if (key == "timemarks") {
        if (!(words >> s.TimeMarkSeconds) || s.TimeMarkSeconds < 0) fail("timemarks needs seconds");
      } else if (key == "lane") {
        Lane lane;
        std::string c;
        while (words >> c) lane.Channels.push_back(ChannelFromText(c));
        if (lane.Channels.empty()) fail("a lane needs at least one hose channel");
        s.Lanes.push_back(lane);
      } else if (key == "vehicle") {
        Vehicle v;
        std::string dir;
        int lane;
        if (!(words >> v.Time >> lane >> dir >> v.SpeedKph)) fail("vehicle TIME LANE +|- SPEED [SPACINGS]");
        if (dir != "+" && dir != "-") fail("direction must be + or -");
        // Lanes are 1-based in the text and 0-based in Vehicle::Lane.
        v.Lane = lane - 1;
        v.Direction = dir == "+" ? 1 : -1;
        double d;
        while (words >> d) v.AxleSpacingsCm.push_back(d);
        s.Vehicles.push_back(v);
      } else if (key == "traffic") {
        std::string k;
        while (words >> k) {
          double value;
          if (!(words >> value)) fail("traffic takes pairs: days N volume N speed N");
          if (k == "days")
            s.Generated.Days = value;
          else if (k == "volume")
            s.Generated.DailyVolumePerLane = value;
          else if (k == "speed")
            s.Generated.SpeedKph = value;
          else
            fail("unknown traffic setting " + k);
        }
      } else if (key == "gap") {
        double from, to;
        if (!(words >> from >> to) || to < from) fail("gap FROM_DAY TO_DAY");
        s.Generated.Gaps.push_back({from, to});
      } else if (key == "noise") {
        std::string k;
        while (words >> k) {
          double value;
          if (!(words >> value)) fail("noise takes pairs: missed R double R damaged N backwards N step S");
          if (k == "missed")
            s.Noise.MissedHitRate = value;
          else if (k == "double")
            s.Noise.DoubleHitRate = value;
          else if (k == "damaged")
            s.Noise.DamagedBytes = static_cast<int>(value);
          else if (k == "backwards")
            s.Noise.BackwardSteps = static_cast<int>(value);
          else if (k == "step")
            s.Noise.BackwardStepSeconds = value;
          else
            fail("unknown noise setting " + k);
        }
      } else {
        fail("unknown keyword " + key);
      }
    } catch (const SynthError& e) {
      // A message that already carries a line prefix from fail is rethrown unchanged; others, such
      // as ChannelFromText's, get the prefix added.
      if (std::string(e.what()).rfind("line ", 0) == 0) throw;
      fail(e.what());
    }
  }
  return s;
}

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path);
  // A file that cannot be opened throws SynthError.
  if (!in) throw SynthError("cannot open " + path);
  return ParseScenario(in);
}

}  // namespace lwb::synth
