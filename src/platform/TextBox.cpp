// qel: gui
#include "platform/TextBox.h"

#include "platform/Beep.h"
#include "platform/ControlEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <functional>
#include <utility>

namespace platform {

TextBox::TextBox(QWidget *parent)
    : QLineEdit(parent)
{
}

// A key types only when its text starts with a printable character and Ctrl is not held without
// Alt, so Ctrl+A is refused while Ctrl+Alt+E still types.
bool TextBox::isTypedCharacter(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    return !(mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier));
}

bool TextBox::insertAsTyped(const QString &text)
{
    if (text.isEmpty() || isReadOnly())
        return false;
    const QString before = QLineEdit::text();
    const int caret = cursorPosition();
    // The anchor is the selection end opposite the caret, so a refused insert can give back the
    // selection in its own direction. For example, with 2..5 selected and the caret at 2, the
    // anchor is 5, and setSelection(5, -3) restores it with the caret at 2.
    const int anchor = !hasSelectedText()          ? caret
                       : caret == selectionStart() ? selectionEnd()
                                                   : selectionStart();
    // The hold is switched on before the first character and off only after a refused text is
    // restored, so an override sees the whole insert as one change.
    holdChanges(true);
    bool taken = true;
    for (const QChar c : text) {
        // The count taken before each character shows whether the handler beeped for it, so a
        // refusal beeps only once.
        const int beeps = Beep::count();
        if (!c.isPrint()) {
            taken = false;
        } else {
            const QString shown = QLineEdit::text();
            const int at = cursorPosition();
            const QString selected = selectedText();
            // A nonzero result is the character to type, which may differ from c. A zero result is
            // judged only by whether the box changed.
            const int key = ControlEvents::keyPress(this, c.unicode());
            if (key == 0) {
                // The handler may have typed it itself, as the amount's "." at the start does.
                taken = QLineEdit::text() != shown || cursorPosition() != at || selectedText() != selected;
            } else {
                // The handler's character, not c, goes through the box's own rule.
                taken = typeCharacter(QChar(char16_t(key)));
            }
        }
        if (!taken) {
            // One beep for the whole text, whether the handler gave it or not.
            if (Beep::count() == beeps)
                Beep::beep();
            // Stopping at the first refusal leaves earlier characters typed; the restore below
            // undoes them.
            break;
        }
    }
    if (!taken) {
        // The text is restored before the caret and selection because setText puts the caret at
        // the end.
        restoreText(before);
        if (anchor == caret)
            setCursorPosition(caret);
        else
            setSelection(anchor, caret - anchor);
    }
    holdChanges(false);
    return taken;
}

bool TextBox::typeCharacter(QChar c)
{
    // This counts the length left once the selection is replaced. With maxLength 5 and "abcde"
    // holding "cd" selected, 5 - 2 = 3 lets a character in; with no selection, 5 >= 5 refuses it.
    if (QLineEdit::text().size() - selectedText().size() >= maxLength())
        return false;
    insert(QString(c));
    return true;
}

void TextBox::restoreText(const QString &text)
{
    setText(text);
}

// The default does nothing; subclasses that report changes override it.
void TextBox::holdChanges(bool) {}

int TextBox::landingPosition(const QPoint &point)
{
    return cursorPositionAt(point);
}

void TextBox::cutSelection()
{
    cut();
}

void TextBox::eraseSelection()
{
    del();
}

bool TextBox::event(QEvent *event)
{
    // Focus given as a click gives it, with no click after it, leaves the next click alone.
    if (event->type() == QEvent::KeyPress)
        m_enteredByMouse = false;
    // Every event still reaches the line edit; only key presses clear the flag.
    return QLineEdit::event(event);
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    // Focus by Tab, by a shortcut or by the program goes through unchanged.
    if (event->reason() != Qt::MouseFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // The line edit selects the whole text on entry by Tab only.
    QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
    QLineEdit::focusInEvent(&asTab);
    // The flag makes the press now arriving be swallowed instead of placing the caret.
    m_enteredByMouse = true;
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    // Both flags are cleared so that a click after leaving the box behaves as usual.
    m_enteredByMouse = false;
    m_holdingEntryPress = false;
    QLineEdit::focusOutEvent(event);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        // A paste is accepted even when refused, since insertAsTyped has already beeped and
        // restored the box.
        if (event->matches(QKeySequence::Paste)) {
            insertAsTyped(QApplication::clipboard()->text());
            event->accept();
            return;
        }
        // A key that types several characters at once has had no KeyPress handler yet.
        if (isTypedCharacter(event) && event->text().size() > 1) {
            // Each character of a multi-character key passes the handler one by one, as typing
            // would.
            insertAsTyped(event->text());
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // Events that only compose, or any event in a read-only box, keep the line edit's handling.
    if (isReadOnly() || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // What an input method commits is typed; the composition still shows as the line edit's.
    insertAsTyped(event->commitString());
    // The event is sent again with only the preedit, so the committed text is not inserted a
    // second time.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    event->accept();
}

// The line edit's own menu would paste past the box's rule.
void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (isReadOnly()) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    const auto add = [&](const QString &caption, QKeySequence::StandardKey key, bool enabled,
                         std::function<void()> slot) {
        QString label = caption;
        if (key != QKeySequence::UnknownKey)
            label += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu.addAction(label);
        action->setEnabled(enabled);
        // The slot is connected with this as its context, so it runs only while the box exists.
        connect(action, &QAction::triggered, this, std::move(slot));
    };
    const bool selection = hasSelectedText();
    add(tr("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(tr("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selection, [this] { cutSelection(); });
    add(tr("&Copy"), QKeySequence::Copy, selection, [this] { copy(); });
    // Paste goes through insertAsTyped, so the handler and the box's rule judge it.
    add(tr("&Paste"), QKeySequence::Paste, !QApplication::clipboard()->text().isEmpty(),
        [this] { insertAsTyped(QApplication::clipboard()->text()); });
    add(tr("Delete"), QKeySequence::UnknownKey, selection, [this] { eraseSelection(); });
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !QLineEdit::text().isEmpty(), [this] { selectAll(); });
    menu.exec(event->globalPos());
}

void TextBox::dropEvent(QDropEvent *event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The caret moves to the drop point first, so a refused drop restores the caret there.
    setCursorPosition(landingPosition(event->position().toPoint()));
    // A refused drop is ignored, so that a move leaves the text where it came from.
    if (insertAsTyped(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    // The exchange clears the flag on any press, so only a left press that arrives first after
    // mouse focus is held.
    if (std::exchange(m_enteredByMouse, false) && event->button() == Qt::LeftButton) {
        m_holdingEntryPress = true;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    // Moves while the press is held are swallowed, so a drag does not change the entry selection.
    if (m_holdingEntryPress) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the held press ends the hold; the next press reaches the line edit.
    if (m_holdingEntryPress && event->button() == Qt::LeftButton) {
        m_holdingEntryPress = false;
        event->accept();
        return;
    }
    // The middle button pastes the selection clipboard where the window system keeps one.
    const QClipboard *clipboard = QApplication::clipboard();
    // Middle-button text passes insertAsTyped at the point clicked, as a drop does.
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        setCursorPosition(landingPosition(event->position().toPoint()));
        insertAsTyped(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace platform
