// qel: gui
#include "platform/Form.h"

#include "platform/Help.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

namespace platform {

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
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
    m_loaded = true;
    Form_Load();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
    } else {
        m_unloaded = true;
        event->accept();
    }
}

void Form::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

} // namespace platform
