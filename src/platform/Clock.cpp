/*
 * Returns the fixed time once one is set, otherwise the system clock; reset clears the fixed time.
 */
#include "platform/Clock.h"

namespace platform {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &when)
{
    g_fixed = when;
}

void Clock::reset()
{
    g_fixed = QDateTime();
}

} // namespace platform
