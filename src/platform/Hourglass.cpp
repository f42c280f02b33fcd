// qel: gui
#include "platform/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>
#include <atomic>

namespace platform {

namespace {
// Atomic, so that a test can watch it from another thread while the window waits.
std::atomic<int> g_depth = 0;
} // namespace

Hourglass::Hourglass()
{
    ++g_depth;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

Hourglass::~Hourglass()
{
    --g_depth;
    QGuiApplication::restoreOverrideCursor();
}

bool Hourglass::showing()
{
    return g_depth > 0;
}

} // namespace platform
