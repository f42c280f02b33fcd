// qel: gui
#pragma once

namespace platform {

class Beep
{
public:
    static void beep();

    static void setRecording(bool on);
    static int count();
    static void resetCount();
};

} // namespace platform
