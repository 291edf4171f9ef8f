// The scale the views draw their design sizes at. Design sizes are Qt's device-independent pixels:
// where Qt scales the window to the screen (its device pixel ratio), the scale is 1. Where Qt does not
// cover the screen's density (scaling turned off, or a ratio rounded down), the screen's logical
// density over 96 makes up the rest; a ratio rounded up is never shrunk again (the scale is at least 1).
// The main window fixes the scale before it builds anything, once; it never changes afterwards, so
// every form and frame is built and painted at the same scale.
#pragma once

namespace lwb {

extern float ScreenScale;

// Sets `ScreenScale` from the primary screen the first time it is called; later calls keep that value.
void FixScreenScale();

// The scale for a screen whose logical density is `logicalDpi` (what Qt reports after its own scaling).
float ScreenScaleFor(double logicalDpi);

// A design size in pixels at the current scale, rounded to the nearest pixel.
int Scaled(double designPixels);

}  // namespace lwb
