// The command line of an unattended run. The switches come from the argument vector: a switch is an
// argument "/" + a known name in any letter case (also "-" or "--" + the name), and its value is the
// next argument, so a value may start with "/" and a value quoted in the shell stays one argument.
//
//   larkspur-workbook /C /D /SCHEME FHWA /S "/home/ana/site 12.lwb" /E volume /L 17 /EF /tmp/vol.csv
//
// Parse fills the record once at start-up; the batch run reads it and Apply puts the study switches
// into a study.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "study/ExportFields.h"
#include "study/RangeSelection.h"

namespace lwb {

class PreferencesData;
struct GenericDeviceSettings;
struct ProcessingSettings;
struct LAYOUT_DATA;

// One preset of the LAYOUT switch.
struct CommandLineLayout {
  const char* Name;
  int32_t Type;  // 1 volume, 2 classification pairs, 3 short/long
  uint8_t Lanes;
  uint8_t Hoses;
  uint8_t Median;
};
// The presets in the order the usage text lists them ("median" is accepted but not listed).
const std::vector<CommandLineLayout>& CommandLineLayouts();

class CommandLineParameters {
 public:
  CommandLineParameters();

  // Clears every flag, the port, the channels and the texts; the ranges and files stay until Parse.
  void Reset();
  // `args` is the program path followed by the arguments. A value that the run cannot use (SPEED
  // outside 0..255, an interval that is not offered) is kept in ErrorText(); the batch run then ends
  // with code 1 before it touches a unit or a file.
  void Parse(const std::vector<std::string>& args, const PreferencesData& preferences);
  // Finds the first switch `name` (any letter case) among the arguments; its value is the next
  // argument (none for help, D and CLEAR; for C only when the next argument is no switch).
  static bool FindSwitch(const std::vector<std::string>& args, const std::string& name, std::string& value);
  // Whether an argument is one of the known switches, and that switch's name in capitals.
  static bool IsSwitch(const std::string& arg, std::string* name = nullptr);
  // Puts the study switches into a study's records. False (with *error set) when the posted speed in
  // km/h does not fit its byte after the mph conversion.
  bool Apply(GenericDeviceSettings& settings, ProcessingSettings& processing, LAYOUT_DATA& layout,
             uint32_t dwellSpacingCm, std::string* error = nullptr) const;
  static std::string UsageText();
  const std::string& ErrorText() const { return errorText; }

  uint8_t spacingGiven = 0;
  int32_t spacing = 0;
  uint8_t measureGiven = 0;
  int32_t metric = 0;
  uint8_t channelsGiven = 0;
  std::array<int32_t, 4> channels{};
  uint8_t layoutGiven = 0;
  std::string layoutName;
  uint8_t dwellGiven = 0;
  std::string dwellText;
  uint8_t axlesGiven = 0;
  float axlesPerVehicle = 0.0f;
  uint8_t locationGiven = 0;
  std::string location;  // Windows-1252
  uint8_t commentsGiven = 0;
  std::string comments;  // Windows-1252
  uint8_t speedGiven = 0;
  int32_t postedSpeed = 0;
  std::array<uint8_t, 4> laneNameGiven{};
  std::array<std::string, 4> laneName;  // Windows-1252
  uint8_t batchMode = 0;
  uint8_t openGiven = 0;
  std::string openFile;
  uint8_t connectGiven = 0;
  int32_t port = 0;
  uint8_t downloadGiven = 0;
  uint8_t clearGiven = 0;
  uint8_t idGiven = 0;
  std::string newUnitId;  // Windows-1252
  uint8_t saveGiven = 0;
  std::string saveFile;
  uint8_t exportGiven = 0;
  uint8_t printGiven = 0;
  std::string schemeName;  // Windows-1252
  uint8_t helpGiven = 0;
  RangeSelection exportRange;
  RangeSelection printRange;
  FilenameSelection exportFiles;
  ExportFields exportFields;  // stays empty
  std::string errorText;      // the first value that was refused
};

}  // namespace lwb
