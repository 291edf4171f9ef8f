/*
 * Turns a counter record into the texts of the statistics frame. Raw, kept and filtered hits come
 * from channels A and B, and cluster, reclustering, timestamp and axle figures come from the first
 * two lanes. Each sum is widened to 64 bits before any addition.
 */
#include "views/DebugStatisticsModel.h"

#include <cstdint>

#include "study/ProcessingRecords.h"

namespace lwb::statistics {

StatisticsTexts BuildStatistics(const COUNTER_DATA& c) {
  const auto text = [](int64_t v) { return std::to_string(v); };
  const int64_t a = c.RawHits[0], b = c.RawHits[1];
  const int64_t keptA = c.KeptHits[0], keptB = c.KeptHits[1];
  const int64_t clusters = int64_t{c.LaneClusterCounts[0]} + c.LaneClusterCounts[1];
  StatisticsTexts t;
  t.aTimestamps = text(a);
  t.bTimestamps = text(b);
  t.totalTimestamps = text(a + b);
  t.echoesRemoved = text(c.EchoesRemoved);
  t.timestampsAdded = text(int64_t{c.TimestampsAdded[0]} + c.TimestampsAdded[1]);
  t.clusters = text(clusters);
  t.clustersAfterReclustering =
      text(clusters + c.LaneReclusteredClusters[0] + int64_t{c.LaneReclusteredClusters[1]});
  t.reclusteringHint = "Number of times reclustering occurred: " +
                       text(int64_t{c.LaneReclusterings[0]} + c.LaneReclusterings[1]);
  // Filtered hits are raw minus kept, per channel and in total: 120 raw and 100 kept on A with 80
  // raw and 75 kept on B gives 20, 5 and 25.
  t.totalFiltered = text((a + b) - (keptA + keptB));
  t.aFiltered = text(a - keptA);
  t.bFiltered = text(b - keptB);
  t.totalAxles = text(int64_t{c.UsedAxles} + c.UnusedAxles);
  t.unusedAxles = text(c.UnusedAxles);
  return t;
}

}  // namespace lwb::statistics
