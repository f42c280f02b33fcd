// qel: gui
#include "platform/ComboBox.h"

#include <QWheelEvent>

namespace platform {

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Taken by click and by Tab, not by the wheel.
    setFocusPolicy(Qt::StrongFocus);
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        // Left to the window behind it, which scrolls if it can.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace platform
