// What the data overview shows of a processed study, decided without any widget: the header texts,
// the hose and lane counts, the class and speed tables, the three quality figures, and the help text
// behind the meters' "What is this?" button.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lwb {
struct COUNTER_DATA;
struct LAYOUT_DATA;
class DeviceData;
}  // namespace lwb

namespace lwb::overview {

// One count line (a hose, a lane or the total): its label, its figure and the hint on the figure.
struct CountLine {
  bool visible = false;
  std::string label;  // empty: the label keeps its caption
  std::string text;
  std::string hint;
  bool hintOn = false;
};

// The four cells of one table row (class or bin, count, class or bin, count); the right half empty
// on the last row of an odd count.
using TableRow = std::array<std::string, 4>;
using TableRows = std::vector<TableRow>;

struct QualityFigures {
  double data = 0;
  double classification = 0;
  double channel = 0;
};

// Everything the overview's texts and tables show. All texts UTF-8.
struct OverviewContent {
  std::string unitType, unitId, serialNumber, location, comments, hoseSetup;
  std::array<CountLine, 4> hoses;  // channels A..D
  std::array<CountLine, 4> lanes;  // lanes 1..4
  CountLine total;
  bool volumeOnly = false;
  bool redundantHelp = false;  // volume only: the redundant-layout explanation is shown
  std::string schemeName;      // class layouts
  std::string postedSpeed;     // class layouts
  TableRows classes, speeds;   // class layouts
  QualityFigures quality;      // class layouts
};

// Whether the study holds downloaded counter memory (the overview has something to show).
bool HasRawMemory(const DeviceData& study);

// The overview of a processed study that holds raw memory.
OverviewContent BuildOverview(const DeviceData& study);

// The three figures in percent. Data quality over all used and unused hits; classification quality
// over lane 1, or lanes 1 and 2 when the layout has another lane count than one; channel quality from
// the hits before filtering: A against B for up to two hoses, else the weakest lane's hose pair.
QualityFigures ComputeQuality(const COUNTER_DATA& counters, const LAYOUT_DATA& layout);

// The posted speed (stored in km/h): empty for 0, km/h for metric 1, else whole mph.
std::string PostedSpeedText(uint8_t postedKmh, uint8_t metric);

// "Class n" with its count for classCount classes in two halves; class n counts at classCounts[n - 1].
TableRows ClassRows(int classCount, const int32_t* classCounts);

// One help section: a bold heading, two empty lines, then the lines in regular weight.
struct HelpSection {
  std::string heading;
  std::vector<std::string> lines;
};
// The three sections of the quality-meter help, in the order Data, Classification, Channel.
std::vector<HelpSection> MeterHelpSections();

}  // namespace lwb::overview
