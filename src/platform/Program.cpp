/*
 * Ends the program by leaving the Qt event loop with code 0; while recording, a request is only
 * counted, so tests can read endRequests and the program keeps running.
 */
#include "platform/Program.h"

#include <QCoreApplication>

namespace platform {

namespace {
bool g_recording = false;
int g_endRequests = 0;
} // namespace

void Program::end()
{
    ++g_endRequests;
    if (!g_recording)
        QCoreApplication::exit(0);
}

void Program::setRecording(bool on)
{
    g_recording = on;
}

int Program::endRequests()
{
    return g_endRequests;
}

void Program::resetEndRequests()
{
    g_endRequests = 0;
}

} // namespace platform
