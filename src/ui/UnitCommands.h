// Sending one unit request from the window and waiting for it, with the password prompt for a locked
// unit. No widget header here: the prompt is a small interface the window fills with its dialog and the
// tests with a script.
#pragma once

#include <string>

#include "device/CommEvents.h"
#include "device/CommandBlock.h"

namespace lwb {

class LWBBase;

// Asks the user for a unit password. `text` holds what the field shows when it opens (UTF-8) and what
// was typed when it closes; false when the user cancelled.
class UnitPasswordPrompt {
 public:
  virtual ~UnitPasswordPrompt() = default;
  virtual bool Ask(const std::string& note, const std::string& label, std::string& text) = 0;
};

// The note of the prompt for a unit that refused the saved password.
inline constexpr char kLockedUnitNote[] =
    "This unit requires password authentication and the default unit password set in \"Preferences\" "
    "failed.  Please enter the password for this unit.";

// Puts a typed password into the request block: trimmed of blanks, Windows-1252, at most 19 bytes.
void StorePassword(COMMAND_BLOCK& block, const std::string& typed);

// Raises one request byte and waits until the communication thread served it; the request's result.
// Nothing is sent while no unit is connected (the result is then 102, no reply). With `allowPrompt` a
// locked unit (121) makes the prompt ask for the password until the unit accepts one or the user
// cancels, and the request is sent once more; a unit that goes away meanwhile ends it with 102.
// The caller looks after the wait cursor (LWBBase::RunCommand raises it).
int RunUnitCommand(LWBBase& base, RequestByte& request, bool allowPrompt, UnitPasswordPrompt* prompt);

// ---- "Update Unit" that did not update the unit ----

// Caption of the progress panel once an upload that had begun failed.
inline constexpr char kFirmwareFailedCaption[] = "Firmware Update Failed";

// The upload never began (nothing was sent to the boot loader): the text of the "Update failed" box,
// saying in words why. `threadMessage` is the last firmware message of the thread, empty when none.
std::string FirmwareNotStartedText(int result, const std::string& threadMessage);

// The upload began and failed: the progress panel's status text. What went wrong (the thread's last
// message, or the result in words when it sent none) and what the user can do now: a unit left part
// way may be waiting in its boot loader without usable firmware; one that took every block did not
// start its new firmware.
std::string FirmwareFailedText(int result, const std::string& threadMessage, const UPLOAD_PROGRESS& progress);

}  // namespace lwb
