/*
 * Sends one request byte through LWBBase and words the results of a firmware update. Send refuses
 * while no thread is connected. RunUnitCommand adds a password loop for a locked unit, which
 * stores each typed password, checks it with the block's own request and then sends the original
 * request once more. The two text builders turn an update result plus the thread's last message
 * into the texts the window shows, choosing their fallbacks in opposite orders.
 */
#include "ui/UnitCommands.h"

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/ProtocolStatus.h"
#include "device/TransferChecks.h"
#include "platform/Text.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

// A request raised while no unit answers would wait for a thread that never serves it.
int Send(LWBBase& base, RequestByte& request) {
  TCommThread* thread = base.CommThread();
  // A missing thread and a disconnected one both give kStatusNoReply without touching the request.
  if (thread == nullptr || !thread->Connected()) return kStatusNoReply;
  return base.RunCommand(request);
}

}  // namespace

void StorePassword(COMMAND_BLOCK& block, const std::string& typed) {
  block.SetPassword(platform::Utf8ToCp1252(TrimText(typed)));
}

int RunUnitCommand(LWBBase& base, RequestByte& request, bool allowPrompt, UnitPasswordPrompt* prompt) {
  int result = Send(base, request);
  // The prompt loop runs only for kStatusLocked when prompting is allowed and a prompt is given;
  // every other case returns the first result.
  if (!allowPrompt || result != kStatusLocked || prompt == nullptr) return result;
  COMMAND_BLOCK& block = base.CommandBlock();
  std::string typed;
  while (prompt->Ask(kLockedUnitNote, "Password:", typed)) {
    StorePassword(block, typed);
    const int check = Send(base, block.checkWorkingPassword);
    // Cleared after each try so the field opens empty on the next prompt instead of showing the
    // rejected password.
    typed.clear();
    if (check == kStatusOk) {
      // The saved password failed on this unit: it is not offered again.
      block.savedPasswordValid.store(0, std::memory_order_release);
      break;
    }
    if (check == kStatusNoReply) return kStatusNoReply;  // the unit went away: nothing to send again
  }
  // Reached after an accepted password or a cancelled prompt; after a cancel the request goes
  // again without a new password, and its result is whatever the unit answers.
  return Send(base, request);
}

namespace {

// What a result of the update request means, in words; empty for one without its own words.
std::string FirmwareResultWords(int result) {
  switch (result) {
    case kStatusNoReply:
    case kUploadNoProtocol:
      return "The unit is no longer connected (it does not answer).";
    case kStatusLocked:
      return "The unit is locked by a password, and no password it accepts was given.";
    case kUploadNotAllowed:
      return "This unit does not take firmware updates.";
    case kUploadNoFile:
      return "There is no firmware file for this unit in the program's firmware folder.";
    case kUploadTerminatedWriting:
    case kUploadTerminatedChecking:
    case kUploadTerminatedRunning:
      return "The connection was ended during the update.";
    default:
      return {};
  }
}

}  // namespace

std::string FirmwareNotStartedText(int result, const std::string& threadMessage) {
  // The result's own words come first and the thread's message only when the result has none.
  // Example: kUploadNoFile always gives the firmware-folder text.
  std::string why = FirmwareResultWords(result);
  if (why.empty()) why = threadMessage;
  if (why.empty()) why = "The unit did not take the update.";
  return "The unit's firmware was not updated (error " + std::to_string(result) +
         "): nothing was sent to it.\n\n" + why;
}

std::string FirmwareFailedText(int result, const std::string& threadMessage, const UPLOAD_PROGRESS& progress) {
  // The order is the reverse of FirmwareNotStartedText: the thread's message wins, and the
  // result's words are used only when it sent none.
  std::string what = threadMessage;
  if (what.empty()) what = FirmwareResultWords(result);
  if (what.empty()) what = "The update failed (error " + std::to_string(result) + ").";
  // A progress with zero blocks never counts as all written, so it gets the boot-loader advice.
  const bool allWritten = progress.blocks > 0 && progress.blocksDone >= progress.blocks;
  if (allWritten)
    return what +
           "\n\nThe new firmware was written, but the unit did not start it. Switch the unit off and on "
           "again, then connect to it again.";
  return what +
         "\n\nThe unit may now be waiting in its boot loader with no usable firmware. Connect to it "
         "again and choose \"Update Unit\" once more; if it is not found, or answers only in its boot "
         "loader, switch it off and on again first.";
}

}  // namespace lwb
