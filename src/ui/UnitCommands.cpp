#include "ui/UnitCommands.h"

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/ProtocolStatus.h"
#include "platform/Text.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

// A request raised while no unit answers would wait for a thread that never serves it.
int Send(LWBBase& base, RequestByte& request) {
  TCommThread* thread = base.CommThread();
  if (thread == nullptr || !thread->Connected()) return kStatusNoReply;
  return base.RunCommand(request);
}

}  // namespace

void StorePassword(COMMAND_BLOCK& block, const std::string& typed) {
  block.SetPassword(platform::Utf8ToCp1252(TrimText(typed)));
}

int RunUnitCommand(LWBBase& base, RequestByte& request, bool allowPrompt, UnitPasswordPrompt* prompt) {
  int result = Send(base, request);
  if (!allowPrompt || result != kStatusLocked || prompt == nullptr) return result;
  COMMAND_BLOCK& block = base.CommandBlock();
  std::string typed;
  while (prompt->Ask(kLockedUnitNote, "Password:", typed)) {
    StorePassword(block, typed);
    const int check = Send(base, block.checkWorkingPassword);
    typed.clear();
    if (check == kStatusOk) {
      // The saved password failed on this unit: it is not offered again.
      block.savedPasswordValid.store(0, std::memory_order_release);
      break;
    }
    if (check == kStatusNoReply) return kStatusNoReply;  // the unit went away: nothing to send again
  }
  return Send(base, request);
}

}  // namespace lwb
