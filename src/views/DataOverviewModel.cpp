/*
 * Turns a processed study's header, layout and counters into the texts, count lines, two-column
 * tables and quality percentages the data overview displays, plus the fixed help text of its
 * meters. BuildOverview fills the header texts and the hose and lane lines first. For volume-only
 * layouts it returns there. Otherwise it goes on to add the scheme name, the class and speed
 * tables (laid out by TwoHalves) and the ComputeQuality figures. Counter arrays are indexed only
 * within guarded ranges: lane loops are clamped to LAYOUT_DATA::kMaxLanes, and channels outside
 * 1..4 are skipped.
 */
#include "views/DataOverviewModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Text.h"
#include "study/DeviceData.h"

namespace lwb::overview {

namespace {

std::string Int(int64_t v) {
  return std::to_string(v);
}

// An 8-bit text field of a record (NUL-padded, possibly full) as UTF-8.
std::string FieldText(const char* field, size_t size) {
  // strnlen stops at the first NUL or at `size`, so a field that fills its whole buffer without a
  // terminator is still read within bounds before the Windows-1252 conversion.
  return platform::Cp1252ToUtf8(std::string(field, strnlen(field, size)));
}

// Two halves of `count` entries: row r holds entry r and, while r < count / 2, entry r + ceil(count / 2).
template <typename Cell>
TableRows TwoHalves(int count, Cell cell) {
  TableRows rows;
  // Zero or negative counts give no rows instead of a negative resize.
  if (count <= 0) return rows;
  // Worked example: count 5 gives half 3; rows 0..2 hold entries 0, 1, 2 on the left, rows 0 and 1
  // hold entries 3 and 4 on the right, and row 2's right cells stay empty.
  const int half = count / 2 + count % 2;
  rows.resize(static_cast<size_t>(half));
  for (int r = 0; r < half; ++r) {
    cell(r, rows[r][0], rows[r][1]);
    if (r < count / 2) cell(r + half, rows[r][2], rows[r][3]);
  }
  return rows;
}

// The primary and second hose of a lane both plugged into a channel: those channels (1..4), else 0.
std::pair<int, int> LaneChannels(const LAYOUT_DATA& layout, int lane) {
  const LANE_DATA& l = layout.Lanes[lane];
  const int p = layout.GetHoseChannel(l.PrimaryHose);
  const int q = layout.GetHoseChannel(l.SecondHose);
  // Both channels must lie in 1..4 because the caller indexes RawHits with channel - 1; a lane
  // with either hose outside that range yields 0 and is skipped.
  if (p < 1 || p > 4 || q < 1 || q > 4) return {0, 0};
  return {p, q};
}

}  // namespace

bool HasRawMemory(const DeviceData& study) {
  return study.RawMemory != nullptr && study.RawMemoryLength > 0;
}

QualityFigures ComputeQuality(const COUNTER_DATA& c, const LAYOUT_DATA& layout) {
  QualityFigures q;
  // Hits used and not used are unsigned counts; their sum can pass the 32-bit range.
  const uint64_t used = static_cast<uint32_t>(c.UsedHits);
  const uint64_t unused = static_cast<uint32_t>(c.UnusedHits);
  // Worked example: 900 used and 100 unused hits give 100 - 100 * 100 / 1000 = 90; no hits at all
  // gives 0 instead of a division by zero.
  const uint64_t all = used + unused;
  q.data = all == 0 ? 0.0 : 100.0 - 100.0 * static_cast<double>(unused) / static_cast<double>(all);

  // The denominator of a lane's classification percentage is its clusters plus its reclustered
  // clusters.
  const auto clusters = [&](int k) {
    return static_cast<double>(c.LaneClusterCounts[k]) + static_cast<double>(c.LaneReclusteredClusters[k]);
  };
  if (layout.LaneCount == 1) {
    q.classification =
        c.LaneClusterCounts[0] < 1 ? 0.0 : 100.0 - 100.0 * c.LaneUnclassifiedClusters[0] / clusters(0);
  } else {
    // Any lane count other than one, including 0 or more than 2, uses lanes 1 and 2; the guard
    // sums only the plain cluster counts, widened to 64 bits. Example: 80 + 20 clusters, none
    // reclustered, 10 unclassified give 90.
    const int64_t both = int64_t{c.LaneClusterCounts[0]} + c.LaneClusterCounts[1];
    const double unclassified = static_cast<double>(c.LaneUnclassifiedClusters[0]) +
                                static_cast<double>(c.LaneUnclassifiedClusters[1]);
    q.classification = both < 1 ? 0.0 : 100.0 - 100.0 * unclassified / (clusters(0) + clusters(1));
  }

  if (layout.GetHoseCount() <= 2) {
    const double a = c.RawHits[0], b = c.RawHits[1];
    // The smaller hit count over the larger keeps the figure within 0..100: A 1000 and B 950 give
    // 95, and so do A 950 and B 1000.
    if (b < a)
      q.channel = a < 1 ? 0.0 : 100.0 * b / a;
    else
      q.channel = b < 1 ? 0.0 : 100.0 * a / b;
  } else {
    // Starts at 100 and keeps the lowest lane percentage, so a layout where no lane has both hoses
    // on valid channels shows 100.
    int value = 100;
    const int lanes = std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
    for (int lane = 0; lane < lanes; ++lane) {
      const auto [pc, qc] = LaneChannels(layout, lane);
      if (pc == 0) continue;
      const double p = c.RawHits[pc - 1], s = c.RawHits[qc - 1];
      const double larger = s < p ? p : s, smaller = s < p ? s : p;
      // Truncated, not rounded: 999 hits against 1000 give 99.
      const int percent = larger < 1 ? 0 : static_cast<int>(std::trunc(100.0 * smaller / larger));
      value = std::min(value, percent);
    }
    q.channel = value;
  }
  return q;
}

std::string PostedSpeedText(uint8_t postedKmh, uint8_t metric) {
  if (postedKmh == 0) return {};
  if (metric == 1) return Int(postedKmh);
  // Adding 0.5 before truncating rounds to the nearest mph: 50 km/h is 31.07 mph and shows 31; 100
  // km/h is 62.14 and shows 62. Any metric value other than 1 shows mph.
  return Int(static_cast<int64_t>(std::trunc(postedKmh * 0.621371192 + 0.5)));
}

TableRows ClassRows(int classCount, const int32_t* classCounts) {
  return TwoHalves(classCount, [&](int index, std::string& name, std::string& count) {
    name = "Class " + Int(index + 1);
    count = Int(classCounts[index]);  // class n is counted at index n - 1
  });
}

OverviewContent BuildOverview(const DeviceData& study) {
  OverviewContent o;
  const LAYOUT_DATA& layout = study.Layout;
  const COUNTER_DATA& c = study.Counters;
  // Any nonzero Metric counts as metric for the hose description and bin names, while
  // PostedSpeedText gets the raw byte, where only 1 means km/h.
  const bool metric = study.Settings.Metric != 0;

  o.unitType = platform::Cp1252ToUtf8(study.ModelName());
  o.unitId = FieldText(study.Header.UnitId, sizeof study.Header.UnitId);
  o.serialNumber = FieldText(study.Header.SerialNumber, sizeof study.Header.SerialNumber);
  o.location = FieldText(study.Settings.Location, sizeof study.Settings.Location);
  o.comments = FieldText(study.Settings.Comments, sizeof study.Settings.Comments);
  o.hoseSetup = platform::Cp1252ToUtf8(layout.GetDescription(metric));

  // Channels 1..4 fill hoses A..D at index i - 1; a channel beyond the layout's hose count or
  // disabled stays invisible with empty texts.
  for (int i = 1; i <= 4; ++i) {
    CountLine& line = o.hoses[i - 1];
    line.visible = i <= layout.GetHoseCount() && layout.GetHoseForChannel(i).Enabled != 0;
    if (!line.visible) continue;
    line.text = Int(c.KeptHits[i - 1]);
    line.hint = "Before filtering: " + Int(c.RawHits[i - 1]) + " hits.";
    line.hintOn = true;
  }

  o.volumeOnly = layout.IsVolumeOnly();
  for (int n = 1; n <= 4; ++n) {
    CountLine& line = o.lanes[n - 1];
    const LANE_DATA& lane = layout.Lanes[n - 1];
    line.visible = n <= layout.LaneCount && lane.Enabled != 0;
    if (!line.visible) continue;
    line.text = Int(c.LaneVehicleTotals[n - 1]);
    // Volume-only layouts count no axles, so the axle hint is left off lanes and total.
    line.hintOn = !o.volumeOnly;
    if (line.hintOn) line.hint = Int(c.LaneAxles[n - 1]) + " axles used";
    line.label = platform::Cp1252ToUtf8(lane.GetName()) + " Vehicles:";
  }

  o.total.label = "Total Vehicles:";
  o.total.text = Int(c.TotalVehicles);
  o.total.hintOn = !o.volumeOnly;
  if (o.total.hintOn) o.total.hint = Int(c.UsedAxles) + " axles used";
  // The total line appears only when more than one lane is in use.
  o.total.visible = layout.GetUsedLaneCount() > 1;

  // Volume-only studies stop here, leaving scheme name, tables and quality at their defaults; the
  // redundant-layout help is shown when directional volume is off and any lane within the clamped
  // count has a second hose.
  if (o.volumeOnly) {
    if (study.Processing.DirectionalVolume == 0) {
      const int lanes = std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
      for (int n = 0; n < lanes; ++n)
        if (layout.Lanes[n].SecondHose != 0) o.redundantHelp = true;
    }
    return o;
  }

  o.schemeName = platform::Cp1252ToUtf8(study.SchemeName());
  // Tables of lane 1 alone when the layout has exactly one lane, else of the whole study.
  const bool oneLane = layout.LaneCount == 1;
  const int32_t* classCounts = oneLane ? c.LaneClassCounts[0] : c.ClassCounts;
  const int32_t* speedCounts = oneLane ? c.LaneSpeedBinCounts[0] : c.SpeedBinCounts;
  // A study without a scheme has no classes to count.
  o.classes = ClassRows(study.LoadedScheme ? study.LoadedScheme->ClassCount : 0, classCounts);
  o.quality = ComputeQuality(c, layout);
  o.postedSpeed = PostedSpeedText(study.Processing.PostedSpeed, study.Settings.Metric);
  const SpeedBins& bins = study.SpeedBinSettings;
  // Bin index n reads speedCounts[n + 1], so slot 0 of the speed counts is never shown here.
  o.speeds = TwoHalves(ClampBinCount(bins.NumBins), [&](int index, std::string& name, std::string& count) {
    name = bins.GetBinText(metric, index, true);  // bin names are UTF-8
    count = Int(speedCounts[index + 1]);
  });
  return o;
}

// The bullet texts are built once and shared by the sections; the two-lanes-one-way text gets a
// different closing sentence in the data and classification sections.
std::vector<HelpSection> MeterHelpSections() {
  const std::string twoLanesOneWay =
      " - Hoses set up across several lanes with traffic in one direction, in heavy traffic.  ";
  const std::string severalWays =
      " - Hoses set up across several lanes with traffic in different directions.  This may dramatically "
      "affect the quality, because processing is tuned for one lane in one direction.  Counting several "
      "directions with one counter is not recommended.";
  const std::string congestion =
      " - Lanes where congestion may occur.  Vehicles that stop or change speed on the hoses leave axles "
      "that do not match the rest of the vehicle.";
  const std::string wrongSetup =
      " - Hoses set up wrongly, or differently from what the software was told.  After saving, check the "
      "settings under 'Data Settings'.";
  const std::string faultyHoses =
      " - Faulty hoses: a hose that broke free of its anchor, is split or has a hole, is obstructed or "
      "pinched, or lies in standing water.";
  const std::string longHoses =
      " - Hoses that reach more than 20 feet beyond the vehicle to their far end.  The extra length causes "
      "axle echo that can pass for a valid axle hit, also from vehicles in nearer lanes.  Raising the dwell "
      "times generally does not help; coil the excess hose on the counter side of the street, not at the "
      "far end.";

  // Each item is followed by an empty line, and the list gets one more, so items are separated by
  // a blank line and the list ends with two.
  const auto items = [](std::vector<std::string>& lines, std::initializer_list<std::string> list) {
    for (const std::string& item : list) {
      lines.push_back(item);
      lines.emplace_back();
    }
    lines.emplace_back();
  };

  std::vector<HelpSection> sections(3);
  sections[0].heading = "'Data Quality' Meter";
  sections[0].lines = {
      "The 'Data Quality' meter gives you an idea of how much of the data was used after 'dirty' data was "
      "removed.",
      "",
      "This is the percentage of all hose hits (after the dwells are applied) that could be used when "
      "deciding which hits make up vehicles.  With a good set-up across a single lane it should normally "
      "be very high.",
      "",
      "",
      "There are several factors which can cause problems, these are:"};
  items(sections[0].lines, {twoLanesOneWay + "Vehicles that pass nearly side by side may be mis-classified.",
                            severalWays, congestion, wrongSetup, faultyHoses, longHoses});

  sections[1].heading = "'Classification Quality' Meter";
  sections[1].lines = {
      "The 'Classification Quality' meter gives you an idea on how well vehicle classification worked on "
      "the data that was used.",
      "",
      "This is the percentage of axle clusters (usually one vehicle each) that were classified as "
      "vehicles.  With a good set-up across a single lane it should normally be very high.",
      "",
      "",
      "There are several factors which can cause problems, these are:"};
  items(sections[1].lines, {" - Custom classification rules that need to be adjusted for better classifying.",
                            twoLanesOneWay + "This is more likely to cause some mis-classifications.",
                            severalWays, congestion, wrongSetup, faultyHoses, longHoses});

  sections[2].heading = "'Channel Quality' Meter";
  sections[2].lines = {
      "The 'Channel Quality' meter gives you an idea on how well your hoses are performing.",
      "",
      "This is how many hits the hose with the fewest hits has against the hose with the most hits (90% "
      "means that the weaker hose has 90% of the other hose's hits).  It shows how well the hoses were set "
      "up, or whether they may be damaged.  With good hoses it should be fairly high, but it varies more "
      "than the other meters.  A low value need not mean a serious problem: classification still "
      "generally works with echo in one or both hoses.",
      "",
      "",
      "There are a few factors which can cause this meter to be low, these are:"};
  // The channel section lists only the hose faults, since the other causes do not lower the hit
  // ratio between hoses.
  items(sections[2].lines, {faultyHoses, longHoses});
  return sections;
}

}  // namespace lwb::overview
