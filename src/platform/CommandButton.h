// qel: gui
#pragma once

#include <QPushButton>

namespace platform {

// A button as the windows expect it: when it has the focus, Enter presses it as Space does; its
// access key (Alt and the underlined letter) first moves the focus to it, so that the control
// being left runs its leave handler, and then clicks it, as a mouse click does. A button that
// the leave handler disables keeps the focus instead of handing it to the next control, whose
// focus handler would otherwise run in the middle of the leave handler.
//
// A leave handler that shows a message has refused the leave (or asked the user something
// first): the click, by mouse or by access key, that moved the focus then goes no further.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace platform
