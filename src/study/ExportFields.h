// The header texts of one export run: what the range dialog collects in export mode (station and ID
// numbers, city, county, location, the direction texts) and the PRN and Geocounts writers print in
// their headers. The desktop's export command owns one for the length of the command; the batch run
// passes one with every text empty.
#pragma once

#include <array>
#include <string>

namespace lwb {

// Texts are UTF-8 as the dialog's edit boxes give them; writers convert them to Windows-1252 where they
// write them into a file.
struct ExportFields {
  std::string StationNumber;
  std::string IdNumber;
  std::string City;
  std::string County;
  std::string Location;
  // The range dialog fills the first two (primary and secondary direction); the others stay empty.
  std::array<std::string, 4> DirectionText;
};

}  // namespace lwb
