#include "shell/frmMenu.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL"));

    frmMenu menu;
    menu.load();
    menu.show();
    return app.exec();
}
