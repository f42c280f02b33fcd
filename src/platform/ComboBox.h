// qel: gui
#pragma once

#include <QComboBox>

namespace platform {

// A combo box as the windows expect it: a list of fixed entries that also takes free text, with
// nothing added or completed. It changes only by the user's choice: the mouse wheel turns it
// only while it has the focus, and never gives it the focus, so that a wheel over a box on the
// way elsewhere neither changes it nor runs the leave handler of the control that has the focus.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace platform
