// qel: gui
#pragma once

#include <QLineEdit>

namespace platform {

// A text box as the windows expect it: entered with the mouse, it is as entered with Tab. The
// click that gives it the focus leaves the selection that the focus step made (the whole text,
// or what the GotFocus handler chose), so that typing replaces it; a later click places the
// caret as usual.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The press that gave the focus is down: it moves neither caret nor selection.
    bool holdingEntryPress() const { return m_holdingEntryPress; }

private:
    bool m_enteredByMouse = false; // the focus came with a mouse press not yet delivered
    bool m_holdingEntryPress = false;
};

} // namespace platform
