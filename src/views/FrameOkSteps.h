// The OK steps of the working frames, as plain functions over the application object: the main
// window's frame router calls them and tests call them without windows. The study setup is taken into
// the study, the preferences into the application, the device configuration and the simulator tables
// are sent to the unit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/CommandBlock.h"
#include "study/DeviceSettings.h"
#include "study/RoadLayout.h"

namespace lwb {

class ClassificationSchemeList;
class DeviceData;
class LWBBase;
class PreferencesData;
class StudySetupFrame;
namespace platform {
class UiServices;
}

// ---- study setup ----

// Takes a setup frame's records into the study: marks it modified when the setup, the processing
// settings or the road layout differ from the study's, copies them and the scheme index, gives the
// study the chosen scheme (-1: the scheme stored with the study), and marks it modified when the
// scheme changed. A scheme index that is no longer in the list is refused with a message and nothing
// is changed. Does not process the study.
bool ApplyStudySetup(DeviceData& study, const GenericDeviceSettings& setup, const ProcessingSettings& processing,
                     const LAYOUT_DATA& layout, int schemeIndex, const ClassificationSchemeList& schemes,
                     platform::UiServices& ui);
// The same with the frame's results (after its accepted ButtonSaveClick).
bool ApplyStudySetup(DeviceData& study, const StudySetupFrame& frame, const ClassificationSchemeList& schemes,
                     platform::UiServices& ui);

// ---- preferences ----

// Takes the preferences screen's saved copy into the application: the preferences, the saved unit
// password, the date formats, and the speed and gap bins of the opened and the downloaded study.
void ApplyPreferences(LWBBase& base, const PreferencesData& prefs);

// ---- unit requests ----

// Sends one request and waits for its result; `passwordPrompt`: a locked unit asks for the password
// and the request is sent once more (the main window's RequestUnitCommand).
using UnitRequest = std::function<int(RequestByte& request, bool passwordPrompt)>;
// Shows the password dialog with `note` and `label`; true with the text typed when it ends with OK.
using PasswordPrompt = std::function<bool(const std::string& note, const std::string& label, std::string* entered)>;

// ---- device configuration ----

// The entries of the device configuration's password choice: the first two for a unit whose passwords
// are off, the other four for one whose passwords are on.
enum class PasswordOption { LeaveDisabled, Enable, LeaveUnchanged, ChangeWorking, ChangeAdmin, Disable };
// The entry's text in the choice.
const char* PasswordOptionText(PasswordOption option);

// The dwell field's text corrected as Save does: no number counts as 30 (the text stays); below 1
// becomes "1", above 112 becomes "112". Returns the dwell to send.
int CorrectDwell(std::string& fieldText);

struct DeviceConfigurationInput {
  std::string unitId;         // as typed
  std::string dwellText;      // as typed
  bool dwellShown = false;    // the dwell field is offered for this unit
  bool passwordsShown = false;  // the password options are offered for this unit
  PasswordOption passwordOption = PasswordOption::LeaveUnchanged;  // the chosen entry
  std::string newWorkingPassword;
  std::string newAdminPassword;
};

struct DeviceConfigurationCallbacks {
  UnitRequest request;     // with or without the password prompt
  PasswordPrompt askPassword;
  platform::UiServices* ui = nullptr;  // messages and the Retry/Cancel question
};

struct DeviceConfigurationResult {
  std::string dwellText;  // the dwell field's text after Save
  // The password step: true when its requests all succeeded, false when one failed (it said which).
  bool passwordsDone = true;
  // A new password was left empty: nothing was sent and the frame stays open (it said why).
  bool refused = false;
  // The results of the unit-ID and the dwell write (0 also when the unit already had them, or when the
  // dwell is not offered).
  int unitIdResult = 0;
  int dwellResult = 0;
};

// The device configuration's Save: the chosen password change, the unit ID and the dwell are sent to
// the unit through `cb`. A password change stops at its first failed request and says which; the
// device information is read again after any password change. A cancelled password dialog changes
// no password and is no error. A unit ID or dwell that was not written is said, with the reason.
DeviceConfigurationResult ApplyDeviceConfiguration(LWBBase& base, const DeviceConfigurationInput& in,
                                                   const DeviceConfigurationCallbacks& cb);
// The message for a unit ID or dwell write that failed (results as the requests gave them; 0 written).
std::string UnitSettingsNotWrittenText(const std::string& unitId, int unitIdResult, int dwellResult);

// ---- simulator tables ----

// A grid's cell text by grid row and column as shown (row 1 and column 1 are the first data cells).
using CellReader = std::function<std::string(int row, int column)>;

struct TableCellError {
  std::string grid;  // "Patterns" or "Vehicles"
  int row = 0;
  int column = 0;
  std::string text;
};

// Reads the pattern grid (16 rows of 32 cells) and the vehicle grid (40 rows of 11 cells) into the
// study's simulator tables. Every cell must be a whole number from 0 to 255 (an empty cell is 0);
// otherwise nothing is changed and *error names the first bad cell.
bool ReadSimulatorTables(const CellReader& patterns, const CellReader& vehicles, DeviceData& study,
                         TableCellError* error);
std::string TableCellErrorText(const TableCellError& error);

// The simulator tables' Save: the grids into the configuration study and the write request. A bad
// cell is reported and nothing is sent; returns whether the tables were sent.
bool ApplySimulatorTables(LWBBase& base, const CellReader& patterns, const CellReader& vehicles,
                          const UnitRequest& request, platform::UiServices& ui);

}  // namespace lwb
