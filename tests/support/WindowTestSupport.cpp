// qel: gui
#include "support/WindowTestSupport.h"

#include "platform/Form.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

bool openWindow(platform::Form *window)
{
    window->load();
    window->show();
    return QTest::qWaitForWindowActive(window);
}

bool giveFocus(QWidget *control)
{
    control->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return control->hasFocus(); });
}

bool enterTo(QWidget *from, QWidget *next)
{
    QTest::keyClick(from, Qt::Key_Return);
    return QTest::qWaitFor([&] { return next->hasFocus(); });
}

void wheelOver(QWidget *control, int notches)
{
    const QPoint middle = control->rect().center();
    QWidget *under = control->childAt(middle);
    if (!under)
        under = control;
    const QPointF at = under->mapFrom(control, middle);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
}

bool openList(QComboBox *combo, const QString &how)
{
    if (how == QLatin1String("mouse")) {
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    } else {
        combo->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([combo] { return combo->hasFocus(); }))
            return false;
        if (how == QLatin1String("F4"))
            QTest::keyClick(combo, Qt::Key_F4);
        else
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    }
    return QTest::qWaitFor([combo] { return combo->view()->isVisible(); });
}

bool pickFromList(QComboBox *combo, int row, bool byMouse)
{
    QAbstractItemView *list = combo->view();
    if (byMouse) {
        // A release soon after the list opened is taken for the end of the click that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    } else {
        for (int i = 0; i <= combo->count() && list->currentIndex().row() != row; ++i)
            QTest::keyClick(list, row > list->currentIndex().row() ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    return QTest::qWaitFor([list] { return !list->isVisible(); });
}

QColor shownBackground(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

void queueClick(QWidget *button)
{
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void queueCloseBox(QWidget *window)
{
    // To the window system's window, as the close box's request arrives.
    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
}

PaintWatch::PaintWatch(QWidget *widget, std::function<void()> painted)
    : m_painted(std::move(painted))
{
    widget->installEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        m_painted();
    return false;
}

} // namespace testsupport
