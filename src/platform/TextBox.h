// qel: gui
#pragma once

#include <QLineEdit>

namespace platform {

// A text box as the windows expect it: entered with the mouse, it is as entered with Tab. The
// click that gives it the focus leaves the selection that the focus step made (the whole text,
// or what the GotFocus handler chose), so that typing replaces it; a later click places the
// caret as usual.
//
// Text that arrives other than by a key (Ctrl+V or Shift+Insert, the context menu's Paste, the
// middle button, a drop, an input method) goes in through insertAsTyped, so that the box's
// KeyPress handler and its own rule judge it as they judge typing.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

    // Puts the text in at the caret, or over the selection, as if its characters were typed one
    // by one: each passes the KeyPress handler (ControlEvents) and then the box's own rule. When
    // any of them would be refused, none is taken: the box keeps what it showed and beeps once.
    // A line break, a tab or another control character is refused. True when the text went in.
    bool insertAsTyped(const QString &text);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // A key that types: a printable character without Ctrl (AltGr, Ctrl+Alt, still types).
    static bool isTypedCharacter(const QKeyEvent *event);

    // The press that gave the focus is down: it moves neither caret nor selection.
    bool holdingEntryPress() const { return m_holdingEntryPress; }

    // The box's own rule for one character typed at the caret or over the selection (here its
    // length limit): false, with nothing changed, when the box cannot take it.
    virtual bool typeCharacter(QChar c);
    // Shows again the text that a refused insert found.
    virtual void restoreText(const QString &text);
    // On while an insert's characters go in one by one, so that a box can report them as one change.
    virtual void holdChanges(bool hold);
    // Where text that lands at a point of the box (the middle button, a drop) goes in.
    virtual int landingPosition(const QPoint &point);
    // The context menu's Cut and Delete.
    virtual void cutSelection();
    virtual void eraseSelection();

private:
    bool m_enteredByMouse = false; // the focus came with a mouse press not yet delivered
    bool m_holdingEntryPress = false;
};

} // namespace platform
