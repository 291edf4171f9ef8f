// The program's own picture: a larkspur spike over a road with two count hoses. Window icon, the
// client area's background picture, and (as an SVG of the same design) the desktop icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace lwb {

// The picture at `size` x `size` pixels (null for a size below 1).
QPixmap ProgramPicture(int size);
// The window icon at the usual sizes.
QIcon ProgramIcon();

}  // namespace lwb
