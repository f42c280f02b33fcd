// qel: gui
#include "data/SendKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void SendKeysViaShell(const QString &keys)
{
    if (keys.compare(QLatin1String("{tab}"), Qt::CaseInsensitive) != 0)
        return;
    // Queued, so that the key handler that asked for it has returned and the control has
    // finished with the key it was given before the Tab arrives.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            QWidget *target = QApplication::focusWidget();
            if (!target)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(target, &press);
            if (QWidget *now = QApplication::focusWidget()) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                QApplication::sendEvent(now, &release);
            }
        },
        Qt::QueuedConnection);
}
