// What the statistics frame and the preferences screen ask of the main window (the data overview asks
// nothing: the window answers its buttons itself). The main window implements it; the frames never see
// the window itself.
#pragma once

#include <string>

namespace lwb {

class DeviceData;

// The panels of the main window's status bar.
enum StatusPanel : int {
  kStatusPort = 0,    // the port's state
  kStatusDevice = 1,  // the device and processing state
  kStatusUpdate = 2,  // the program update's state
  kStatusPanelCount = 3,
};

class OverviewHost {
 public:
  virtual ~OverviewHost() = default;
  // A StatusPanel's text.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // Sizes and shows the data overview of the study (after it was processed again).
  virtual void ShowDataOverview(DeviceData* study) = 0;
  // Opens the timestamp list on the study and shows its panel.
  virtual void OpenTimestampList(DeviceData* study) = 0;
  // The interactive "Check For Updates" command.
  virtual void CheckForUpdates() = 0;
};

}  // namespace lwb
