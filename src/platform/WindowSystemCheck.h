#pragma once

#include <QtGlobal>

namespace platform {

// While it lives (around the construction of the application object), a window system that cannot
// be reached ends the program with a plain message on standard error and exit status 1, in place
// of the toolkit's own text and an abort: most often a DISPLAY left over from an earlier session,
// or ssh without X forwarding. Every other message goes where it went before.
class WindowSystemCheck
{
public:
    WindowSystemCheck();
    ~WindowSystemCheck();
    WindowSystemCheck(const WindowSystemCheck &) = delete;
    WindowSystemCheck &operator=(const WindowSystemCheck &) = delete;

private:
    QtMessageHandler m_previous;
};

} // namespace platform
