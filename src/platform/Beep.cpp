// qel: gui
#include "platform/Beep.h"

#include <QApplication>

namespace platform {

namespace {
bool g_recording = false;
int g_count = 0;
} // namespace

void Beep::beep()
{
    // Counted even while recording, so a test can check how many beeps a step made with no sound.
    ++g_count;
    if (!g_recording)
        QApplication::beep();
}

void Beep::setRecording(bool on)
{
    g_recording = on;
}

int Beep::count()
{
    return g_count;
}

void Beep::resetCount()
{
    g_count = 0;
}

} // namespace platform
