// qel: gui
#include "support/WindowTestSupport.h"

#include "platform/Form.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>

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
