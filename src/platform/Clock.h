#pragma once

#include <QDate>
#include <QDateTime>

namespace platform {

// The program's only source of today's date and the time. Tests fix it.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setFixed(const QDateTime &when);
    static void reset();
};

} // namespace platform
