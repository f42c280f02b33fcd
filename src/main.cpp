/*
 * Creates the window system check, starts the Qt application, loads and shows the menu, then runs
 * the event loop.
 */
#include "platform/WindowSystemCheck.h"
#include "shell/frmMenu.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    auto windowSystemCheck = std::make_unique<platform::WindowSystemCheck>();
    QApplication app(argc, argv);
    // Destroyed once the application object exists.
    windowSystemCheck.reset();
    QApplication::setApplicationName(QStringLiteral("QEL"));

    frmMenu menu;
    menu.load();
    menu.show();
    return app.exec();
}
