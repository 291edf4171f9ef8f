// What the OK of a working frame does, as plain functions without windows (see FrameOkSteps.h).
#include "views/FrameOkSteps.h"

#include <algorithm>
#include <charconv>

#include "device/LWBBase.h"
#include "device/ProtocolStatus.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/KMDateTime.h"
#include "study/KmxHelperFunctions.h"
#include "study/Preferences.h"
#include "views/PanelFrame.h"

namespace lwb {

namespace {

// The loaded scheme's ID, or 0 for a study without a loaded scheme; ApplyStudySetup compares it
// before and after SetScheme to decide whether the scheme changed.
uint32_t SchemeIdOf(const DeviceData& study) { return study.LoadedScheme ? study.LoadedScheme->SchemeId : 0; }

// Trimmed of blanks and as 8-bit text.
std::string UnitText(const std::string& utf8) { return platform::Utf8ToCp1252(TrimText(utf8)); }

// A whole number, or nothing.
bool ParseInt(const std::string& text, long long* value) {
  // Blanks around the number are allowed, so " 7 " reads as 7; empty or all-blank text is no
  // number.
  const std::string t = TrimText(text);
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // std::from_chars takes a leading minus but no plus, so one plus sign is stepped over here: "+5"
  // reads as 5, while "++5" still fails.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *value);
  // The whole trimmed text must be used and the value must fit a long long: "5x" stops early and a
  // twenty-digit number reports out of range, so both give false and *value is then not to be
  // used.
  return ec == std::errc() && end == last;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Study setup

bool ApplyStudySetup(DeviceData& study, const GenericDeviceSettings& setup, const ProcessingSettings& processing,
                     const LAYOUT_DATA& layout, int schemeIndex, const ClassificationSchemeList& schemes,
                     platform::UiServices& ui) {
  // The scheme entry is looked up before anything is changed, so a refused index leaves the study
  // exactly as it was.
  const ClassificationSchemeExtended* entry = nullptr;
  if (schemeIndex != -1) {
    entry = schemes.GetItem(schemeIndex);
    if (entry == nullptr) {
      // The list was reloaded while the frame was open: its choice points nowhere now.
      ui.ShowMessage("The chosen classification scheme is no longer in the scheme list.\n\n"
                     "Please choose the scheme again.",
                     "Scheme not found", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
      return false;
    }
  }
  // Compared before the copies below overwrite the study's records; this function only ever sets
  // Modified, never clears it, so an already modified study stays modified even when nothing
  // differs.
  if (study.Settings != setup || study.Processing != processing || !(study.Layout == layout)) study.Modified = 1;
  // Taken before SetScheme so that the ID of the scheme the study had can be compared afterwards.
  const uint32_t oldSchemeId = SchemeIdOf(study);
  study.Settings = setup;
  study.Processing = processing;
  study.Layout = layout;
  // The index is stored as given, including -1.
  study.SchemeListIndex = schemeIndex;
  if (entry == nullptr) {
    // The scheme stored with the study; a study that has none stays without.
    if (study.FileSchemeName[0] != '\0')
      study.SetScheme(&study.FileScheme, study.FileSchemeName);
    else
      study.SetScheme(nullptr, "");
  } else {
    study.SetScheme(&entry->Scheme, entry->GetName());
  }
  // Only IDs are compared, so switching between two schemes with the same ID does not mark the
  // study modified.
  if (SchemeIdOf(study) != oldSchemeId) study.Modified = 1;
  return true;
}

// Reads the frame's result getters and passes them on; nothing in the frame is changed.
bool ApplyStudySetup(DeviceData& study, const StudySetupFrame& frame, const ClassificationSchemeList& schemes,
                     platform::UiServices& ui) {
  return ApplyStudySetup(study, frame.SetupResult(), frame.ProcessingResult(), frame.LayoutResult(),
                         frame.SchemeIndexResult(), schemes, ui);
}

// ---------------------------------------------------------------------------------------------------
// Preferences

void ApplyPreferences(LWBBase& base, const PreferencesData& prefs) {
  // The record is copied whole; the steps below pass parts of it on to the command block, the date
  // formats, the log and both studies.
  base.preferences = prefs;
  // The unit password goes to the command block as 8-bit text, as does every text sent to the unit
  // in this file.
  base.CommandBlock().SetSavedPassword(platform::Utf8ToCp1252(prefs.DefaultUnitPassword));
  const bool dayFirst = prefs.DayFirstDates != 0;
  // Day-first order is set both for the program-wide date formats and for the log.
  DateFormats::SetDayFirst(dayFirst);
  base.SetLogDayFirst(dayFirst);
  // Only the opened-file study and the download study get the bins; the configuration study is not
  // touched.
  for (DeviceData* study : {&base.fileStudy, &base.downloadStudy}) {
    study->SpeedBinSettings = prefs.SpeedBinSet;
    study->GapBinSettings = prefs.GapBinSet;
  }
}

// ---------------------------------------------------------------------------------------------------
// Device configuration

int CorrectDwell(std::string& fieldText) {
  // Parses the field's current text each time it is called, so each check below sees any
  // correction made before it.
  auto read = [&fieldText] {
    long long v = 0;
    return ParseInt(fieldText, &v) ? v : 30;
  };
  // Examples: "0" becomes "1" and returns 1; "200" becomes "112" and returns 112; "abc" reads as
  // 30, stays as typed and returns 30; " 45 " returns 45 with its blanks kept.
  if (read() < 1) fieldText = "1";
  if (read() > 112) fieldText = "112";
  return static_cast<int>(read());
}

// Returns an empty string for a value outside the six entries.
const char* PasswordOptionText(PasswordOption option) {
  switch (option) {
    case PasswordOption::LeaveDisabled:
      return "Leave passwords disabled";
    case PasswordOption::Enable:
      return "Enable passwords";
    case PasswordOption::LeaveUnchanged:
      return "Leave passwords unchanged";
    case PasswordOption::ChangeWorking:
      return "Change working password";
    case PasswordOption::ChangeAdmin:
      return "Change admin password";
    case PasswordOption::Disable:
      return "Disable passwords";
  }
  return "";
}

namespace {

// Which check the first try sends: Working tries the working-password check and then the admin
// check, Admin goes to the admin check at once.
enum class PasswordCheck { Working, Admin };

// The password dialog until the unit accepts the current password or the user gives up; 0 when it
// was accepted.
int CheckCurrentPassword(LWBBase& base, const DeviceConfigurationCallbacks& cb, PasswordCheck check,
                         const std::string& note, const std::string& label) {
  COMMAND_BLOCK& block = base.CommandBlock();
  // The loop ends when there is no dialog or it is not ended with OK, when the unit accepts the
  // password, or when the Retry question is missing or answered otherwise; the last request result
  // is returned.
  int result = 1;  // leaving the dialog at once counts as failure
  for (;;) {
    std::string entered;
    if (!cb.askPassword || !cb.askPassword(note, label, &entered)) break;
    block.SetPassword(UnitText(entered));
    // For Admin the working check is skipped by presetting 1, which sends the admin check below.
    result = check == PasswordCheck::Working ? cb.request(block.checkWorkingPassword, false) : 1;
    if (result != 0) {
      // The typed text is set again before the admin check, so that check always sends what was
      // typed.
      block.SetPassword(UnitText(entered));
      result = cb.request(block.checkAdminPassword, false);
    }
    if (result == 0) break;
    // Without UiServices a wrong password ends the loop at once, as if Cancel were chosen.
    if (!cb.ui || cb.ui->ShowMessage("Incorrect password.\r\n\r\nTry again?", "Password failure",
                                     platform::MessageButtons::RetryCancel,
                                     platform::MessageIcon::Warning) != platform::MessageResult::Retry)
      break;
  }
  return result;
}

// One step of a password change; false (and says which) when the unit refused it.
bool PasswordStep(const DeviceConfigurationCallbacks& cb, RequestByte& request, bool prompt, const char* step) {
  // A step succeeds only on 0; any other value is shown as the unit status and the caller sends no
  // further step.
  const int result = cb.request(request, prompt);
  if (result == 0) return true;
  if (cb.ui)
    cb.ui->ShowMessage(std::string(step) + " failed (unit status " + std::to_string(result) +
                           ").\n\nThe password steps after it were not sent.",
                       "Password change failed", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return false;
}

// Says nothing when no UiServices was given.
void Refuse(const DeviceConfigurationCallbacks& cb, const char* text) {
  if (cb.ui) cb.ui->ShowMessage(text, "Password missing", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

}  // namespace

DeviceConfigurationResult ApplyDeviceConfiguration(LWBBase& base, const DeviceConfigurationInput& in,
                                                   const DeviceConfigurationCallbacks& cb) {
  DeviceConfigurationResult out;
  out.dwellText = in.dwellText;
  // The corrected dwell text is handed back in the result even when the dwell is not offered or
  // the save is refused.
  const int dwell = CorrectDwell(out.dwellText);
  COMMAND_BLOCK& block = base.CommandBlock();
  const std::string newWorking = UnitText(in.newWorkingPassword);
  const std::string newAdmin = UnitText(in.newAdminPassword);
  const PasswordOption option = in.passwordOption;
  using enum PasswordOption;

  // Without the password options no password request is sent and passwordsDone stays true.
  if (in.passwordsShown) {
    // A new password may not be empty: an empty admin password would switch the passwords off.
    if ((option == ChangeWorking || option == Enable) && newWorking.empty()) {
      Refuse(cb, "Please enter the new working password.");
      out.refused = true;
      return out;
    }
    if ((option == ChangeAdmin || option == Enable) && newAdmin.empty()) {
      Refuse(cb, "Please enter the new admin password.");
      out.refused = true;
      return out;
    }
    bool changed = true;
    if (option == ChangeWorking) {
      // savedPasswordValid is 0 only while the current password is checked and is set back to 1
      // whatever the check gave.
      block.savedPasswordValid.store(0);
      const int check = CheckCurrentPassword(
          base, cb, PasswordCheck::Working,
          "The current working password or the administrator password is required to save these settings.  You "
          "may enter either one below.",
          "Password:");
      block.savedPasswordValid.store(1);
      // A failed or cancelled check leaves passwordsDone true; only a refused set request makes it
      // false.
      if (check == 0) {
        block.SetPassword(newWorking);
        out.passwordsDone = PasswordStep(cb, block.setWorkingPassword, true, "Setting the working password");
      }
    } else if (option == ChangeAdmin) {
      const int check = CheckCurrentPassword(
          base, cb, PasswordCheck::Admin,
          "The current administrator password is required before it is changed to the new password.",
          "Admin Password:");
      if (check == 0) {
        block.SetPassword(newAdmin);
        out.passwordsDone = PasswordStep(cb, block.setAdminPassword, false, "Setting the admin password");
      }
    } else if (option == Disable) {
      const int check = CheckCurrentPassword(base, cb, PasswordCheck::Admin,
                                             "The administrator password is required to disble passwords.",
                                             "Admin Password:");
      if (check == 0) {
        block.SetPassword("");
        out.passwordsDone = PasswordStep(cb, block.setAdminPassword, false, "Disabling the passwords");
      }
    } else if (option == Enable) {
      // Enabling needs no current password: the admin password is set, then checked with the
      // prompt allowed, and only then is the working password set; && stops at the first refused
      // step.
      block.SetPassword(newAdmin);
      out.passwordsDone = PasswordStep(cb, block.setAdminPassword, false, "Setting the admin password") &&
                          PasswordStep(cb, block.checkAdminPassword, true, "Checking the admin password");
      if (out.passwordsDone) {
        block.SetPassword(newWorking);
        out.passwordsDone = PasswordStep(cb, block.setWorkingPassword, true, "Setting the working password");
      }
    } else {
      // LeaveDisabled and LeaveUnchanged send nothing and skip the refresh below.
      changed = false;
    }
    if (changed) {
      // The device panel shows the new password state.
      block.SetPassword("");
      cb.request(block.refreshDeviceInfo, true);
    }
  }

  // The unit ID, then the dwell; the thread skips what the unit already has.
  DeviceData& config = base.configStudy;
  const std::string id = UnitText(in.unitId);
  // The buffer is zero-filled first and at most its size minus one bytes are copied, so the ID
  // always ends in a zero byte and a longer ID is cut short.
  std::fill(std::begin(config.Header.UnitId), std::end(config.Header.UnitId), '\0');
  std::copy_n(id.data(), std::min<size_t>(id.size(), sizeof config.Header.UnitId - 1), config.Header.UnitId);
  // The unit-ID request is sent on every save that was not refused, also when only passwords
  // changed.
  out.unitIdResult = cb.request(block.writeUnitId, true);
  if (in.dwellShown) {
    // The narrowing is exact because CorrectDwell keeps any parsed value within 1 to 112, and an
    // unparsed field gives 30.
    config.Status.UnitDwell = static_cast<uint8_t>(dwell);
    out.dwellResult = cb.request(block.writeDwells, true);
  }
  // One message covers both writes; a dwell that is not offered keeps dwellResult at 0.
  if ((out.unitIdResult != 0 || out.dwellResult != 0) && cb.ui)
    cb.ui->ShowMessage(UnitSettingsNotWrittenText(TrimText(in.unitId), out.unitIdResult, out.dwellResult),
                       "Unit settings not written", platform::MessageButtons::Ok,
                       platform::MessageIcon::Warning);
  return out;
}

// Example: unitIdResult 0 and dwellResult kStatusNoReply give only the dwell line, a blank line,
// and the advice to connect the unit again.
std::string UnitSettingsNotWrittenText(const std::string& unitId, int unitIdResult, int dwellResult) {
  std::string text;
  if (unitIdResult != 0)
    text += "The unit ID" + (unitId.empty() ? std::string() : " \"" + unitId + "\"") +
            " was not written to the unit: " + ProtocolStatusText(unitIdResult) + ".\n";
  if (dwellResult != 0)
    text += "The dwell was not written to the unit: " + ProtocolStatusText(dwellResult) + ".\n";
  // The advice follows the unit ID's failure when there is one, else the dwell's.
  const int first = unitIdResult != 0 ? unitIdResult : dwellResult;
  text += "\n";
  if (first == kStatusLocked)
    text += "Save the configuration again and enter the unit's working password when asked.";
  else if (first == kStatusNoReply || first == kStatusShortWrite)
    text += "Connect the unit again and save the configuration once more.";
  else
    text += "Save the configuration again.";
  return text;
}

// ---------------------------------------------------------------------------------------------------
// Simulator tables

bool ReadSimulatorTables(const CellReader& patterns, const CellReader& vehicles, DeviceData& study,
                         TableCellError* error) {
  // Local tables are filled first and copied into the study only when both grids read, so a bad
  // cell leaves the study's tables as they were.
  uint8_t patternTable[DeviceData::kGeneratorPatterns][DeviceData::kGeneratorPatternSize];
  uint8_t vehicleTable[DeviceData::kGeneratorVehicles][DeviceData::kGeneratorVehicleSize];
  // Rows and columns run from 1 as the reader counts them; cell (r, c) lands at flat index
  // (r-1)*columns + (c-1), so row 2 column 1 of a 32-column grid goes to index 32.
  auto readGrid = [error](const CellReader& cells, const char* grid, int rows, int columns, uint8_t* out) {
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        // A missing reader reads every cell as empty, which fills the grid with zeros.
        const std::string text = cells ? cells(r, c) : std::string();
        long long v = 0;
        const bool empty = TrimText(text).empty();
        // Negative numbers and values above 255 are refused like text; the first bad cell is
        // reported and reading stops there.
        if (!empty && (!ParseInt(text, &v) || v < 0 || v > 255)) {
          if (error) *error = TableCellError{grid, r, c, text};
          return false;
        }
        out[(r - 1) * columns + (c - 1)] = static_cast<uint8_t>(empty ? 0 : v);
      }
    return true;
  };
  // The vehicle grid is read only after the pattern grid passed.
  if (!readGrid(patterns, "Patterns", DeviceData::kGeneratorPatterns, DeviceData::kGeneratorPatternSize,
                &patternTable[0][0]) ||
      !readGrid(vehicles, "Vehicles", DeviceData::kGeneratorVehicles, DeviceData::kGeneratorVehicleSize,
                &vehicleTable[0][0]))
    return false;
  // sizeof gives the element count because the tables hold uint8_t.
  std::copy_n(&patternTable[0][0], sizeof patternTable, &study.GeneratorPatternTable[0][0]);
  std::copy_n(&vehicleTable[0][0], sizeof vehicleTable, &study.GeneratorVehicleTable[0][0]);
  return true;
}

// Row and column are shown as the grid counts them, from 1.
std::string TableCellErrorText(const TableCellError& error) {
  return "The cell in row " + std::to_string(error.row) + ", column " + std::to_string(error.column) + " of the " +
         error.grid + " grid holds \"" + error.text + "\", which is not a whole number from 0 to 255.\n\n" +
         "Nothing was sent to the unit.";
}

bool ApplySimulatorTables(LWBBase& base, const CellReader& patterns, const CellReader& vehicles,
                          const UnitRequest& request, platform::UiServices& ui) {
  TableCellError error;
  // The tables are written into the configuration study before the request is sent.
  if (!ReadSimulatorTables(patterns, vehicles, base.configStudy, &error)) {
    ui.ShowMessage(TableCellErrorText(error), "Invalid table value", platform::MessageButtons::Ok,
                   platform::MessageIcon::Warning);
    return false;
  }
  // The request's result is not checked: true means the request was made.
  request(base.CommandBlock().writeTables, true);
  return true;
}

}  // namespace lwb
