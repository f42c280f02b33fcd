// qel: gui
#include "support/WindowTestSupport.h"

#include "platform/Form.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

bool openWindow(platform::Form *window)
{
    // load() runs before show(), so the window shows already filled.
    window->load();
    window->show();
    // False when the window does not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(window);
}

bool giveFocus(QWidget *control)
{
    // Mouse focus reason, so a control that selects its text only when Tab brings the focus leaves
    // it as a click would.
    control->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return control->hasFocus(); });
}

bool enterTo(QWidget *from, QWidget *next)
{
    // This only sends Return; the window must turn it into the Tab that moves the focus, or the
    // wait times out and gives false.
    QTest::keyClick(from, Qt::Key_Return);
    return QTest::qWaitFor([&] { return next->hasFocus(); });
}

void wheelOver(QWidget *control, int notches)
{
    const QPoint middle = control->rect().center();
    // childAt gives the innermost widget under the middle, such as the viewport of a scrolling
    // control.
    QWidget *under = control->childAt(middle);
    if (!under)
        under = control;
    const QPointF at = under->mapFrom(control, middle);
    // One notch is 120 eighths of a degree, negative for down: 2 notches give an angle delta of
    // -240.
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify is called directly because sendEvent would clear the spontaneous flag, and only a
    // spontaneous wheel event moves the focus to a widget that takes it by the wheel.
    QApplication::instance()->notify(under, &wheel);
}

bool openList(QComboBox *combo, const QString &how)
{
    if (how == QLatin1String("mouse")) {
        // The point sits 6 pixels inside the right edge on the middle line, where the arrow is:
        // for a 120 by 24 box, (114, 12).
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    } else {
        combo->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([combo] { return combo->hasFocus(); }))
            return false;
        // Any word other than "mouse" or "F4" is taken as Alt+Down.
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
        // At most count+1 presses, so a row that cannot be reached ends the loop; the direction is
        // chosen again at each press, and row 2 from row 0 takes two Downs.
        for (int i = 0; i <= combo->count() && list->currentIndex().row() != row; ++i)
            QTest::keyClick(list, row > list->currentIndex().row() ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    return QTest::qWaitFor([list] { return !list->isVisible(); });
}

namespace {
QPoint pointIn(const QWidget *control, QPoint at)
{
    // A null point means none was given, so (0, 0) cannot be asked for and gives the middle
    // instead.
    return at.isNull() ? control->rect().center() : at;
}

// A click through the control's window, as the window system delivers one: the press gives the
// focus, and the right button's press brings the context menu.
void clickThroughWindow(QWidget *control, Qt::MouseButton button, QPoint at)
{
    QWidget *window = control->window();
    // The click goes to the QWindow in window coordinates, so it passes through Qt's window-system
    // path rather than straight to the widget.
    QTest::mouseClick(window->windowHandle(), button, {}, control->mapTo(window, pointIn(control, at)));
}
} // namespace

bool chooseFromContextMenu(QWidget *control, const QString &caption, QPoint at)
{
    bool clicked = false;
    bool seen = false;
    // The menu runs its own event loop inside the right click; the choice is made from there.
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside the menu's own event loop, and the menu is looked for at each tick
    // until one is visible.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        seen = true;
        for (QAction *action : menu->actions()) {
            // A prefix match on the text as shown with its "&": "&Paste" matches "&Paste\tCtrl+V",
            // and disabled entries are passed over.
            if (action->text().startsWith(caption) && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                clicked = true;
                break;
            }
        }
        // With no entry chosen the menu is closed, so its event loop ends and the right click
        // returns.
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    clickThroughWindow(control, Qt::RightButton, at);
    // False when no menu showed within the wait; the timer goes with this function.
    if (!QTest::qWaitFor([&] { return seen; }))
        return false;
    const bool closed = QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; });
    // A window system gives the activation back to the window whose menu closed; the offscreen
    // platform leaves no window active.
    QCoreApplication::processEvents();
    QWidget *window = control->window();
    if (!window->windowHandle()->isActive())
        window->activateWindow();
    return clicked && closed && QTest::qWaitForWindowActive(window);
}

void middleClick(QWidget *control, QPoint at)
{
    clickThroughWindow(control, Qt::MiddleButton, at);
}

bool dropText(QWidget *control, const QString &text, QPoint at)
{
    QMimeData data;
    data.setText(text);
    const QPointF point = pointIn(control, at);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The sequence runs enter, move, drop; a refused enter ends it with false, as a real drag
    // would end there.
    QDragEnterEvent enter(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    // The mime data on the stack outlives all three events, which are sent at once and not queued.
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
    return drop.isAccepted();
}

QColor shownBackground(QWidget *w)
{
    const QImage image = w->grab().toImage();
    // The pixel 5 from the right edge on the middle line: for a 100 by 20 widget, (95, 10).
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

void queueClick(QWidget *button)
{
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    // Posted events are owned and freed by Qt; the press holds the left button and the release
    // holds none, and both run in that order.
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
    // The watch is not a child of the widget; Qt takes the filter off when the watch is destroyed.
    widget->installEventFilter(this);
}

bool PaintWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        m_painted();
    // Returning false lets every event, paint included, reach the widget as before.
    return false;
}

} // namespace testsupport
