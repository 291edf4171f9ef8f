// What non-widget code asks of the user interface: message boxes, the wait cursor, pumping events.
// The Qt implementation lives in the ui library; batch runs and tests use RecordingUiServices.
#pragma once

#include <string>
#include <vector>

namespace lwb::platform {

// YesNoKeep: Yes and No with No as the default button, for questions whose Yes throws work away.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoKeep };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageResult { Ok, Cancel, Yes, No, Retry };

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Shows a modal message box (texts in UTF-8) and returns the button pressed.
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons = MessageButtons::Ok,
                                    MessageIcon icon = MessageIcon::None) = 0;
  // Shows or hides the wait (hourglass) cursor.
  virtual void SetWaitCursor(bool on) = 0;
  // Lets the interface handle pending events during long work.
  virtual void ProcessMessages() = 0;
};

// Shows nothing; records what would have been shown and answers with a preset result.
class RecordingUiServices : public UiServices {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
  };
  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                            MessageIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    return answer;
  }
  void SetWaitCursor(bool on) override {
    waitCursor = on;
    ++waitCursorChanges;
  }
  void ProcessMessages() override { ++pumps; }

  std::vector<Message> messages;
  MessageResult answer = MessageResult::Ok;
  bool waitCursor = false;
  int waitCursorChanges = 0;
  int pumps = 0;
};

}  // namespace lwb::platform
