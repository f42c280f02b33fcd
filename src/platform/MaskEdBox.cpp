// qel: gui
#include "platform/MaskEdBox.h"

#include "platform/Beep.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// Holds the user's typing in a box without a mask to maxLength() while leaving the program's own
// writes whole. A text that the program made longer may be shortened but not lengthened.
// Nothing is cut to fit: what would go past the limit is refused.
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

} // namespace

MaskEdBox::MaskEdBox(QWidget *parent)
    : TextBox(parent)
{
    setValidator(new TypingLimit(this, [this](QString &input, int &) {
        if (masked() || m_writing)
            return QValidator::Acceptable;
        const qsizetype limit = std::max<qsizetype>(m_maxLength, m_reported.size());
        return input.size() > limit ? QValidator::Invalid : QValidator::Acceptable;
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
    // Held back by the typing limit; a longer text has beeped already if refused.
    if (!isReadOnly() && isTypedCharacter(event) && event->text().size() == 1 && text() == before)
        Beep::beep();
}

// Takes over every key that would change a masked text; the rest (moving, selecting, copying,
// Enter) is the line edit's own.
bool MaskEdBox::editMasked(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        insertAsTyped(QApplication::clipboard()->text());
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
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
            eraseSelection();
        else if (event->key() == Qt::Key_Backspace)
            showContent(m_content.backspace(caret));
        else
            showContent(m_content.deleteForward(caret));
        return true;
    }
    if (isTypedCharacter(event)) {
        const QString typed = event->text();
        if (typed.size() > 1)
            insertAsTyped(typed);
        else if (!typeCharacter(typed.at(0)))
            Beep::beep();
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
    insertAsTyped(event->commitString());
    event->accept();
}

void MaskEdBox::mousePressEvent(QMouseEvent *event)
{
    TextBox::mousePressEvent(event);
    if (!holdingEntryPress() && masked() && event->button() == Qt::LeftButton && !hasSelectedText())
        setCursorPosition(std::min(cursorPosition(), m_content.endOfTyping()));
}

bool MaskEdBox::typeCharacter(QChar c)
{
    if (!masked()) {
        // As the typing limit holds a key (see the constructor).
        const qsizetype limit = std::max<qsizetype>(m_maxLength, m_reported.size());
        if (text().size() - SelLength() >= limit)
            return false;
        insert(QString(c));
        return true;
    }
    const auto caret = m_content.type(c, SelStart(), SelLength());
    if (!caret)
        return false;
    showContent(*caret);
    return true;
}

void MaskEdBox::restoreText(const QString &text)
{
    setBoxText(text);
}

void MaskEdBox::holdChanges(bool hold)
{
    m_holdingChanges = hold;
    if (!hold)
        reportChange();
}

int MaskEdBox::landingPosition(const QPoint &point)
{
    const int at = cursorPositionAt(point);
    return masked() ? std::min(at, m_content.endOfTyping()) : at;
}

void MaskEdBox::cutSelection()
{
    if (!masked()) {
        TextBox::cutSelection();
        return;
    }
    if (!hasSelectedText())
        return;
    copy();
    eraseSelection();
}

void MaskEdBox::eraseSelection()
{
    if (!masked()) {
        TextBox::eraseSelection();
        return;
    }
    const int start = SelStart();
    m_content.erase(start, start + SelLength());
    showContent(start);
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
    if (m_holdingChanges || text() == m_reported)
        return;
    m_reported = text();
    emit Change();
}

} // namespace platform
