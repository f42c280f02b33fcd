// qel: gui
#pragma once

#include <QRect>

namespace platform {

// Window layouts are given in twips: 1440 to the inch, 15 to the pixel on a 96-dpi screen.
int twips(int value);
QRect twipsRect(int left, int top, int width, int height);
int pixelsToTwips(int pixels);

} // namespace platform
