// qel: gui
#include "platform/MaskEdBox.h"

#include "platform/Beep.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// Holds the user's typing in a box without a mask to maxLength() while leaving the program's own
// writes whole. A text that the program made longer may be shortened but not lengthened.
class TypingLimit : public QValidator
{
public:
    using Check = std::function<State(QString &, int &)>;
    TypingLimit(QObject *parent, Check check)
        : QValidator(parent)
        , m_check(std::move(check))
    {
    }
    State validate(QString &input, int &pos) const override { return m_check(input, pos); }

private:
    Check m_check;
};

bool isTypedCharacter(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // Ctrl with a letter is a command; AltGr (Ctrl+Alt) still types.
    const Qt::KeyboardModifiers mods = event->modifiers();
    return !(mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier));
}

} // namespace

MaskEdBox::MaskEdBox(QWidget *parent)
    : TextBox(parent)
{
    setValidator(new TypingLimit(this, [this](QString &input, int &pos) {
        if (masked() || m_writing)
            return QValidator::Acceptable;
        const qsizetype limit = std::max<qsizetype>(m_maxLength, m_reported.size());
        const qsizetype excess = input.size() - limit;
        if (excess <= 0)
            return QValidator::Acceptable;
        // What was just typed or pasted ends at the caret: keep as much of it as fits.
        if (pos < excess)
            return QValidator::Invalid;
        input.remove(pos - excess, excess);
        pos -= int(excess);
        return QValidator::Acceptable;
    }));
    connect(this, &QLineEdit::textChanged, this, &MaskEdBox::textWasChanged);
}

void MaskEdBox::setMask(const QString &mask)
{
    const QString current = text();
    m_content.setMask(mask);
    if (masked()) {
        m_content.lay(current);
        showContent(0);
    }
}

void MaskEdBox::setPromptChar(QChar prompt)
{
    m_content.setPromptChar(prompt);
    if (masked())
        showContent(cursorPosition());
}

QString MaskEdBox::typedText() const
{
    return masked() ? m_content.typed() : text();
}

void MaskEdBox::setBoxText(const QString &text)
{
    if (masked()) {
        m_content.lay(text);
        showContent(0);
        return;
    }
    m_writing = true;
    QLineEdit::setText(text);
    setCursorPosition(0);
    m_writing = false;
    reportChange();
}

int MaskEdBox::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void MaskEdBox::setSelStart(int start)
{
    setCursorPosition(std::clamp(start, 0, int(text().size())));
}

int MaskEdBox::SelLength() const
{
    return hasSelectedText() ? int(selectedText().size()) : 0;
}

void MaskEdBox::setSelLength(int length)
{
    const int start = SelStart();
    const int count = std::clamp(length, 0, int(text().size()) - start);
    if (count == 0)
        setCursorPosition(start);
    else
        setSelection(start, count);
}

void MaskEdBox::setMaxLength(int length)
{
    m_maxLength = std::max(length, 0);
}

void MaskEdBox::keyPressEvent(QKeyEvent *event)
{
    if (masked() && !isReadOnly() && editMasked(event)) {
        event->accept();
        return;
    }
    const QString before = text();
    TextBox::keyPressEvent(event);
    // Held back by the typing limit.
    if (!isReadOnly() && isTypedCharacter(event) && text() == before)
        Beep::beep();
}

// Takes over every key that would change a masked text; the rest (moving, selecting, copying,
// Enter) is the line edit's own.
bool MaskEdBox::editMasked(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteMasked();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutMasked();
        return true;
    }
    const int caret = cursorPosition();
    if (event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteEndOfLine)) {
        m_content.erase(caret, m_content.length());
        showContent(caret);
        return true;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        m_content.erase(0, caret);
        showContent(0);
        return true;
    }
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
        m_content.erase(0, m_content.length());
        showContent(0);
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (hasSelectedText())
            eraseSelectionMasked();
        else if (event->key() == Qt::Key_Backspace)
            showContent(m_content.backspace(caret));
        else
            showContent(m_content.deleteForward(caret));
        return true;
    }
    if (isTypedCharacter(event)) {
        const QString typed = event->text();
        if (typed.size() == 1)
            typeMasked(typed.at(0));
        else
            insertMasked(typed);
        return true;
    }
    return false;
}

void MaskEdBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (!masked() || isReadOnly()) {
        TextBox::inputMethodEvent(event);
        return;
    }
    // Composition is not shown in a masked box; only what is committed counts.
    if (!event->commitString().isEmpty())
        insertMasked(event->commitString());
    event->accept();
}

void MaskEdBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!masked() || isReadOnly()) {
        TextBox::contextMenuEvent(event);
        return;
    }
    // The standard menu's editing actions would shift the text along; these go through the mask.
    QMenu menu(this);
    const auto add = [&](const QString &caption, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QString label = caption;
        if (key != QKeySequence::UnknownKey)
            label += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu.addAction(label);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const bool selection = hasSelectedText();
    add(tr("Cu&t"), QKeySequence::Cut, selection, &MaskEdBox::cutMasked);
    add(tr("&Copy"), QKeySequence::Copy, selection, &MaskEdBox::copy);
    add(tr("&Paste"), QKeySequence::Paste, !QApplication::clipboard()->text().isEmpty(),
        &MaskEdBox::pasteMasked);
    add(tr("Delete"), QKeySequence::UnknownKey, selection, &MaskEdBox::eraseSelectionMasked);
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !text().isEmpty(), &MaskEdBox::selectAll);
    menu.exec(event->globalPos());
}

void MaskEdBox::dropEvent(QDropEvent *event)
{
    if (!masked() || isReadOnly() || !event->mimeData()->hasText()) {
        TextBox::dropEvent(event);
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insertMasked(event->mimeData()->text());
    event->acceptProposedAction();
}

void MaskEdBox::mousePressEvent(QMouseEvent *event)
{
    TextBox::mousePressEvent(event);
    if (!holdingEntryPress() && masked() && event->button() == Qt::LeftButton && !hasSelectedText())
        setCursorPosition(std::min(cursorPosition(), m_content.endOfTyping()));
}

void MaskEdBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (holdingEntryPress() && event->button() == Qt::LeftButton) {
        TextBox::mouseReleaseEvent(event);
        return;
    }
    // The middle button pastes the selection clipboard where it is offered.
    const QClipboard *clipboard = QApplication::clipboard();
    if (masked() && !isReadOnly() && event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        insertMasked(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    TextBox::mouseReleaseEvent(event);
}

void MaskEdBox::typeMasked(QChar c)
{
    const auto caret = m_content.type(c, SelStart(), SelLength());
    if (!caret) {
        Beep::beep();
        return;
    }
    showContent(*caret);
}

void MaskEdBox::insertMasked(const QString &text)
{
    if (text.isEmpty())
        return;
    const MaskedText::InsertResult result = m_content.insert(text, SelStart(), SelLength());
    if (result.refused)
        Beep::beep();
    if (result.accepted)
        showContent(result.caret);
}

void MaskEdBox::eraseSelectionMasked()
{
    const int start = SelStart();
    m_content.erase(start, start + SelLength());
    showContent(start);
}

void MaskEdBox::pasteMasked()
{
    insertMasked(QApplication::clipboard()->text());
}

void MaskEdBox::cutMasked()
{
    if (!hasSelectedText())
        return;
    copy();
    eraseSelectionMasked();
}

void MaskEdBox::showContent(int caret)
{
    m_writing = true;
    QLineEdit::setText(m_content.displayed());
    setCursorPosition(caret);
    m_writing = false;
    reportChange();
}

void MaskEdBox::textWasChanged()
{
    if (m_writing)
        return;
    if (masked() && text() != m_content.displayed()) {
        // A change that came past the box's own editing (QLineEdit's setText or undo): hold it
        // to the mask as the program's write would be.
        m_content.lay(text());
        showContent(std::min(cursorPosition(), m_content.length()));
        return;
    }
    reportChange();
}

void MaskEdBox::reportChange()
{
    if (text() == m_reported)
        return;
    m_reported = text();
    emit Change();
}

} // namespace platform
