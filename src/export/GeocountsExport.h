// The Geocounts export: one line-oriented text file in which every line begins with a two-letter key or,
// for data, with "T;" (binned axle counts per lane and interval) or "V;" (single vehicles with speed,
// class and axle spacings). The first entry of the export range decides which: the vehicle list gives
// the vehicle file, anything else the binned file.
//
// Every line ends with CR LF; no line is empty and none ends in white space (texts from the study are
// trimmed, control characters inside them become blanks).
#pragma once

#include <cstdint>
#include <string>

namespace lwb {

class CustomReportsForm;
class DeviceData;
class ExportFile;
class FilenameSelection;
class RangeSelection;
struct ExportFields;

class GeocountsExport {
 public:
  static constexpr int kWritten = 0;
  static constexpr int kNotAllowed = 1;  // no lane selected, or an interval Geocounts does not take
  static constexpr int kNoFile = -1;
  static constexpr int kNoData = 2;  // the range holds no interval with data

  RangeSelection* Range = nullptr;
  DeviceData* Study = nullptr;
  const ExportFields* Texts = nullptr;
  FilenameSelection* Files = nullptr;
  ExportFile* File = nullptr;
  CustomReportsForm* CustomReports = nullptr;
  std::string VendorKey;    // the "GK" line's key
  std::string VersionText;  // the program's version text

  // The binned file of the lanes in the mask (bits 0..3); data type 16 writes the vehicle file.
  int WriteGeocountsBinned(int32_t dataType, int32_t laneMask);
  int WriteGeocountsVehicles();

  // The direction code of a lane name: 1 north .. 8 north-west, 9 a north-south total, 0 another
  // total, 255 a name not recognised.
  static int DirectionCode(const std::string& laneName);
  // A length in centimetres as the files give it: metres, or feet of whole inches; "%.3f".
  static std::string Length(long centimetres, bool metric);

 private:
  void Line(const std::string& text);
  void Preamble();
};

}  // namespace lwb
