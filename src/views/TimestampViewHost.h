// What the timestamp views ask of the main window that shows them.
#pragma once

namespace lwb {

class TimestampViewHost {
 public:
  virtual ~TimestampViewHost() = default;
  // The graphical view's "Close" button: the main window closes the view and hides its panel.
  virtual void FrameTimestampGraphical1ButtonCloseClick() = 0;
};

}  // namespace lwb
