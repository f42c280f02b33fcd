// qel: gui
#include "platform/TextBox.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <utility>

namespace platform {

TextBox::TextBox(QWidget *parent)
    : QLineEdit(parent)
{
}

bool TextBox::event(QEvent *event)
{
    // Focus given as a click gives it, with no click after it, leaves the next click alone.
    if (event->type() == QEvent::KeyPress)
        m_enteredByMouse = false;
    return QLineEdit::event(event);
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::MouseFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // The line edit selects the whole text on entry by Tab only.
    QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
    QLineEdit::focusInEvent(&asTab);
    m_enteredByMouse = true;
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    m_enteredByMouse = false;
    m_holdingEntryPress = false;
    QLineEdit::focusOutEvent(event);
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (std::exchange(m_enteredByMouse, false) && event->button() == Qt::LeftButton) {
        m_holdingEntryPress = true;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_holdingEntryPress) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_holdingEntryPress && event->button() == Qt::LeftButton) {
        m_holdingEntryPress = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace platform
