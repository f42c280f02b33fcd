// qel: gui
#pragma once

#include <QPushButton>

namespace platform {

// A button as the windows expect it: when it has the focus, Enter presses it as Space does.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace platform
