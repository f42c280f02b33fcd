#pragma once

namespace platform {

// Ending the program at once, as the main window's Exit does: no window's unload step runs.
class Program
{
public:
    static void end();

    static void setRecording(bool on);
    static int endRequests();
    static void resetEndRequests();
};

} // namespace platform
