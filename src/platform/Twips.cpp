// qel: gui
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

namespace {
// The primary screen's logical dots per inch. With no primary screen, or a reading that is not
// positive, it falls back to 96, where 15 twips make one pixel.
double dpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double d = screen ? screen->logicalDotsPerInch() : 96.0;
    return d > 0 ? d : 96.0;
}
} // namespace

int twips(int value)
{
    // Rounds to the nearest pixel. At 96 dpi, 6015 twips give 6015 * 96 / 1440 = 401 pixels.
    return int(std::lround(value * dpi() / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

int pixelsToTwips(int pixels)
{
    // This is the inverse of twips(), rounded again, so a round trip can differ by a few twips.
    return int(std::lround(pixels * 1440.0 / dpi()));
}

} // namespace platform
