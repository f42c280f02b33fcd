// qel: gui
#include "platform/ControlEvents.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
// A replacement key that a handler asked for is delivered once, untouched by the handler.
bool g_delivering = false;
QList<ControlEvents *> g_all;
// The control that the focus was on its way to when a leave handler showed a message.
QPointer<QWidget> g_refusedTarget;

int keyAsciiOf(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return -1;
    default:
        break;
    }
    const QString text = e->text();
    if (text.size() != 1)
        return -1;
    return text.at(0).unicode();
}

// A focus loss that is no move to another control: the window was deactivated, or a popup (a
// combo box's own list, a menu) took the keyboard for a while.
bool isNoLeave(const QFocusEvent *e)
{
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return true;
    // A combo box that opens its list the first time hands the focus to the list inside it
    // with no reason given.
    const QWidget *to = QApplication::focusWidget();
    if (to)
        return to->window()->windowType() == Qt::Popup;
    return QApplication::activePopupWidget() != nullptr;
}
} // namespace

ControlEvents::ControlEvents(QWidget *control)
    : QObject(control)
{
    control->installEventFilter(this);
    g_all.append(this);
}

ControlEvents::~ControlEvents()
{
    g_all.removeOne(this);
}

ControlEvents *ControlEvents::of(QWidget *control)
{
    if (auto *existing = control->findChild<ControlEvents *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ControlEvents(control);
}

void ControlEvents::onKeyPress(QWidget *control, KeyHandler handler)
{
    of(control)->m_keyPress = std::move(handler);
}

void ControlEvents::onGotFocus(QWidget *control, Handler handler)
{
    of(control)->m_gotFocus = std::move(handler);
}

void ControlEvents::onLostFocus(QWidget *control, Handler handler)
{
    of(control)->m_lostFocus = std::move(handler);
}

int ControlEvents::keyPress(QWidget *control, int keyAscii)
{
    const auto *events = control->findChild<ControlEvents *>(QString(), Qt::FindDirectChildrenOnly);
    if (!events || !events->m_keyPress)
        return keyAscii;
    int key = keyAscii;
    events->m_keyPress(key);
    return key;
}

bool ControlEvents::leaveRefusedFor(const QWidget *control)
{
    return control && g_refusedTarget == control;
}

bool ControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!m_keyPress || g_delivering)
            break;
        auto *e = static_cast<QKeyEvent *>(event);
        const int original = keyAsciiOf(e);
        if (original < 0)
            break;
        int key = original;
        m_keyPress(key);
        if (key == original)
            break;
        if (key == 0)
            return true;
        // Deliver the replacement character in place of the key that was pressed.
        const QString text = QString(QChar(char16_t(key)));
        QKeyEvent replacement(QEvent::KeyPress, key == 13 ? int(Qt::Key_Return) : 0, Qt::NoModifier, text);
        g_delivering = true;
        QCoreApplication::sendEvent(watched, &replacement);
        g_delivering = false;
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (m_inFocusEvent)
            break;
        const bool in = event->type() == QEvent::FocusIn;
        // A control keeps the focus, as far as its handlers know, while its window is merely
        // deactivated; it gets it back on reactivation without a second GotFocus.
        if (!in && isNoLeave(static_cast<QFocusEvent *>(event)))
            break;
        if (in == m_hasFocus)
            break;
        // The control handles the focus change first (a line edit sets its selection then),
        // so that the handler has the last word.
        m_inFocusEvent = true;
        QCoreApplication::sendEvent(watched, event);
        m_inFocusEvent = false;
        if (in) {
            // The focus moved while the window was inactive: the control that had it leaves now.
            for (ControlEvents *other : std::as_const(g_all)) {
                if (other != this && other->m_hasFocus && other->parent() &&
                    static_cast<QWidget *>(other->parent())->window() ==
                        static_cast<QWidget *>(parent())->window()) {
                    other->m_hasFocus = false;
                    if (other->m_lostFocus)
                        other->m_lostFocus();
                }
            }
        }
        m_hasFocus = in;
        const Handler handler = in ? m_gotFocus : m_lostFocus;
        // The focus has already been given to the control being entered.
        const QPointer<QWidget> target = in ? nullptr : QApplication::focusWidget();
        const int messages = MessageBox::shownCount();
        if (handler)
            handler();
        if (target && MessageBox::shownCount() != messages) {
            g_refusedTarget = target;
            QMetaObject::invokeMethod(
                qApp, [] { g_refusedTarget = nullptr; }, Qt::QueuedConnection);
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
