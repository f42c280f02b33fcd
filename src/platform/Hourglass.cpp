// qel: gui
#include "platform/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

namespace {
int g_depth = 0;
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
