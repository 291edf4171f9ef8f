// The figures of the processing statistics frame, from a study's statistics record. Only channels A
// and B and lanes 1 and 2 enter, whatever the layout.
#pragma once

#include <string>

namespace lwb {
struct COUNTER_DATA;
}

namespace lwb::statistics {

struct StatisticsTexts {
  std::string aTimestamps, bTimestamps, totalTimestamps;
  std::string echoesRemoved, timestampsAdded;
  std::string clusters, clustersAfterReclustering, reclusteringHint;
  std::string totalFiltered, aFiltered, bFiltered;
  std::string totalAxles, unusedAxles;
};

// Sums are taken in 64 bits, so no figure wraps.
StatisticsTexts BuildStatistics(const COUNTER_DATA& counters);

}  // namespace lwb::statistics
