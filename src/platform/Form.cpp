// qel: gui
#include "platform/Form.h"

#include "platform/Help.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace platform {

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // F1 anywhere in this window opens its help context; a context ID of 0 means no help, so the
    // key then does nothing.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        if (m_helpContextId != 0)
            Help::showContext(m_helpContextId);
    });
}

void Form::setClientSizeTwips(int width, int height)
{
    resize(twips(width), twips(height));
}

void Form::placeTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

void Form::load()
{
    if (m_loaded)
        return;
    // Set before Form_Load runs, so a load called again from inside the load step returns at once.
    m_loaded = true;
    Form_Load();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter clicks the default button only while it is enabled and visible; otherwise the key goes
    // on to QWidget's own handling.
    if (enter && m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
        m_defaultButton->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_cancelButton && m_cancelButton->isEnabled() &&
        m_cancelButton->isVisible()) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    bool cancel = false;
    // Form_Unload may set cancel to keep the window open; m_unloaded becomes true only when it
    // does not.
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
    } else {
        m_unloaded = true;
        event->accept();
    }
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeOnFirstShow();
}

void Form::placeOnFirstShow()
{
    if (m_placed)
        return;
    m_placed = true;
    const QScreen *s = screen();
    if (!s)
        return;
    const QRect available = s->availableGeometry();
    QRect frame = frameGeometry();
    if (m_startUpPosition == StartUpPosition::CenterScreen) {
        frame.moveCenter(available.center());
    } else {
        // Also skips the edge clamping below, so a program-chosen spot is kept as it is.
        if (testAttribute(Qt::WA_Moved))
            return; // placed by the program
        // Each new window a step further from the corner, as the desktop cascades them.
        static int cascade = 0;
        // The counter is shared by every form: offsets run 24, 48, up to 192 pixels on the eighth
        // window, then back to 24 on the ninth.
        const int step = 24 * (cascade++ % 8 + 1);
        frame.moveTopLeft(available.topLeft() + QPoint(step, step));
    }
    // Never beyond the screen's edges where the window fits on it.
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    move(frame.topLeft());
}

void Form::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Form_Resize runs after QWidget's own handling, once the new size is in place.
    Form_Resize();
}

} // namespace platform
