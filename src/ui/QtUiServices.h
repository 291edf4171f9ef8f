// The user-interface services for the desktop program: Qt message boxes with the program's captions and
// texts, the hourglass as the wait cursor, and event pumping during long work.
#pragma once

#include <functional>

#include "platform/UiServices.h"

class QWidget;

namespace lwb {

class QtUiServices : public platform::UiServices {
 public:
  // Message boxes are parented to `parent` (may be null).
  explicit QtUiServices(QWidget* parent = nullptr) : parent_(parent) {}
  ~QtUiServices() override;

  platform::MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                      platform::MessageButtons buttons = platform::MessageButtons::Ok,
                                      platform::MessageIcon icon = platform::MessageIcon::None) override;
  // Calls nest: the normal cursor comes back after as many "off" as there were "on".
  void SetWaitCursor(bool on) override;
  // Handles pending window events and then runs whatever else must run on the main thread (the calls the
  // communication thread queued).
  void ProcessMessages() override;

  void SetParent(QWidget* parent) { parent_ = parent; }
  // Work to run on every pump after the window events (the main-thread call queue's drain).
  void SetExtraPump(std::function<void()> pump) { extraPump_ = std::move(pump); }
  int WaitCursorDepth() const { return waitDepth_; }

 private:
  QWidget* parent_;
  int waitDepth_ = 0;
  std::function<void()> extraPump_;
};

}  // namespace lwb
