// qel: gui
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace platform {

// The control events the windows are written against:
// - KeyPress gets the character code by reference before the control sees the key (13 for
//   Enter, 8 for Backspace, 27 for Esc, the character's code otherwise). Setting it to 0 drops
//   the key; another code replaces it. Tab is focus navigation and never reaches it, and keys
//   without a character (arrows, Delete, F-keys) do not either.
// - GotFocus and LostFocus fire when the focus moves between controls, not when the window
//   itself is activated or deactivated (as when a message box opens over it), nor when a
//   control opens a popup of its own (a combo box's list) and gets the focus back from it.
class ControlEvents : public QObject
{
    Q_OBJECT
public:
    using KeyHandler = std::function<void(int &keyAscii)>;
    using Handler = std::function<void()>;

    static void onKeyPress(QWidget *control, KeyHandler handler);
    static void onGotFocus(QWidget *control, Handler handler);
    static void onLostFocus(QWidget *control, Handler handler);
    ~ControlEvents() override;

    // The KeyPress handler's word on a character that reaches the control other than by a key
    // (pasted, dropped), as if it were typed: the code the control then takes, 0 when dropped.
    static int keyPress(QWidget *control, int keyAscii);

    // True while the focus move to this control that is now under way was refused: the
    // LostFocus handler of the control being left showed a message. A click or an access key
    // that moved the focus then goes no further, as when a message box takes the mouse button
    // from a button being pressed. It holds until the program next waits for input.
    static bool leaveRefusedFor(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ControlEvents(QWidget *control);
    static ControlEvents *of(QWidget *control);

    KeyHandler m_keyPress;
    Handler m_gotFocus;
    Handler m_lostFocus;
    bool m_inFocusEvent = false;
    bool m_hasFocus = false;
};

} // namespace platform
