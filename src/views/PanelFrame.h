// What the main window's frame router asks of the frames it shows in its floating panels.
#pragma once

#include <string>

#include "study/DeviceSettings.h"
#include "study/RoadLayout.h"

namespace lwb {

class ClassificationScheme;
class DeviceData;
class PreferencesData;

// A frame whose Save/Continue and Cancel buttons end in the router.
class PanelFrame {
 public:
  virtual ~PanelFrame() = default;
  // Stores the screen's edits in the frame's own records. Returns whether they are accepted; on a
  // refusal the frame has already said why, stays open, and the router stops.
  virtual bool ButtonSaveClick() = 0;
  // The frame's own undo on Cancel (most frames have none).
  virtual void ButtonCancelClick() {}
};

// The two study setup frames (two channels and four channels).
class StudySetupFrame : public PanelFrame {
 public:
  // Copies the inputs into the frame's working records and fills every control. fileSchemeName is
  // the 8-bit name of the scheme stored in the data file, fileScheme that scheme or null; schemeIndex
  // is an index into the application's scheme list or -1 (the stored scheme); minSpacingCm is the
  // preference "DwellCalcSpacing".
  virtual void LoadSetup(DeviceData* study, const LAYOUT_DATA* layout, const std::string& fileSchemeName,
                         const ClassificationScheme* fileScheme, int schemeIndex, int minSpacingCm,
                         const GenericDeviceSettings* setup, const ProcessingSettings* processing) = 0;
  // The frame's records after an accepted ButtonSaveClick.
  virtual const GenericDeviceSettings& SetupResult() const = 0;
  virtual const ProcessingSettings& ProcessingResult() const = 0;
  virtual const LAYOUT_DATA& LayoutResult() const = 0;
  virtual int SchemeIndexResult() const = 0;
};

// The preferences screen: filled from the registry, saved into its own copy.
class PreferencesFrame : public PanelFrame {
 public:
  // Reads a fresh copy of the preferences from the registry and fills every control.
  virtual void LoadPreferences() = 0;
  // The frame's copy, as saved by an accepted ButtonSaveClick.
  virtual const PreferencesData& Preferences() const = 0;
};

}  // namespace lwb
