// The main window's pixels per inch divided by 96, set at its first show. Views multiply their design
// sizes by it (times the device pixel ratio where they render images in device pixels).
#pragma once

namespace lwb {

extern float ScreenScale;

// A design size in pixels at the current scale, rounded to the nearest pixel.
int Scaled(double designPixels);

}  // namespace lwb
