// qel: gui
#include "platform/CommandButton.h"

#include "platform/ControlEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>

namespace platform {

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
}

bool CommandButton::event(QEvent *event)
{
    // An ambiguous access key only moves the focus, which the base class does already.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        QPointer<CommandButton> self(this);
        if (focusPolicy() != Qt::NoFocus)
            setFocus(Qt::ShortcutFocusReason);
        // The leave handler may have refused the leave, or disabled or hidden the button, as it
        // would before a mouse button is released over it.
        if (self && !ControlEvents::leaveRefusedFor(this) && isEnabled() && isVisible())
            click();
        return true;
    }
    return QPushButton::event(event);
}

void CommandButton::mousePressEvent(QMouseEvent *event)
{
    // The press has moved the focus already; the button does not go down when that was refused.
    if (ControlEvents::leaveRefusedFor(this)) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

bool CommandButton::focusNextPrevChild(bool next)
{
    // Called by setEnabled(false) while the button has the focus; Tab still moves on, since a
    // disabled button's keys go to its parent.
    if (!isEnabled() && hasFocus())
        return true;
    return QPushButton::focusNextPrevChild(next);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (isEnabled())
            animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace platform
