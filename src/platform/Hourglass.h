// qel: gui
#pragma once

namespace platform {

// The busy pointer over every window while a database or file wait is under way. Scoped, so a
// failure that leaves the handler early still gives the pointer back.
class Hourglass
{
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;

    // Whether the busy pointer is showing now; tests look at it from inside a seam's answer.
    static bool showing();
};

} // namespace platform
